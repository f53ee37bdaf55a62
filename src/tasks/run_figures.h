#pragma once
// What a conversion under way shows of itself to the other running copies of the programs: its
// state and figures, in a small file beside the task's lock ("running/<ID>.figures"). The process
// that converts the task replaces the file about once a second and removes it when it gives the
// lock back; another copy believes the file only while the task's lock is held elsewhere (a
// killed run leaves it behind).
#include <QString>
#include <cstdint>
#include <optional>

namespace vc {

struct RunFigures {
    enum class State { Waiting, Running, Paused };
    State state = State::Running;
    int progress = 0;              // percent, 0..100
    double duration = 0;           // seconds of the part converted; 0: not known yet
    std::int64_t input_size = -1;  // bytes; negative: not known
    std::int64_t output_size = -1; // bytes written so far; negative: not known
    double bitrate_kbps = 0;       // 0: not measured yet
    std::int64_t remaining_s = -1; // negative: not known
    std::int64_t elapsed_s = -1;   // negative: not started
    std::int64_t pid = 0;          // of the converting process

    bool operator==(const RunFigures&) const = default;
};

// "key=value" lines; unknown keys are skipped, so a newer writer's file still reads.
QString RunFiguresText(const RunFigures& figures);
// Nothing when the text names no state; figures out of range are brought into it.
std::optional<RunFigures> ParseRunFigures(const QString& text);

// Writes the figures over the start of `path` in one write of a fixed size, so a reader sees a
// whole record. False when the folder cannot be written (the figures are then not shared;
// nothing else fails).
bool WriteRunFigures(const QString& path, const RunFigures& figures);
// Nothing when the file is missing or holds no figures.
std::optional<RunFigures> ReadRunFigures(const QString& path);

} // namespace vc
