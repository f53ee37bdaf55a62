/*
 * Owns the task layer for one front end. The constructor installs the message sink, loads the
 * configuration, then builds the locks, the store and the tree in that order, wires the locks and
 * the shutdown into the tree, loads the categories and sweeps temporaries; if any step throws, it
 * puts the previous sink back. The destructor ends every task first, then handles deferred
 * deletions, frees the tree, the slot limit, the pool and the locks, and saves the configuration
 * last. The slot pool opens on the first Slots call, and every action by id looks its tasks up
 * through Converting, which calls Load on the unfinished list each time.
 */
#include "tasks/task_session.h"

#include "engine/converter/output_staging.h"
#include "model/profiles/image_sequence.h"
#include "model/settings/configuration.h"
#include "model/settings/conversion_settings.h"
#include "model/settings/thread_counts.h"
#include "platform/error.h"
#include "platform/message_sink.h"
#include "platform/system_shutdown.h"
#include "platform/thread_sem.h"
#include "store/persistent_manager.h"
#include "tasks/av_task.h"
#include "tasks/batch_plan.h"
#include "tasks/cell_text.h"
#include "tasks/history_rows.h"
#include "tasks/slot_limit.h"
#include "tasks/task_locks.h"
#include "tasks/task_tree.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>

#include <set>

namespace vc {

TaskSession::TaskSession(TTaskEvents& events, TaskSessionSetup setup)
    : events_(events), setup_(std::move(setup)) {
    // The sink goes in before anything else runs, so warnings from loading the configuration or
    // opening the store already reach it; previous_sink_ keeps the one to restore.
    if (setup_.message_sink)
        previous_sink_ = InstallMessageSink(setup_.message_sink);
    try {
        // A damaged configuration is set aside with a warning; the program goes on.
        AVConfiguration().LoadAtStartup();
        // The locks exist before the tree that is handed them, and the destructor frees them only
        // after the tree is gone.
        locks_ = std::make_unique<TaskLocks>(TaskLocks::DefaultFolder());
        store_ = std::make_unique<TPersistentManager>(TAVConfiguration::GetAppDataFolder(),
                                                      AVConfiguration().OutputFolder());
        tree_ = std::make_unique<TTaskTree>(*store_, events_);
        tree_->SetLocks(locks_.get());
        // A logind shutdown is made only when none is passed in; the session owns that one, while
        // a passed one is borrowed.
        if (!setup_.shutdown)
            logind_ = std::make_unique<LogindShutdown>();
        tree_->SetShutdown(setup_.shutdown ? setup_.shutdown : logind_.get());
        tree_->LoadCategories();
        // Runs last, once the store is open, because the sweep reads the unfinished tasks from it.
        SweepAbandonedOutputs();
    } catch (...) {
        // Members made so far are freed by normal unwinding; only the sink needs putting back by
        // hand.
        if (setup_.message_sink)
            InstallMessageSink(previous_sink_);
        throw;
    }
}

TaskSession::~TaskSession() {
    // Tasks (and their workers) end before the pool they hold units of; a finished task's
    // deferred deletion happens here too.
    tree_->ConvertingNode().ClearTasks();
    // Posted deletions are handled only while a Qt application object exists.
    if (QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The tree goes before slot_limit_ and slots_, so no task still holds a slot unit when the
    // pool closes; slot_limit_ goes before the pool it wraps.
    tree_.reset();
    slot_limit_.reset();
    slots_.reset();
    locks_.reset();
    // A std::exception from saving becomes a warning instead of leaving the destructor.
    try {
        AVConfiguration().Save();
    } catch (const std::exception& e) {
        CurrentMessageSink().Show(MessageKind::Warning, "Warning",
                                  std::string("The settings were not saved: ") + e.what());
    }
    if (setup_.message_sink)
        InstallMessageSink(previous_sink_);
}

// Collects the distinct folders of the unfinished tasks' resolved targets and sweeps each one
// once; three tasks writing into /out and one into /tmp give two sweeps.
void TaskSession::SweepAbandonedOutputs() {
    // Killed runs leave their temporary files beside the targets of the tasks they ran, which are
    // still unfinished; processes that still run keep theirs.
    std::set<QString> folders;
    try {
        for (const TStoredTask& row : store_->LoadConvertingTask()) {
            TConversionSettings settings;
            try {
                TPersistentManager::ReadConvertSettings(settings, row.ConvertSettings);
            } catch (const std::exception&) {
                continue; // a request that does not read names no folder; its start says why
            }
            // Trimmed, so a target of only spaces names no folder.
            const QString target = TAVTask::ResolveOutputPath(settings).trimmed();
            if (!target.isEmpty())
                folders.insert(QFileInfo(target).absolutePath());
        }
    } catch (const std::exception& e) {
        // Only tidying: a store that cannot be read here says so again where it matters.
        CurrentMessageSink().Show(MessageKind::Warning, "Warning",
                                  std::string("Leftover temporary files were not looked for: ") + e.what());
        return;
    }
    // The folder goes to the sweep in the local file-name encoding.
    for (const QString& folder : folders)
        SweepAbandonedTemporaries(QFile::encodeName(folder).toStdString());
}

TConvertingNode& TaskSession::Converting() {
    TConvertingNode& node = tree_->ConvertingNode();
    node.Load();
    return node;
}

TSemaphore* TaskSession::Slots() {
    if (!slots_opened_) {
        // Set before trying, so a refused pool is warned about once and later calls go on without
        // it.
        slots_opened_ = true;
        try {
            slots_ = OpenNamedSemaphore(setup_.slot_pool, setup_.slot_count);
        } catch (const std::exception& e) {
            CurrentMessageSink().Show(MessageKind::Warning, "Warning",
                                      std::string("Running without the conversion-slot pool: ") + e.what());
        }
        // Made either way; when opening failed, slots_ is null and the limit gets no pool.
        slot_limit_ = std::make_unique<SlotLimit>(slots_.get(), SimultaneousConversions());
    }
    return slot_limit_.get();
}

int TaskSession::SimultaneousConversions() const {
    return SimultaneousConversionsLimit(AVConfiguration().PerformanceOptions()->SimultaneousConversions(),
                                        setup_.slot_count);
}

void TaskSession::ApplyConfiguration() {
    // Before the first Slots call there is no limit to change; Slots reads the current
    // configuration when it makes one.
    if (slot_limit_)
        slot_limit_->SetLimit(SimultaneousConversions());
}

TAVTask* TaskSession::NewConversion(const TConversionSettings& settings) {
    return Converting().NewConversion(settings, Slots());
}

std::vector<TBatchStart> TaskSession::NewBatch(const TConversionSettings& batch,
                                               const std::vector<TBatchItem>& plan) {
    std::vector<TBatchStart> started;
    TConversionSettings request;
    request.Assign(&batch);
    // The batch's folder is cleared so that each task writes the target file of its own item.
    request.SetTargetFolder(QString());
    QStringList rest;
    for (const TBatchItem& item : plan)
        rest << item.source;
    for (const TBatchItem& item : plan) {
        // Each task keeps the lines from its own onwards, as a batch always stored them, and
        // converts the first.
        request.SetSourceFiles(rest);
        request.SetTargetFile(item.target);
        TBatchStart entry{item.source, item.target, nullptr, {}};
        try {
            // A task that cannot be made records its reason in this entry, and the loop goes on
            // with the next item.
            entry.task = NewConversion(request);
        } catch (const std::exception& e) {
            entry.error = e.what();
        }
        started.push_back(std::move(entry));
        // Dropped after every item, whether it failed or not: for items a, b and c the tasks get
        // sources [a,b,c], [b,c] and [c].
        rest.removeFirst();
    }
    return started;
}

TAVTask* TaskSession::FindUnfinished(std::int64_t id) {
    return Converting().FindTask(id);
}

TAVTask* TaskSession::FindAnyTask(std::int64_t id) {
    if (TAVTask* task = FindUnfinished(id))
        return task;
    const auto row = store_->LoadTask(id);
    // A row that is missing or still marked converting, yet not in the unfinished list, gives null
    // instead of being opened from a category.
    if (!row || row->Converting)
        return nullptr;
    // A task whose category is no longer in the tree gives null.
    TConvertedNode* category = tree_->FindCategory(row->CategoryId);
    // The one task, not its whole category.
    return category ? category->OpenTask(id) : nullptr;
}

QStringList TaskSession::StartTasks(const std::vector<std::int64_t>& ids) {
    QStringList errors;
    for (std::int64_t id : ids) {
        TAVTask* task = FindUnfinished(id);
        if (!task || !task->CanStart())
            continue;
        try {
            // A paused task is resumed; any other task that can start is started again and takes
            // its slot through Slots().
            if (task->Status() == TConversionSettings::stPaused)
                task->Resume();
            else
                task->Start(Slots());
        } catch (const std::exception& e) {
            errors << QString::fromStdString(e.what());
        }
    }
    return errors;
}

void TaskSession::PauseTasks(const std::vector<std::int64_t>& ids) {
    for (std::int64_t id : ids)
        if (TAVTask* task = FindUnfinished(id); task && task->CanPause())
            task->Pause();
}

void TaskSession::StopTasks(const std::vector<std::int64_t>& ids) {
    for (std::int64_t id : ids)
        if (TAVTask* task = FindUnfinished(id); task && task->CanStop())
            task->Stop();
}

QStringList TaskSession::DeleteTasks(const std::vector<std::int64_t>& ids, bool delete_source,
                                     bool delete_target) {
    QStringList errors;
    for (std::int64_t id : ids) {
        // Looked up through FindAnyTask, so finished tasks are deleted too; an id of no task is
        // skipped without a line.
        TAVTask* task = FindAnyTask(id);
        if (!task)
            continue;
        try {
            task->Delete(delete_source, delete_target); // frees the task
        } catch (const std::exception& e) {
            errors << QString::fromStdString(e.what());
        }
    }
    return errors;
}

namespace {

// Moves a finished task's output into `folder`: the new path, or empty when it stays where it
// is (no file, a picture sequence, already there). Throws vc::Error when it cannot move.
QString MoveOutput(TAVTask& task, const QString& folder) {
    // The stored target, trimmed; an empty one, a missing file or a folder at that path leaves the
    // task's path unchanged.
    const QString from = task.Settings().TargetFile().trimmed();
    if (from.isEmpty() || !QFileInfo(from).isFile())
        return {};
    const QString name = SourceNameText(task.Settings());
    // A target that differs from its sequence output name is a picture sequence, and it throws
    // instead of moving.
    if (ImageSequenceOutputName(from, task.Settings().ConvertOptions()) != from)
        throw Error((name + ": the pictures of a sequence stay where they are").toStdString());
    const QString to = QDir(folder).filePath(QFileInfo(from).fileName());
    // Compared as absolute paths, so a relative folder naming the same place counts as already
    // there.
    if (QFileInfo(to).absoluteFilePath() == QFileInfo(from).absoluteFilePath())
        return {};
    if (!QDir().mkpath(folder))
        throw Error((name + ": the folder " + folder + " cannot be made").toStdString());
    // Never over a file that is there (Qt refuses an existing name, and copies across disks).
    if (QFileInfo::exists(to))
        throw Error((name + ": " + to + " is there already; the task was not moved").toStdString());
    QFile file(from);
    if (!file.rename(to))
        throw Error((name + ": " + from + " cannot be moved: " + file.errorString()).toStdString());
    return to;
}

} // namespace

QStringList TaskSession::MoveTasks(const std::vector<std::int64_t>& ids, int category_id, bool move_files) {
    QStringList errors;
    // An unknown category refuses the whole call with a single line.
    TConvertedNode* to = tree_->FindCategory(category_id);
    if (!to)
        return {QStringLiteral("The category no longer exists")};
    for (std::int64_t id : ids) {
        TAVTask* task = FindAnyTask(id);
        // Unfinished tasks and those already in the target category are skipped without a line.
        if (!task || !task->IsConverted() || task->CategoryId() == category_id)
            continue;
        const QString name = SourceNameText(task->Settings());
        const QString old_path = task->Settings().TargetFile().trimmed();
        QString new_path;
        try {
            // The file moves first and the store is told after; if the store refuses, the catch
            // renames the file back to old_path.
            if (move_files)
                new_path = MoveOutput(*task, to->Folder());
            TConversionSettings moved;
            // The store gets a copy of the settings; the task object keeps its old target until it
            // is dropped below.
            moved.Assign(&task->Settings());
            if (!new_path.isEmpty())
                moved.SetTargetFile(new_path);
            if (!store_->RefileTask(id, category_id, TPersistentManager::GetConvertSettings(moved)))
                throw Error((name + ": the task or the category is gone").toStdString());
        } catch (const std::exception& e) {
            // The store did not take it: the file goes back where the task says it is.
            if (!new_path.isEmpty())
                QFile::rename(new_path, old_path);
            errors << QString::fromStdString(e.what());
            continue;
        }
        // The category is read before TakeTask and reset free the task; TaskRemoved is sent while
        // it still lives and TaskFiled after.
        auto* from = dynamic_cast<TConvertedNode*>(task->Category());
        events_.TaskRemoved(id);
        if (from)
            from->TakeTask(task).reset(); // read again, from its new category, when it is opened
        events_.TaskFiled(id, category_id);
    }
    return errors;
}

} // namespace vc
