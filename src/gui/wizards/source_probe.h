#pragma once
// The wizards' gate for a picked source file: the media probe runs on a worker thread while the
// window shows a busy cursor and keeps painting; it is given a bounded time.
#include <QString>
#include <cstdint>
#include <functional>

class QObject;
class QWidget;

namespace vc::gui {

enum class ProbeResult { Media, NotMedia, TimedOut };

// What the wizard shows of a source beside the profile's values.
struct TSourceFacts {
    QString file;
    int64_t duration_us = 0; // 0: the container does not say
    int64_t size_bytes = 0;
    QString container;
    bool has_video = false;
    QString video_codec;
    int width = 0;
    int height = 0;
    double frame_rate = 0;
    int video_kbps = 0;
    bool has_audio = false;
    QString audio_codec;
    int sample_rate = 0;
    int channels = 0;
    int audio_kbps = 0;
};

// True when the file opens without error and has a video or an audio stream. `window` takes no
// input while the probe runs. A probe that takes longer than `timeout_ms` counts as not media;
// its thread finishes on its own. `reason`, when given, gets what is wrong with a file that is not
// media, naming the file: the media library's own words where it gave some.
// `facts`, when given, gets what the probe found of a media file.
ProbeResult ProbeMediaFile(const QString& path, QWidget* window, int timeout_ms = 15000,
                           QString* reason = nullptr, TSourceFacts* facts = nullptr);

// Probes `path` on a worker thread without holding up the window; `done` runs on `context`'s
// thread with the facts when the file is media (never when it is not, or when `context` is gone).
void ProbeSourceFacts(const QString& path, QObject* context, std::function<void(const TSourceFacts&)> done);

} // namespace vc::gui
