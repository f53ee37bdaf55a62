#pragma once
// What a front end holds to work with tasks: the configuration (loaded at the start, saved at the
// end), the task store, the task tree, the conversion-slot pool and the per-task locks shared with
// other running copies. vconv and the desktop program each make one on the main thread and hand
// it their receiver of the task layer's events; messages go to the current message sink. Main thread only.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vc {

class MessageSink;
class SystemShutdown;
class TAVTask;
class TConversionSettings;
class TConvertingNode;
class TPersistentManager;
class SlotLimit;
class TSemaphore;
class TTaskTree;
class TTaskEvents;
class TaskLocks;
struct TBatchItem;

// What became of one file of a batch: its task, or why it has none.
struct TBatchStart {
    QString source;
    QString target;
    TAVTask* task = nullptr;
    std::string error;
};

struct TaskSessionSetup {
    // The slot pool shared by every running copy, and its size when this session creates it
    // (0: one slot per processor, at least 2).
    std::string slot_pool = "ThreadSem";
    int slot_count = 0;
    // Installed as the current message sink for the session's life (null: the current one stays).
    MessageSink* message_sink = nullptr;
    // Where "shut down when done" goes; null: logind's PowerOff. Tests pass a recording double.
    SystemShutdown* shutdown = nullptr;
};

class TaskSession {
public:
    // Loads the configuration (a damaged file is set aside with a warning), opens the store,
    // builds the category tree and sweeps killed runs' temporary files beside unfinished tasks'
    // targets. Throws vc::Error when the store cannot be opened. `events` must
    // outlive the session.
    explicit TaskSession(TTaskEvents& events, TaskSessionSetup setup = {});
    // Ends every task's run (waiting for the workers), gives the locks back and saves the
    // configuration (a failure is shown as a warning).
    ~TaskSession();
    TaskSession(const TaskSession&) = delete;
    TaskSession& operator=(const TaskSession&) = delete;

    TPersistentManager& Store() { return *store_; }
    TTaskTree& Tree() { return *tree_; }
    TTaskEvents& Events() { return events_; }
    TaskLocks& Locks() { return *locks_; }
    // The unfinished tasks, read from the store (restored as failed) on first use.
    TConvertingNode& Converting();
    // The conversion slots, opened on first use: at most "Simultaneous conversions" of this
    // process at once, within the pool shared by every running copy (run without the pool, with
    // a warning, when the system refuses one).
    TSemaphore* Slots();
    // The conversions this process runs at once, by the configuration.
    int SimultaneousConversions() const;
    // Takes up a changed configuration at once (the number of simultaneous conversions).
    void ApplyConfiguration();

    // A new task for `settings`, started with the slot pool and locked for this process.
    TAVTask* NewConversion(const TConversionSettings& settings);
    // A task per item of `plan` (made from `batch` by PlanBatch, batch_plan.h), started in order,
    // each writing its item's target. A file whose task cannot start has the reason in its entry;
    // the others go on.
    std::vector<TBatchStart> NewBatch(const TConversionSettings& batch, const std::vector<TBatchItem>& plan);
    // --- what a front end does to the tasks the user chose, by store id ------------------------
    // Each acts on the tasks of `ids` the action applies to (TAVTask::CanStart and the others)
    // and leaves the rest; an id of no task is passed over. Start resumes a paused task and
    // starts a failed or stopped one again; it returns why each task that could not start did
    // not, a line each, and the others go on.
    QStringList StartTasks(const std::vector<std::int64_t>& ids);
    void PauseTasks(const std::vector<std::int64_t>& ids);
    void StopTasks(const std::vector<std::int64_t>& ids);
    // Deletes the tasks, unfinished or finished (a converting, waiting or paused one is stopped
    // first) with the files chosen (TAVTask::Delete); returns why each that stayed did, a line each.
    QStringList DeleteTasks(const std::vector<std::int64_t>& ids, bool delete_source, bool delete_target);
    // Files the finished tasks of `ids` under category `category_id` (unfinished ones are passed
    // over). With `move_files` each output file moves into that category's folder too, never
    // over a file that is there; a picture sequence's files stay where they are. A task whose
    // file cannot move stays where it was. Returns why each task that stayed did, a line each.
    QStringList MoveTasks(const std::vector<std::int64_t>& ids, int category_id, bool move_files);

    // An unfinished task by its store id, or null.
    TAVTask* FindUnfinished(std::int64_t id);
    // An unfinished task, or a finished one loaded with its history category; null when none.
    TAVTask* FindAnyTask(std::int64_t id);

private:
    // Removes the temporary outputs that dead processes left in the folders of unfinished tasks'
    // targets.
    void SweepAbandonedOutputs();

    TTaskEvents& events_;
    TaskSessionSetup setup_;
    MessageSink* previous_sink_ = nullptr;
    std::unique_ptr<SystemShutdown> logind_; // the default shutdown
    std::unique_ptr<TaskLocks> locks_;
    std::unique_ptr<TPersistentManager> store_;
    std::unique_ptr<TSemaphore> slots_;     // declared before the tree: tasks end before the pool
    std::unique_ptr<SlotLimit> slot_limit_; // in front of slots_
    bool slots_opened_ = false;
    std::unique_ptr<TTaskTree> tree_;
};

} // namespace vc
