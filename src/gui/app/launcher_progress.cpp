/*
 * Computes the figures for the desktop launcher's progress and count badge from the conversion
 * tasks, and broadcasts them as a D-Bus "Update" signal. TLauncherProgress polls its Source
 * callback on a timer. It compares the result with the last figures sent and signals only on a
 * change. ConversionFigures gathers one percent per running, waiting or paused task, and
 * FiguresForPercents averages those percents into a fraction from 0 to 1. The timer starts only
 * when the bus is connected at construction.
 */
#include "gui/app/launcher_progress.h"

#include "engine/converter/converter.h"
#include "tasks/av_task.h"
#include "tasks/node_object.h"
#include "tasks/task_tree.h"

#include <QDBusMessage>
#include <QVariantMap>
#include <algorithm>
#include <cmath>

namespace vc::gui {

// Count is the number of tasks. Progress is their mean percent, clamped to 0..100 and rounded, as
// a fraction. For {30, 45}: sum 75, mean 37.5, rounded 38, progress 0.38, count 2. With no tasks
// it returns default figures with count 0.
LauncherFigures FiguresForPercents(const std::vector<int>& percents) {
    LauncherFigures figures;
    figures.count = static_cast<int>(percents.size());
    if (percents.empty())
        return figures;
    double sum = 0;
    for (int percent : percents)
        sum += std::clamp(percent, 0, 100);
    // Whole percents: a dock cannot show finer, and the signal is sent only on a change.
    figures.progress = std::round(sum / static_cast<double>(percents.size())) / 100.0;
    return figures;
}

// Finished or other tasks are skipped. A task with no converter yet, such as one still waiting,
// counts as 0 percent.
LauncherFigures ConversionFigures(const TTaskTree& tree) {
    std::vector<int> percents;
    for (const auto& task : tree.ConvertingNode().Tasks()) {
        const TAVTaskStatus status = task->Status();
        if (status != TConversionSettings::stRunning && status != TConversionSettings::stWaiting &&
            status != TConversionSettings::stPaused)
            continue;
        // Another running copy's conversion counts with that copy's figures.
        if (const auto& elsewhere = task->Elsewhere())
            percents.push_back(elsewhere->progress);
        else
            percents.push_back(task->HasConverter() ? task->Converter().Progress() : 0);
    }
    return FiguresForPercents(percents);
}

TLauncherProgress::TLauncherProgress(const QDBusConnection& bus, Source source, QObject* parent)
    : QObject(parent), bus_(bus), source_(std::move(source)) {
    timer_.setInterval(kIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &TLauncherProgress::Update);
    // With no bus the timer never starts, so Update never runs and nothing is sent.
    if (bus_.isConnected())
        timer_.start();
}

void TLauncherProgress::Update() {
    // An empty source gives default figures, which hide the badge once they differ from the last
    // figures sent.
    const LauncherFigures figures = source_ ? source_() : LauncherFigures{};
    if (figures == last_)
        return;
    Send(figures);
    // last_ is stored after sending, so the next tick compares against what the launcher was last
    // told.
    last_ = figures;
}

void TLauncherProgress::Send(const LauncherFigures& figures) {
    // A count of 0 hides both the progress bar and the count instead of showing zeros.
    const bool visible = figures.count > 0;
    QVariantMap properties;
    properties["progress"] = figures.progress;
    properties["progress-visible"] = visible;
    properties["count"] = static_cast<qint64>(figures.count);
    properties["count-visible"] = visible;
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, "Update");
    signal << QString(kAppUri) << properties;
    bus_.send(signal);
}

} // namespace vc::gui
