#include "engine/converter/converter.h"

#include "engine/converter/conversion_engine.h"
#include "engine/converter/heap_tuning.h"
#include "engine/converter/progress_math.h"
#include "engine/converter/run_watch.h"
#include "engine/converter/two_pass.h"
#include "platform/error.h"
#include "platform/message_sink.h"

#include <QMetaMethod>

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavutil/log.h>
#include <libavutil/time.h>
}

#include <pthread.h>

#include <algorithm>
#include <filesystem>

namespace vc {

namespace {

// OnProgress at most this often: a few times a second is what a view can show.
constexpr int64_t kProgressPeriodUs = 100000;
// How long a stalled run's worker has to come back before the watchdog ends the run without it.
constexpr auto kStallGrace = std::chrono::seconds(3);

// Linux keeps 15 bytes of a thread name; the start of "Converting <input>" is what fits.
void NameThisThread(const std::string& name) {
    std::string shortened = name.substr(0, 15);
    pthread_setname_np(pthread_self(), shortened.c_str());
}

std::vector<std::string> ToStdLines(const QStringList& lines) {
    std::vector<std::string> result;
    result.reserve(lines.size());
    for (const auto& l : lines)
        result.push_back(l.toStdString());
    return result;
}

} // namespace

TAVConverter::TAVConverter(QObject* parent)
    : QObject(parent), convert_options_(new TAVConvertOptions(this)),
      memory_(std::make_unique<EngineMemory>()), owner_calls_(this) {
    // The one-time set-up of the process: devices (lavfi, v4l2, ...) as input formats, the heap
    // and the log router.
    static std::once_flag devices;
    std::call_once(devices, [] {
        avdevice_register_all();
        TuneHeapForConversions();
    });
    InstallLibraryLogCallback();
    RegisterLogTarget(this);
}

TAVConverter::~TAVConverter() {
    if (worker_.joinable()) {
        Stop();
        while (!WaitForIdle(100))
            Stop();
    }
    JoinThreads();
    UnregisterLogTarget(this);
}

void TAVConverter::JoinThreads() {
    if (worker_.joinable()) {
        if (worker_abandoned_.load()) {
            // Stuck in a library call, or parked for good: it may still use the run's engine,
            // options and memory, so they are left allocated.
            worker_.detach();
            (void)engine_.release();
            (void)memory_.release();
            memory_ = std::make_unique<EngineMemory>();
        } else {
            worker_.join();
        }
    }
    {
        std::lock_guard lock(watchdog_mutex_);
        watchdog_stop_ = true;
    }
    watchdog_cv_.notify_all();
    if (watchdog_.joinable())
        watchdog_.join();
    worker_abandoned_ = false;
}

// --- properties ---------------------------------------------------------------------------

int TAVConverter::Progress() const {
    const int progress = ComputeProgress(run_start_us_, run_recording_us_, duration_, converted_duration_);
    const int passes = run_passes_.load();
    if (passes <= 1)
        return progress;
    return std::max(progress_floor_.load(), (run_pass_.load() * 100 + std::clamp(progress, 0, 100)) / passes);
}

int64_t TAVConverter::ElapsedSeconds() const {
    return ComputeElapsedSeconds(start_time_, last_time_);
}

int64_t TAVConverter::RemainingSeconds() const {
    return ComputeRemainingSeconds(ElapsedSeconds(), Progress());
}

std::string TAVConverter::LastLog() const {
    std::lock_guard lock(text_mutex_);
    return last_log_;
}

std::string TAVConverter::RunWarning() const {
    std::lock_guard lock(text_mutex_);
    return run_warning_;
}

std::string TAVConverter::LastError() const {
    std::lock_guard lock(text_mutex_);
    return last_error_;
}

// --- run control (owner thread) -----------------------------------------------------------

void TAVConverter::Start(TSemaphore* sem) {
    if (busy_.load())
        throw Error("The conversion is still running");
    JoinThreads();
    {
        std::lock_guard lock(control_mutex_);
        slots_ = sem;
        holds_slot_ = false;
        state_ = cvIdle;
    }
    // The run works on copies: the owner may edit its objects while the worker reads them.
    auto run_options = std::make_unique<TAVConvertOptions>();
    run_options->CopyForRun(*convert_options_);
    run_options->moveToThread(nullptr);
    run_start_us_ = run_options->StartTime();
    run_recording_us_ = run_options->RecordingTime();
    run_pass_ = 0;
    run_passes_ = 1;
    progress_floor_ = 0;
    converted_duration_ = 0;
    start_time_ = 0; // a row waiting for its slot shows no figures of an earlier run
    last_time_ = 0;
    bitrate_ = 0;
    output_size_ = 0;
    progress_posted_ = false;
    {
        std::lock_guard lock(text_mutex_);
        last_error_.clear();
        run_warning_.clear();
        last_log_.clear(); // the error box of this run shows this run's last line
    }
    busy_ = true;
    run_watch_ = std::make_shared<RunWatch>();
    {
        std::lock_guard lock(watchdog_mutex_);
        watchdog_stop_ = false;
    }
    worker_ = std::thread([this, opts = run_options.release(), in = ToStdLines(input_files_),
                           out = ToStdLines(output_files_)]() mutable {
        std::unique_ptr<TAVConvertOptions> owned(opts);
        run_options_ = owned.get();
        ThreadMain(std::move(in), std::move(out));
        run_options_ = nullptr;
    });
    if (const int timeout_ms = StallTimeoutMs.load(); timeout_ms > 0)
        watchdog_ = std::thread([this, watch = run_watch_, timeout_ms] {
            pthread_setname_np(pthread_self(), "Conv watchdog");
            WatchdogMain(watch, int64_t{timeout_ms} * 1000);
        });
}

void TAVConverter::Pause() {
    std::lock_guard lock(control_mutex_);
    if (state_ != cvRunning)
        return;
    state_ = cvPaused;
    ReleaseHeldSlot();
    state_changed_.notify_all();
}

void TAVConverter::Resume() {
    std::lock_guard lock(control_mutex_);
    if (state_ == cvPaused)
        state_ = cvRunning;
    state_changed_.notify_all();
}

void TAVConverter::Stop() {
    std::lock_guard lock(control_mutex_);
    switch (state_.load()) {
    case cvRunning:
    case cvWaiting: // cancels the wait for a slot
        state_ = cvStopping;
        break;
    case cvPaused:
        state_ = cvStopping;
        slots_ = nullptr; // the paused run holds no unit; nothing to give back at the end
        break;
    case cvIdle:
        // A run still opening its files: kept, so the run stops where it would take a slot.
        if (busy_.load())
            state_ = cvStopping;
        break;
    default: break;
    }
    state_changed_.notify_all();
}

bool TAVConverter::WaitForIdle(int timeout_ms) {
    bool idle = owner_calls_.WaitUntil([this] { return !busy_.load(); }, timeout_ms);
    if (idle)
        JoinThreads();
    return idle;
}

// --- the watchdog -------------------------------------------------------------------------

void TAVConverter::WatchdogMain(std::shared_ptr<RunWatch> watch, int64_t timeout_us) {
    std::unique_lock lock(watchdog_mutex_);
    while (!watchdog_stop_) {
        watchdog_cv_.wait_for(lock, std::chrono::milliseconds(100));
        // A paused run, or one waiting for a slot, is not stalled (a stopped one that does not
        // stop is).
        const TAVConverterState state = state_.load();
        if (watchdog_stop_ || state == cvPaused || state == cvWaiting)
            continue;
        std::string message;
        if (!watch->CheckStalled(timeout_us, message))
            continue;
        // The worker ends the run at its next check point; one stuck inside a library call does
        // not come back, and the run is ended without it.
        watchdog_cv_.wait_for(lock, kStallGrace, [&] { return watchdog_stop_ || watch->Returned(); });
        std::vector<std::string> temporaries;
        if (watchdog_stop_ || !watch->Abandon(temporaries))
            continue;
        lock.unlock();
        EndAbandonedRun(message, temporaries, watch->Opening());
        return;
    }
}

void TAVConverter::EndAbandonedRun(const std::string& message, const std::vector<std::string>& temporaries,
                                   bool opening) {
    worker_abandoned_ = true;
    for (const std::string& path : temporaries) {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    {
        std::lock_guard lock(text_mutex_);
        last_error_ = message;
        last_log_.clear(); // the stuck library's last line says nothing about this
    }
    DoLog(AV_LOG_ERROR, message + "\n");
    std::thread::id worker;
    {
        std::lock_guard lock(control_mutex_);
        ReleaseHeldSlot();
        worker = worker_id_;
    }
    ThreadRegistry::Remove(worker);
    ShowLastError();
    if (opening) {
        // As a run whose inputs could not be opened ends.
        const QString text = QString::fromStdString(message);
        owner_calls_.Post([this, text] { emit OnError(text); });
    } else {
        EmitComplete();
    }
    {
        std::lock_guard lock(control_mutex_);
        ReleaseHeldSlot();
        state_ = cvIdle;
        busy_ = false;
    }
    owner_calls_.Notify();
}

// --- sem (worker thread) ----------------------------------------------------------------

// Called with control_mutex_ held.
void TAVConverter::ReleaseHeldSlot() {
    if (holds_slot_ && slots_)
        slots_->Release();
    holds_slot_ = false;
}

bool TAVConverter::AcquireSlotForStart() {
    TSemaphore* sem = nullptr;
    bool second_pass = false;
    {
        std::lock_guard lock(control_mutex_);
        if (state_ == cvStopping)
            return false;
        second_pass = state_ == cvRunning || state_ == cvPaused;
        if (!second_pass) {
            sem = slots_;
            state_ = sem ? cvWaiting : cvRunning;
        }
    }
    if (second_pass) {
        // Goes on with the slot the first pass had, or waits as after a pause for one.
        for (;;) {
            TAVConverterState state = state_.load();
            if (state == cvPaused)
                state = WaitWhilePaused();
            if (state != cvRunning)
                return false;
            if (ReacquireSlotAfterResume())
                return true;
        }
    }
    if (!sem)
        return true;
    bool acquired = sem->Acquire([this] { return state_.load() == cvStopping; });
    std::lock_guard lock(control_mutex_);
    if (!acquired)
        return false;
    if (state_ == cvWaiting) {
        state_ = cvRunning;
        holds_slot_ = true;
        return true;
    }
    sem->Release(); // stopped just as the unit came
    return false;
}

bool TAVConverter::ReacquireSlotAfterResume() {
    TSemaphore* sem = nullptr;
    {
        std::lock_guard lock(control_mutex_);
        sem = slots_;
        if (!sem || holds_slot_)
            return state_ == cvRunning;
    }
    bool acquired = sem->Acquire([this] { return state_.load() != cvRunning; });
    std::lock_guard lock(control_mutex_);
    if (!acquired)
        return false;
    if (state_ == cvRunning && slots_ == sem) {
        holds_slot_ = true;
        return true;
    }
    sem->Release(); // paused or stopped again while the unit came
    return false;
}

TAVConverter::TAVConverterState TAVConverter::WaitWhilePaused() {
    std::unique_lock lock(control_mutex_);
    state_changed_.wait(lock, [this] { return state_ != cvPaused; });
    return state_;
}

// --- the worker ---------------------------------------------------------------------------

void TAVConverter::ThreadMain(std::vector<std::string> inputs, std::vector<std::string> outputs) {
    NameThisThread("Converting " + (inputs.empty() ? std::string() : inputs.front()));
    const auto id = std::this_thread::get_id();
    ThreadRegistry::Add(id, this);
    {
        std::lock_guard lock(control_mutex_);
        worker_id_ = id;
    }
    try {
        Run(inputs, outputs);
    } catch (const std::exception& e) {
        // Only a failing event handler gets here; the run's own errors are handled inside.
        RecordEscapedError(e.what());
    } catch (...) {
        RecordEscapedError("an unknown error ended the conversion");
    }
    ThreadRegistry::Remove(id);
    {
        std::lock_guard lock(watchdog_mutex_);
        watchdog_stop_ = true;
    }
    watchdog_cv_.notify_all();
    {
        // Idle and not busy in one step: a Stop in between would be kept for a run that is over.
        std::lock_guard lock(control_mutex_);
        ReleaseHeldSlot();
        state_ = cvIdle;
        busy_ = false;
    }
    owner_calls_.Notify();
}

void TAVConverter::Run(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs) {
    // Loudness and a target size are learnt in a first pass over the whole run.
    const TAudioOptions* audio = run_options_->AudioOptions();
    const TVideoOptions* video = run_options_->VideoOptions();
    const bool measure_loudness =
        audio->LoudnessTarget() != 0 && !audio->AudioDisable() && !audio->AudioStreamCopy();
    const bool fit_size = video->TargetSize() > 0 && !video->VideoDisable() && !video->VideoStreamCopy();
    if (audio->LoudnessTarget() != 0 && audio->AudioStreamCopy() && !audio->AudioDisable())
        DoLog(AV_LOG_WARNING, "The sound is copied as it is: its loudness is not normalised\n");
    std::unique_ptr<PassFolder> folder;
    if (measure_loudness || fit_size) {
        try {
            folder = std::make_unique<PassFolder>();
        } catch (const std::exception& e) {
            FailBeforeTranscode(e.what());
            return;
        }
        if (!RunFirstPass(inputs, outputs, folder->path(), measure_loudness, fit_size))
            return;
    }
    engine_ = std::make_unique<ConversionEngine>(*this, *run_options_, *memory_, inputs, outputs);
    try {
        engine_->Prepare();
    } catch (const std::exception& e) {
        run_watch_->Disarm(); // parks a worker the watchdog ended the run without
        FailBeforeTranscode(e.what());
        return;
    }
    try {
        Transcode();
    } catch (const OutputOpenError& e) {
        FailBeforeTranscode(e.what());
        return;
    }
    FinishRun();
}

void TAVConverter::Transcode() {
    // This run's watch, held here: a worker the watchdog ended the run without must find its own
    // even when the converter has started another run meanwhile.
    const std::shared_ptr<RunWatch> watch = run_watch_;
    if (run_pass_ == 0) {
        start_time_ = 0;
        last_time_ = 0;
    }
    video_frames_ = 0;
    try {
        if (engine_->SetupTranscode()) {
            engine_->PacketLoop();
            engine_->EndTranscode();
        } else {
            DoStopped();
        }
    } catch (const OutputOpenError&) {
        watch->Disarm();
        engine_->CleanupTranscode();
        throw; // the run ends as one whose files could not be opened
    } catch (const std::exception& e) {
        watch->Disarm(); // parks a worker the watchdog ended the run without
        {
            std::lock_guard lock(text_mutex_);
            last_error_ = e.what();
        }
        ShowLastError();
    }
    watch->Disarm();
    engine_->CleanupTranscode();
}

void TAVConverter::FinishRun() {
    engine_->CloseFiles();
    engine_.reset();
    DoComplete();
    std::lock_guard lock(control_mutex_);
    ReleaseHeldSlot();
    state_ = cvIdle;
}

// A failure while opening: the owner hears of it, everything opened is closed and the tables
// are emptied so that the next run starts afresh. A slot is held only when an output file
// failed to open after it was taken; it is given back here.
void TAVConverter::FailBeforeTranscode(const std::string& message) {
    {
        std::lock_guard lock(text_mutex_);
        last_error_ = message;
    }
    if (engine_) {
        engine_->CloseFiles();
        engine_.reset();
    }
    {
        std::lock_guard lock(control_mutex_);
        ReleaseHeldSlot();
        state_ = cvIdle;
    }
    ShowLastError();
    const QString text = QString::fromStdString(message);
    owner_calls_.Post([this, text] { emit OnError(text); });
}

void TAVConverter::RecordEscapedError(const std::string& what) {
    {
        std::lock_guard lock(text_mutex_);
        last_error_ = what;
    }
    DoLog(AV_LOG_ERROR, what);
}

// --- events -------------------------------------------------------------------------------

void TAVConverter::RunOnOwner(const std::function<void()>& call) {
    owner_calls_.Run(call);
}

void TAVConverter::LibraryLogLine(int level, const std::string& text) {
    {
        std::lock_guard lock(text_mutex_);
        last_log_ = text;
    }
    DoLog(level, text);
}

void TAVConverter::DoLog(int level, const std::string& text) {
    emit OnLog(level, QString::fromStdString(text));
}

void TAVConverter::PresentRunError(const QString& message) {
    // Nobody to present it: the message sink shows it, here on the owner thread.
    if (isSignalConnected(QMetaMethod::fromSignal(&TAVConverter::OnRunError)))
        emit OnRunError(message);
    else
        CurrentMessageSink().Show(MessageKind::Error, "Error", message.toStdString());
}

void TAVConverter::RunError(const std::string& text) {
    DoLog(AV_LOG_ERROR, text);
    const QString message = QString::fromStdString(text);
    owner_calls_.Post([this, message] { PresentRunError(message); });
}

void TAVConverter::DoProgress() {
    // Called once per packet: no handler or one on its way already, nothing to do. The worker
    // never waits for the owner here; the figures are atomics the handler reads.
    if (!isSignalConnected(QMetaMethod::fromSignal(&TAVConverter::OnProgress)))
        return;
    const int64_t now_us = av_gettime_relative();
    if (now_us - last_progress_post_us_ < kProgressPeriodUs || progress_posted_.exchange(true))
        return;
    last_progress_post_us_ = now_us;
    owner_calls_.Post([this] {
        progress_posted_ = false;
        try {
            emit OnProgress();
        } catch (const std::exception& e) {
            PresentRunError(QString::fromStdString(e.what()));
        }
    });
}

void TAVConverter::DoComplete() {
    if (state_ == cvStopping)
        return;
    EmitComplete();
}

void TAVConverter::EmitComplete() {
    RunOnOwner([this] {
        try {
            emit OnComplete();
        } catch (const std::exception& e) {
            // The handler's failure is the run's last word: kept as its error, in the log.
            RecordEscapedError(std::string("the completion handler failed: ") + e.what());
        } catch (...) {
            RecordEscapedError("the completion handler failed");
        }
    });
}

void TAVConverter::DoStopped() {
    owner_calls_.Post([this] { emit OnStopped(); });
}

// The library's last line, when there is one, follows the message after a colon.
void TAVConverter::ShowLastError() {
    const std::string log = LastLog();
    const QString text = QString::fromStdString(log.empty() ? LastError() : LastError() + ":" + log);
    owner_calls_.Post([this, text] { PresentRunError(text); });
}

bool TAVConverter::HasVideoBufferHandler() const {
    return isSignalConnected(QMetaMethod::fromSignal(&TAVConverter::OnVideoBuffer));
}

void TAVConverter::DoVideoBuffer(TAVBitmap* bitmap, int64_t pts, bool& buffer_modified) {
    buffer_modified = false;
    bool modified = false;
    RunOnOwner([&] { emit OnVideoBuffer(bitmap, pts, &modified); });
    buffer_modified = modified;
}

} // namespace vc
