/*
 * Runs a TAVProbe on a QThread worker so the GUI thread never opens the file itself, and hands the
 * result back in one of two ways: ProbeMediaFile blocks in a local event loop until the worker
 * finishes or a timer fires, while ProbeSourceFacts returns at once and later calls a callback on
 * the receiver's thread. Both share a ProbeState with the worker through a shared_ptr that the
 * worker's lambda captures, so the state lives as long as the slower side. Probe writes media
 * first, then reason or facts under the mutex. Readers copy under the same mutex, and each worker
 * thread object frees itself once finished.
 */
#include "gui/wizards/source_probe.h"

#include "engine/probe/av_probe.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace vc::gui {

namespace {
// Shared by the worker and the waiting window; the worker may outlive the wait.
struct ProbeState {
    // Atomic because both callers read it without taking the mutex.
    std::atomic<bool> media{false};
    std::mutex mutex;   // guards reason and facts
    std::string reason; // why the file is not media, empty when it is
    TSourceFacts facts;
};

// Bitrates arrive in bit/s and are cut to whole kbit/s, so 1 499 999 becomes 1499; the size comes
// from the file system, not from the probe.
TSourceFacts FactsOf(const TAVProbe& probe, const QString& path) {
    TSourceFacts f;
    f.file = path;
    f.duration_us = probe.DurationUs();
    f.size_bytes = QFileInfo(path).size();
    f.container = QString::fromStdString(probe.FormatName());
    f.has_video = probe.HasVideo();
    f.video_codec = QString::fromStdString(probe.VideoCodec());
    f.width = probe.Width();
    f.height = probe.Height();
    f.frame_rate = probe.FrameRate();
    f.video_kbps = probe.VideoBitrate() / 1000;
    f.has_audio = probe.HasAudio();
    f.audio_codec = QString::fromStdString(probe.AudioCodec());
    f.sample_rate = probe.SampleRate();
    f.channels = probe.Channels();
    f.audio_kbps = probe.AudioBitrate() / 1000;
    return f;
}

// Probes on the calling (worker) thread into `state`.
void Probe(const QString& path, ProbeState& state) {
    const std::string file = path.toStdString();
    try {
        TAVProbe probe;
        probe.SetFileName(file);
        probe.SetActive(true);
        // A file with neither stream opens without error but is still rejected, with a reason
        // naming the file, and its facts stay at their defaults.
        state.media = probe.HasVideo() || probe.HasAudio();
        std::lock_guard lock(state.mutex);
        if (state.media)
            state.facts = FactsOf(probe, path);
        else
            state.reason = file + ": no video or audio stream";
    } catch (const std::exception& e) {
        // Reset because the throw may come after media was already set true at the line above, for
        // example from FactsOf.
        state.media = false; // an error while opening rejects the file
        std::lock_guard lock(state.mutex);
        state.reason = e.what();
    } catch (...) {
        state.media = false;
        std::lock_guard lock(state.mutex);
        state.reason = file + ": unknown error";
    }
}
} // namespace

void ProbeSourceFacts(const QString& path, QObject* context, std::function<void(const TSourceFacts&)> done) {
    auto state = std::make_shared<ProbeState>();
    QPointer<QObject> receiver(context);
    QThread* worker = QThread::create([state, path] { Probe(path, *state); });
    worker->setObjectName("SourceFacts");
    // Queued to the receiver's thread; a receiver gone meanwhile gets nothing.
    QObject::connect(worker, &QThread::finished, context, [state, receiver, done = std::move(done)] {
        if (!receiver || !state->media)
            return;
        // Copied under the lock so that done runs without holding the mutex.
        TSourceFacts facts;
        {
            std::lock_guard lock(state->mutex);
            facts = state->facts;
        }
        done(facts);
    });
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

ProbeResult ProbeMediaFile(const QString& path, QWidget* window, int timeout_ms, QString* reason,
                           TSourceFacts* facts) {
    auto state = std::make_shared<ProbeState>();
    QThread* worker = QThread::create([state, path] { Probe(path, *state); });
    worker->setObjectName("SourceProbe");
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);

    QEventLoop loop;
    // Without this flag, a quit from the timer and a quit from a finished worker would look alike
    // once exec returns.
    bool finished = false;
    // The connection belongs to loop, so a worker finishing after a timeout no longer reaches
    // finished or loop, both gone by then.
    QObject::connect(worker, &QThread::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    // Parented to loop, so a timer still pending when the worker wins goes away with loop.
    QTimer::singleShot(timeout_ms, &loop, &QEventLoop::quit);

    // Remembered so that a window already disabled before the probe stays disabled afterwards.
    const bool was_enabled = window && window->isEnabled();
    if (window)
        window->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    QApplication::restoreOverrideCursor();
    if (window)
        window->setEnabled(was_enabled);

    if (!finished) {
        if (reason)
            *reason = QStringLiteral("%1: not read within %2 s").arg(path).arg(timeout_ms / 1000);
        return ProbeResult::TimedOut;
    }
    {
        std::lock_guard lock(state->mutex);
        if (reason)
            *reason = QString::fromStdString(state->reason);
        if (facts && state->media)
            *facts = state->facts;
    }
    return state->media ? ProbeResult::Media : ProbeResult::NotMedia;
}

} // namespace vc::gui
