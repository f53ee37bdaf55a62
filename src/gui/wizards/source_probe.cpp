#include "gui/wizards/source_probe.h"

#include "engine/probe/av_probe.h"

#include <QApplication>
#include <QEventLoop>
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
    std::atomic<bool> media{false};
    std::mutex mutex;   // guards reason
    std::string reason; // why the file is not media, empty when it is
};
} // namespace

ProbeResult ProbeMediaFile(const QString& path, QWidget* window, int timeout_ms, QString* reason) {
    auto state = std::make_shared<ProbeState>();
    const std::string file = path.toStdString();
    QThread* worker = QThread::create([state, file] {
        try {
            TAVProbe probe;
            probe.SetFileName(file);
            probe.SetActive(true);
            state->media = probe.HasVideo() || probe.HasAudio();
            if (!state->media) {
                std::lock_guard lock(state->mutex);
                state->reason = file + ": no video or audio stream";
            }
        } catch (const std::exception& e) {
            state->media = false; // an error while opening rejects the file
            std::lock_guard lock(state->mutex);
            state->reason = e.what();
        } catch (...) {
            state->media = false;
            std::lock_guard lock(state->mutex);
            state->reason = file + ": unknown error";
        }
    });
    worker->setObjectName("SourceProbe");
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);

    QEventLoop loop;
    bool finished = false;
    QObject::connect(worker, &QThread::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(timeout_ms, &loop, &QEventLoop::quit);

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
    if (reason) {
        std::lock_guard lock(state->mutex);
        *reason = QString::fromStdString(state->reason);
    }
    return state->media ? ProbeResult::Media : ProbeResult::NotMedia;
}

} // namespace vc::gui
