#include "tasks/av_task.h"

#include "engine/converter/converter.h"
#include "engine/converter/output_staging.h"
#include "engine/converter/progress_math.h"
#include "engine/dvd/dvd_stream.h"
#include "engine/streams/stream_source.h"
#include "model/profiles/image_sequence.h"
#include "model/settings/configuration.h"
#include "platform/error.h"
#include "platform/message_sink.h"
#include "platform/system_shutdown.h"
#include "store/persistent_manager.h"
#include "tasks/cell_text.h"
#include "tasks/task_locks.h"
#include "tasks/task_tree.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

namespace vc {

// --- TAVTask ----------------------------------------------------------------------------------

TAVTask::TAVTask(TTaskTree* tree, const TConversionSettings& settings)
    : TNodeObject(tree), settings_(std::make_unique<TConversionSettings>()) {
    settings_->Assign(&settings);
}

TAVTask::TAVTask(TTaskTree* tree) : TNodeObject(tree), settings_(std::make_unique<TConversionSettings>()) {}

TAVTask::~TAVTask() {
    DropConverter();
}

void TAVTask::DropConverter() {
    if (!converter_)
        return;
    // No more events into a task that is going away. The converter's destructor stops the run,
    // a wait for a slot included, and waits for its worker, so no thread outlives the task and
    // no slot stays taken.
    QObject::disconnect(converter_.get(), nullptr, this, nullptr);
    converter_.reset();
}

TAVConverter& TAVTask::Converter() {
    if (!converter_) {
        converter_ = std::make_unique<TAVConverter>();
        converter_->StallTimeoutMs = AVConfiguration().PerformanceOptions()->StallTimeout() * 1000;
        converter_->DropEmptyStreams = AVConfiguration().DropEmptyStreams();
        // OnLog comes on the worker thread: handled there, under the log's own lock.
        connect(
            converter_.get(), &TAVConverter::OnLog, this,
            [this](int, const QString& line) { AddLogLine(line); }, Qt::DirectConnection);
        connect(
            converter_.get(), &TAVConverter::OnProgress, this, [this] { ConverterProgress(); },
            Qt::DirectConnection);
        connect(
            converter_.get(), &TAVConverter::OnComplete, this, [this] { ConverterComplete(); },
            Qt::DirectConnection);
        connect(
            converter_.get(), &TAVConverter::OnError, this,
            [this](const QString& message) { ConverterError(message); }, Qt::DirectConnection);
        connect(
            converter_.get(), &TAVConverter::OnStopped, this, [this] { ConverterStopped(); },
            Qt::DirectConnection);
        // The converter raises its errors for the front end to present; the view does.
        connect(
            converter_.get(), &TAVConverter::OnRunError, this,
            [this](const QString& message) {
                if (tree_)
                    tree_->Events().ShowTaskError(id_, message);
            },
            Qt::DirectConnection);
    }
    return *converter_;
}

TAVTaskStatus TAVTask::Status() const {
    if (elsewhere_) {
        switch (elsewhere_->state) {
        case RunFigures::State::Waiting: return TConversionSettings::stWaiting;
        case RunFigures::State::Paused: return TConversionSettings::stPaused;
        case RunFigures::State::Running: return TConversionSettings::stRunning;
        }
    }
    // A history row is finished even while its converter's worker is still winding down.
    if (converter_ && !is_converted_) {
        switch (converter_->State()) {
        case TAVConverter::cvWaiting: return TConversionSettings::stWaiting;
        case TAVConverter::cvRunning: return TConversionSettings::stRunning;
        default: break;
        }
    }
    return status_;
}

QStringList TAVTask::Log() const {
    std::lock_guard lock(log_mutex_);
    return log_;
}

QString TAVTask::LogText() const {
    std::lock_guard lock(log_mutex_);
    QString text;
    for (const QString& line : log_)
        text += line + "\r\n";
    return text;
}

void TAVTask::TakeStoredLog(const QString& text) {
    if (text == LogText())
        return;
    SetLogText(text);
    TellLogChanged();
}

void TAVTask::SetLogText(const QString& text) {
    // Stored lines end in CR LF; a bare LF or CR ends a line too.
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    std::lock_guard lock(log_mutex_);
    log_ = lines;
}

void TAVTask::AddLogLine(const QString& line) {
    {
        std::lock_guard lock(log_mutex_);
        while (log_.size() >= kMaxLogLines)
            log_.removeFirst();
        log_.append(line.trimmed());
    }
    // The log view belongs to the main thread: one refresh on its way at most, as a plain event
    // (nothing of ours crosses threads inside Qt's queue); dropped if the task is gone by then.
    if (!log_refresh_posted_.exchange(true))
        QCoreApplication::postEvent(this, new QEvent(LogRefreshEvent()));
}

QEvent::Type TAVTask::LogRefreshEvent() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool TAVTask::event(QEvent* e) {
    if (e->type() != LogRefreshEvent())
        return TNodeObject::event(e);
    log_refresh_posted_ = false;
    TellLogChanged();
    StoreLogSoon();
    return true;
}

void TAVTask::StoreLogSoon() {
    if (log_store_timer_ || !tree_ || id_ == 0 || is_converted_)
        return;
    // At most every kLogStoreIntervalMs: a chatty run does not write its row for every line.
    const qint64 wait = std::max<qint64>(0, kLogStoreIntervalMs - log_stored_.elapsed());
    log_store_timer_ = true;
    QTimer::singleShot(log_stored_.isValid() ? wait : 0, this, [this] {
        log_store_timer_ = false;
        log_stored_.restart();
        if (!tree_ || id_ == 0 || is_converted_)
            return;
        try {
            tree_->Store().SaveConvertingLog(id_, LogText());
            // Once the run knows its source, the row knows it too: a killed run keeps it.
            if (converter_ && settings_->Duration() <= 0 && converter_->Duration() > 0)
                StoreRunFigures();
        } catch (const std::exception&) {
            // A busy or read-only store: the lines stay in memory and go with the next line or
            // the completion.
        }
    });
}

void TAVTask::TellLogChanged() {
    if (tree_ && id_ != 0)
        tree_->Events().TaskLogChanged(id_);
}

void TAVTask::TellChanged() {
    if (tree_ && id_ != 0)
        tree_->Events().TaskChanged(id_);
}

bool TAVTask::CanStart() const {
    const TAVTaskStatus status = Status();
    return !is_converted_ && !RunsElsewhere() &&
           (status == TConversionSettings::stPaused || status == TConversionSettings::stError);
}

bool TAVTask::CanPause() const {
    return !is_converted_ && !RunsElsewhere() && Status() == TConversionSettings::stRunning;
}

bool TAVTask::CanStop() const {
    if (is_converted_ || RunsElsewhere())
        return false;
    const TAVTaskStatus status = Status();
    return status == TConversionSettings::stRunning || status == TConversionSettings::stWaiting ||
           status == TConversionSettings::stPaused;
}

bool TAVTask::CanOpenSource() const {
    const QStringList sources = settings_->SourceFiles();
    return !sources.isEmpty() && QFileInfo(sources.first()).isFile();
}

bool TAVTask::ConvertedIsValid() const {
    const QString target = settings_->TargetFile().trimmed();
    return is_converted_ && !target.isEmpty() && QFileInfo(target).isFile();
}

void TAVTask::ClearLog() {
    {
        std::lock_guard lock(log_mutex_);
        log_.clear();
    }
    TellLogChanged();
    if (tree_)
        tree_->Store().ClearLog(id_);
}

void TAVTask::Delete(bool delete_source, bool delete_target) {
    if (!category_)
        throw Error("A task without a category cannot be deleted");
    // A task another running copy converts stays with it; this copy's own lock is kept until the
    // row is gone, so nobody starts the task in between.
    TaskLocks* locks = tree_->Locks();
    if (locks && id_ != 0) {
        const bool held = locks->HeldHere(id_);
        if (!locks->Lock(id_))
            throw TaskBusyElsewhere(id_);
        try {
            tree_->Store().DeleteTask(id_);
        } catch (...) {
            if (!held)
                locks->Unlock(id_, false);
            throw;
        }
    } else {
        tree_->Store().DeleteTask(id_);
    }
    // Stop (and wait for) a conversion before its files go: a waiting one ends its wait here.
    // What a run stopped here put at the target is the task's own.
    DropConverter();
    NoteTargetAfterRun();
    const QStringList sources = settings_->SourceFiles();
    if (delete_source && !sources.isEmpty() && QFileInfo(sources.first()).isFile())
        QFile::remove(sources.first());
    const QString target = settings_->TargetFile().trimmed();
    // Only what the task wrote: a file that was at the target before stays.
    if (delete_target && !target.isEmpty() && TargetIsItsOwn() && QFileInfo(target).isFile())
        QFile::remove(target);
    if (!target.isEmpty())
        RemoveAbandonedTemporaries(
            ImageSequenceOutputName(target, settings_->ConvertOptions()).toStdString());
    TNodeObject* category = category_;
    // Freed here in any case: a task out of every list would otherwise be lost.
    const std::int64_t id = id_;
    tree_->Events().TaskRemoved(id);
    category->TakeTask(this).reset();
    if (locks && id != 0)
        locks->Unlock(id, true);
}

void TAVTask::Start(TSemaphore*) {
    status_ = TConversionSettings::stRunning;
}

QString TAVTask::ResolveOutputPath(const TConversionSettings& settings) {
    QString folder = settings.TargetFolder().trimmed();
    if (folder.isEmpty())
        return settings.TargetFile();
    if (!folder.endsWith('/'))
        folder += '/';
    const QStringList sources = settings.SourceFiles();
    QString name = sources.isEmpty() ? QString() : FileNamePart(sources.first());
    const int dot = static_cast<int>(name.lastIndexOf('.'));
    if (dot >= 0)
        name.truncate(dot);
    return folder + name + settings.TargetFile();
}

void TAVTask::ConverterProgress() {
    PublishFigures(false);
    TellChanged();
}

void TAVTask::PublishFigures(bool now) {
    TaskLocks* locks = tree_ ? tree_->Locks() : nullptr;
    if (!locks || id_ == 0 || is_converted_ || !converter_ || !locks->HeldHere(id_))
        return;
    RunFigures f;
    const TAVTaskStatus status = Status();
    switch (status) {
    case TConversionSettings::stWaiting: f.state = RunFigures::State::Waiting; break;
    case TConversionSettings::stRunning: f.state = RunFigures::State::Running; break;
    case TConversionSettings::stPaused: f.state = RunFigures::State::Paused; break;
    default: return; // the run is over: the lock, and the figures with it, go now
    }
    if (!now && figures_published_.isValid() && figures_published_.elapsed() < kFiguresIntervalMs)
        return;
    figures_published_.restart();
    const bool started = converter_->StartTime() != 0; // past its wait for a slot
    f.progress = started ? converter_->Progress() : 0;
    f.duration = converter_->Duration() > 0 ? converter_->Duration() : std::max(0.0, settings_->Duration());
    f.input_size = converter_->InputSize() > 0       ? converter_->InputSize()
                   : settings_->SourceFileSize() > 0 ? settings_->SourceFileSize()
                                                     : -1;
    f.output_size = started ? converter_->OutputSize() : -1;
    f.bitrate_kbps = started ? converter_->Bitrate() : 0;
    const std::int64_t left = started ? converter_->RemainingSeconds() : kUnknownRemainingSeconds;
    f.remaining_s = status == TConversionSettings::stRunning && left != kUnknownRemainingSeconds ? left : -1;
    f.elapsed_s = started ? converter_->ElapsedSeconds() : -1;
    f.pid = ::getpid();
    WriteRunFigures(locks->FiguresPath(id_), f); // not shared when the folder refuses: nothing fails
}

void TAVTask::ReleaseLock(bool finished) {
    if (slot_ticket_)
        slot_ticket_->Withdraw(); // the run is over: later runs need not wait for its turn
    if (tree_ && tree_->Locks() && id_ != 0)
        tree_->Locks()->Unlock(id_, finished);
}

void TAVTask::ConverterError(const QString& message) {
    // A run that failed before transcoding: the task is failed and holds no slot.
    status_ = TConversionSettings::stError;
    // Stored before the lock goes: a copy that follows this task reads the row once it is free.
    AddLogLine(message);
    StoreRunFigures();
    ReleaseLock(false);
    ConverterProgress();
    ConversionEnded();
}

namespace {

// What tells one file at a path from another put there later: device, inode, time and size.
std::string FileIdentity(const QString& path) {
    struct stat st = {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ":" +
           std::to_string(st.st_size);
}

} // namespace

void TAVTask::NoteTargetBeforeRun() {
    target_before_run_ = FileIdentity(settings_->TargetFile().trimmed());
}

void TAVTask::NoteTargetAfterRun() {
    if (!target_before_run_)
        return;
    const std::string now = FileIdentity(settings_->TargetFile().trimmed());
    if (!now.empty() && now != *target_before_run_)
        target_written_ = true;
}

bool TAVTask::TargetIsItsOwn() const {
    return status_ == TConversionSettings::stFinished || is_converted_ || target_written_;
}

void TAVTask::StoreRunFigures() {
    // The source's size and duration as the run found them go into the unfinished row, so the task
    // shows them after a restart too.
    if (!converter_ || !tree_ || id_ == 0 || is_converted_)
        return;
    if (converter_->Duration() > 0)
        settings_->SetDuration(converter_->Duration());
    if (converter_->InputSize() > 0)
        settings_->SetSourceFileSize(converter_->InputSize());
    try {
        tree_->Store().SaveConvertingSettings(id_, TPersistentManager::GetConvertSettings(*settings_));
        tree_->Store().SaveConvertingLog(id_, LogText());
    } catch (const std::exception&) {
        // A busy or read-only store: the figures are shown from memory until the program ends.
    }
}

void TAVTask::ConverterStopped() {
    // Stopped by the user: failed, in the list, to be started again. Someone is there to stop
    // it, so it is no reason to power the computer off.
    NoteTargetAfterRun();
    status_ = TConversionSettings::stError;
    StoreRunFigures(); // before the lock goes, as in ConverterError
    ReleaseLock(false);
    ConverterProgress();
}

void TAVTask::ConversionEnded() {
    TTaskTree& tree = *tree_;
    if (!AVConfiguration().ShutdownWhenDone() || !tree.Shutdown())
        return;
    // This task's converter still reports itself running until its event is over: it is left out.
    for (const auto& task : tree.ConvertingNode().Tasks()) {
        if (task.get() == this)
            continue;
        switch (task->Status()) {
        case TConversionSettings::stRunning:
        case TConversionSettings::stWaiting:
        case TConversionSettings::stPaused: return;
        default: break;
        }
    }
    tree.RequestShutdown();
}

void TAVTask::ConverterComplete() {
    TTaskTree& tree = *tree_;
    TConvertingNode& converting = tree.ConvertingNode();
    if (converter_ && !converter_->LastError().empty()) {
        // The run ended on an error (already shown in the error box). Filing it in the history as
        // finished would report a failure as success and drop the request from the list; it stays
        // here, failed, with its row unfinished, and can be started again.
        status_ = TConversionSettings::stError;
        AddLogLine(QString::fromStdString(converter_->LastError()));
        StoreRunFigures(); // before the lock goes, as in ConverterError
        ReleaseLock(false);
        ConverterProgress();
        ConversionEnded();
        return;
    }
    status_ = TConversionSettings::stFinished;

    // The history shows the output's length: a trimmed run's part, a short source's media.
    if (converter_)
        settings_->SetDuration(converter_->ConvertedDuration() > 0 ? converter_->ConvertedDuration()
                                                                   : converter_->Duration());
    const QString warning = converter_ ? QString::fromStdString(converter_->RunWarning()) : QString();
    int filed_under = 0;
    try {
        filed_under = tree.Store().FinishDbTask(id_, TPersistentManager::GetConvertSettings(*settings_),
                                                category_id_, LogText(), warning);
    } catch (const std::exception& e) {
        // The row stays unfinished, so the task stays in the list, failed, and can be run again;
        // moving it to the history now would lose it at the next start.
        status_ = TConversionSettings::stError;
        ReleaseLock(false);
        AddLogLine(QString::fromStdString(e.what()));
        tree.Events().ShowTaskError(id_, QString::fromStdString(e.what()));
        ConverterProgress();
        ConversionEnded();
        return;
    }
    date_ = QDateTime::currentDateTime();
    category_id_ = filed_under;
    ReleaseLock(true);

    // Out of the task list, into the history: the front ends read the row from the store.
    TTaskEvents& events = tree.Events();
    events.TaskRemoved(id_);
    std::unique_ptr<TAVTask> self = converting.TakeTask(this);
    events.TaskFiled(id_, category_id_);
    const TAVConfiguration& config = AVConfiguration();
    if (config.ShowAlert())
        events.ShowCompletionAlert(settings_->TargetFile().trimmed());
    if (!warning.isEmpty())
        events.ShowTaskWarning(id_, SourceNameText(*settings_) + ": " + warning);
    if (self) {
        // Inside the converter's own event: it may only be freed once the event is over.
        self.release()->deleteLater();
    }

    ConversionEnded();
}

// --- TConvertingTask --------------------------------------------------------------------------

QStringList RunSummary(const TConversionSettings& s) {
    const TAVConvertOptions* o = s.ConvertOptions();
    auto kbits = [](int bits_per_second) {
        return bits_per_second > 0 ? QStringLiteral(", %1 kb/s").arg(bits_per_second / 1000) : QString();
    };
    QStringList lines;
    const QString source =
        s.SourceType() == TConversionSettings::stDvd ? SourceNameText(s) : s.SourceFiles().value(0);
    lines << QStringLiteral("Source: %1").arg(source)
          << QStringLiteral("Target: %1").arg(s.TargetFile().trimmed());
    if (!s.Profile().isEmpty())
        lines << QStringLiteral("Profile: %1").arg(s.Profile());
    const TVideoOptions* v = o->VideoOptions();
    if (v->VideoDisable())
        lines << QStringLiteral("Video: none");
    else if (v->VideoStreamCopy())
        lines << QStringLiteral("Video: copied");
    else
        lines << QStringLiteral("Video: %1, %2%3")
                     .arg(v->EncoderVideoCodecName().isEmpty() ? QStringLiteral("the format's default")
                                                               : v->EncoderVideoCodecName(),
                          v->FrameWidth() > 0 && v->FrameHeight() > 0
                              ? QStringLiteral("%1x%2").arg(v->FrameWidth()).arg(v->FrameHeight())
                              : QStringLiteral("the source's picture size"),
                          v->ConstantRateFactor() >= 0 ? QStringLiteral(", quality (constant rate factor %1)")
                                                             .arg(v->ConstantRateFactor())
                                                       : kbits(v->Bitrate()));
    const TAudioOptions* a = o->AudioOptions();
    if (a->AudioDisable())
        lines << QStringLiteral("Audio: none");
    else if (a->AudioStreamCopy())
        lines << QStringLiteral("Audio: copied");
    else
        lines << QStringLiteral("Audio: %1%2%3%4")
                     .arg(a->EncoderAudioCodecName().isEmpty() ? QStringLiteral("the format's default")
                                                               : a->EncoderAudioCodecName(),
                          a->AudioSampleRate() > 0 ? QStringLiteral(", %1 Hz").arg(a->AudioSampleRate())
                                                   : QString(),
                          a->AudioChannels() > 0 ? QStringLiteral(", %1 channels").arg(a->AudioChannels())
                                                 : QString(),
                          kbits(a->Bitrate()));
    if (!o->FilterOptions()->VideoFilters().trimmed().isEmpty())
        lines << QStringLiteral("Filters: %1").arg(o->FilterOptions()->VideoFilters().trimmed());
    if (o->StartTime() > 0 || o->RecordingTime() < std::numeric_limits<std::int64_t>::max() / 2)
        lines << QStringLiteral("Part: from %1%2")
                     .arg(DurationText(static_cast<double>(o->StartTime()) / 1e6),
                          o->RecordingTime() < std::numeric_limits<std::int64_t>::max() / 2
                              ? QStringLiteral(" for %1").arg(
                                    DurationText(static_cast<double>(o->RecordingTime()) / 1e6))
                              : QString());
    lines << QStringLiteral("Started: %1").arg(QDateTime::currentDateTime().toString(Qt::ISODate));
    return lines;
}

QString TConvertingTask::GetCaption(int column) const {
    const TConversionSettings& s = Settings();
    auto file_size = [](const QString& path) -> std::int64_t {
        const QFileInfo file(path.trimmed());
        return file.isFile() ? file.size() : -1;
    };
    if (IsConverted()) {
        switch (column) {
        case 0: return SourceNameText(s);
        case 1: return SizeText(s.SourceFileSize() > 0 ? s.SourceFileSize() : -1);
        case 2: return FileNamePart(s.TargetFile());
        case 3: return SizeText(file_size(s.TargetFile()));
        case 4: return s.Profile();
        case 5: return DurationText(s.Duration() > 0 ? s.Duration() : -1);
        case 6: return DateText(Date());
        default: return {};
        }
    }
    // The cells of a task with a run read its converter, which the worker updates. A task restored
    // from the store has none: its cells come from the stored request and the files on disk (a
    // stopped run's output is in place). A figure the run has not measured yet reads as not known,
    // and only a running conversion has a time left.
    auto* self = const_cast<TConvertingTask*>(this);
    if (const auto& f = Elsewhere())
        return ElsewhereCaption(column, *f);
    TAVConverter* converter = HasConverter() ? &self->Converter() : nullptr;
    const TAVTaskStatus status = Status();
    const bool started = converter && converter->StartTime() != 0; // past its wait for a slot
    switch (column) {
    case 0: return SourceNameText(s);
    case 1:
        if (s.SourceFileSize() == 0 && converter)
            self->Settings().SetSourceFileSize(converter->InputSize());
        if (s.SourceFileSize() > 0)
            return SizeText(s.SourceFileSize());
        return SizeText(s.SourceFiles().isEmpty() ? -1 : file_size(s.SourceFiles().first()));
    case 2: return FileNamePart(s.TargetFile());
    case 3:
        if (started)
            return SizeText(converter->OutputSize());
        return SizeText(IsRestored() ? file_size(s.TargetFile()) : -1);
    case 4: return s.Profile();
    case 5: {
        const double duration = converter && converter->Duration() > 0 ? converter->Duration() : s.Duration();
        return DurationText(duration > 0 ? duration : -1);
    }
    case 6:
        return started || status == TConversionSettings::stFinished
                   ? QString::number(converter ? converter->Progress() : 100) + "%"
                   : kUnknownText;
    case 7: return BitrateText(started ? converter->Bitrate() : 0);
    case 8: {
        const std::int64_t left = started ? converter->RemainingSeconds() : kUnknownRemainingSeconds;
        if (status != TConversionSettings::stRunning || left == kUnknownRemainingSeconds)
            return kUnknownText;
        return DurationText(static_cast<double>(left));
    }
    case 9: return started ? DurationText(static_cast<double>(converter->ElapsedSeconds())) : kUnknownText;
    default: return {};
    }
}

QString TConvertingTask::ElsewhereCaption(int column, const RunFigures& f) const {
    const TConversionSettings& s = Settings();
    const bool started = f.elapsed_s >= 0;
    switch (column) {
    case 0: return SourceNameText(s);
    case 1:
        return SizeText(f.input_size > 0 ? f.input_size : s.SourceFileSize() > 0 ? s.SourceFileSize() : -1);
    case 2: return FileNamePart(s.TargetFile());
    case 3: return SizeText(started ? f.output_size : -1);
    case 4: return s.Profile();
    case 5: return DurationText(f.duration > 0 ? f.duration : s.Duration() > 0 ? s.Duration() : -1);
    case 6: return started ? QString::number(f.progress) + "%" : kUnknownText;
    case 7: return BitrateText(f.bitrate_kbps);
    case 8:
        return f.state == RunFigures::State::Running && f.remaining_s >= 0
                   ? DurationText(double(f.remaining_s))
                   : kUnknownText;
    case 9: return started ? DurationText(static_cast<double>(f.elapsed_s)) : kUnknownText;
    default: return {};
    }
}

void TConvertingTask::Start(TSemaphore* sem) {
    if (HasConverter() && Converter().IsBusy())
        throw Error("The conversion is still running");
    if (!RequestError().isEmpty())
        throw Error("Task " + std::to_string(ID()) +
                    " cannot start: its stored request cannot be read: " + RequestError().toStdString() +
                    "\nThe stored request is left as it is; delete the task and add the conversion anew.");
    // A stored task that another running copy converts is refused before anything changes. A new
    // task has no id yet: NewConversion takes its lock once the store has given it one.
    TaskLocks* locks = Tree() ? Tree()->Locks() : nullptr;
    if (locks && ID() != 0 && !locks->Lock(ID()))
        throw TaskBusyElsewhere(ID());
    TConversionSettings& s = Settings();
    // No two runs write one file: an output another unfinished task writes, or waits to write, is
    // refused before anything changes.
    if (locks) {
        const QString target = s.TargetFolder().trimmed().isEmpty() ? s.TargetFile() : ResolveOutputPath(s);
        if (auto holder = locks->LockTarget(ID(), target, SourceNameText(s))) {
            ReleaseLock(false);
            throw TargetBusy(target, *holder);
        }
    }
    QStringList sources = s.SourceFiles();
    QString input = sources.isEmpty() ? QString() : sources.first();
    const QString drive = s.DvdDriver().trimmed();
    // A DVD task reads its title through a stream of its own, opened afresh from the stored choice
    // at every start: a stored "stream:" number belonged to the run that made the task (here it
    // may name another live stream), and a stream a stopped run read from stands in the middle of
    // the range. Only a request that names no drive keeps the "stream:" source it was given.
    if (s.SourceType() == TConversionSettings::stDvd && (IsRestored() || dvd_source_ || !drive.isEmpty())) {
        if (drive.isEmpty() || !QFileInfo::exists(drive)) {
            ReleaseLock(false);
            throw Error(
                "The DVD of this task (" + s.DvdVolume().toStdString() + ", drive \"" + drive.toStdString() +
                "\") is not available: insert the disc and start the task again, or add the conversion anew");
        }
        std::shared_ptr<TStream> stream;
        try {
            stream = std::make_shared<TDvdStream>(drive.toStdString(), s.DvdTitle(),
                                                  std::max(1, s.DvdAngle()), std::max(1, s.DvdChapter()),
                                                  std::max(1, s.DvdThrough()), TDvdStream::Edges::RangeSound);
        } catch (const std::exception& e) {
            ReleaseLock(false);
            throw Error("The DVD of this task cannot be read again (" + std::string(e.what()) +
                        "): insert the disc and start the task again, or add the conversion anew");
        }
        // A run still reading the previous stream holds it itself; its number goes now.
        dvd_source_ = std::make_unique<TStreamRegistration>(stream);
        // Keep what followed the old number (an extension that names the container).
        static const QRegularExpression number(QStringLiteral("^stream:\\d+"));
        input = QString::fromStdString(dvd_source_->Url()) + QString(input).remove(number);
        if (!input.startsWith("stream:"))
            input = QString::fromStdString(dvd_source_->Url());
        sources.isEmpty() ? sources.append(input) : void(sources[0] = input);
        s.SetSourceFiles(sources);
    }

    TAVConverter& converter = Converter();
    TAVTask::Start(sem);
    converter.SetInputFiles({input});
    if (!s.TargetFolder().trimmed().isEmpty()) {
        s.SetTargetFile(ResolveOutputPath(s));
        s.SetTargetFolder(QString());
    }
    {
        // A new log: what this run is, then the library's lines.
        SetLogText(RunSummary(s).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        TellLogChanged();
    }
    converter.SetConvertOptions(s.ConvertOptions());
    // The task keeps the first picture's name of a sequence; the converter gets the pattern.
    converter.SetOutputFiles({ImageSequenceOutputName(s.TargetFile(), converter.ConvertOptions())});
    // Runs take slots in the order they were started (a batch's tasks in the order given).
    slot_ticket_ = sem ? std::make_unique<SlotTicket>(sem) : nullptr;
    NoteTargetBeforeRun();
    try {
        converter.Start(slot_ticket_.get());
    } catch (...) {
        SetStatus(TConversionSettings::stError);
        ReleaseLock(false);
        throw;
    }
    PublishFigures(true);
    TellChanged();
    StoreLogSoon(); // the summary: a run killed before its first line still says what it was
}

void TConvertingTask::Pause() {
    if (RunsElsewhere())
        return; // the copy that converts it pauses it
    TAVTask::Pause();
    if (HasConverter())
        Converter().Pause();
    PublishFigures(true);
    TellChanged();
}

void TConvertingTask::Resume() {
    if (RunsElsewhere())
        return;
    TAVTask::Resume();
    if (HasConverter())
        Converter().Resume();
    PublishFigures(true);
    TellChanged();
}

void TConvertingTask::Stop() {
    if (RunsElsewhere())
        return;
    TAVTask::Stop();
    if (HasConverter())
        Converter().Stop();
    TellChanged();
}

} // namespace vc
