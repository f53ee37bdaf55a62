#include "tasks/node_object.h"

#include "engine/converter/converter.h"
#include "platform/error.h"
#include "store/persistent_manager.h"
#include "tasks/av_task.h"
#include "tasks/run_figures.h"
#include "tasks/task_locks.h"
#include "tasks/task_tree.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace vc {

// --- TNodeObject ------------------------------------------------------------------------------

TNodeObject::TNodeObject(TTaskTree* tree) : tree_(tree) {}

TNodeObject::~TNodeObject() {
    ClearTasks();
    children_.clear();
}

TNodeObject* TNodeObject::AddChild(std::unique_ptr<TNodeObject> child) {
    child->parent_ = this;
    children_.push_back(std::move(child));
    return children_.back().get();
}

std::unique_ptr<TNodeObject> TNodeObject::TakeChild(TNodeObject* child) {
    auto it =
        std::find_if(children_.begin(), children_.end(), [child](const auto& c) { return c.get() == child; });
    if (it == children_.end())
        return nullptr;
    auto taken = std::move(*it);
    children_.erase(it);
    taken->parent_ = nullptr;
    return taken;
}

TAVTask* TNodeObject::AppendTask(std::unique_ptr<TAVTask> task) {
    tasks_.push_back(std::move(task));
    return tasks_.back().get();
}

std::unique_ptr<TAVTask> TNodeObject::TakeTask(TAVTask* task) {
    auto it = std::find_if(tasks_.begin(), tasks_.end(), [task](const auto& t) { return t.get() == task; });
    if (it == tasks_.end())
        return nullptr;
    auto taken = std::move(*it);
    tasks_.erase(it);
    return taken;
}

void TNodeObject::ClearTasks() {
    while (!tasks_.empty()) {
        // Out of the list before it dies, so nothing reaches a half-destroyed task through it.
        auto last = std::move(tasks_.back());
        tasks_.pop_back();
        last.reset();
    }
}

TAVTask* TNodeObject::FindTask(std::int64_t id) const {
    if (id <= 0)
        return nullptr;
    for (const auto& task : tasks_)
        if (task->ID() == id)
            return task.get();
    return nullptr;
}

// --- TConvertingNode --------------------------------------------------------------------------

std::vector<TColumn> TConvertingNode::Columns() {
    return {{"文件", 150}, {"大小", 100}, {"目标", 150},        {"目标大小", 100}, {"目标输出配置", 100},
            {"时长", 60},  {"进度", 70},  {"比特率(kb/s)", 70}, {"剩余时间", 70},  {"已用时间", 70}};
}

void TConvertingNode::Load() {
    if (loaded_)
        return;
    for (const TStoredTask& row : tree_->Store().LoadConvertingTask())
        AppendTask(TaskFromRow(row));
    loaded_ = true;
}

namespace {

// The stored request and log of an unfinished row, into `task`.
void ReadRow(TAVTask& task, const TStoredTask& row) {
    task.SetRequestError(QString());
    QString log = row.Log;
    try {
        TPersistentManager::ReadConvertSettings(task.Settings(), row.ConvertSettings);
    } catch (const std::exception& e) {
        // One damaged row must not keep the others from loading: the task stays, failed,
        // with the reader's message in its log, and refuses to start.
        task.SetRequestError(QString::fromStdString(e.what()));
        log +=
            QStringLiteral("The stored request cannot be read: ") + QString::fromStdString(e.what()) + "\r\n";
        TPersistentManager::ReadConvertSettingsForDisplay(task.Settings(), row.ConvertSettings);
    }
    task.TakeStoredLog(log);
}

RunFigures FiguresElsewhere(TaskLocks& locks, std::int64_t id) {
    // Not written yet (the other copy is just starting it): waiting.
    return ReadRunFigures(locks.FiguresPath(id)).value_or(RunFigures{RunFigures::State::Waiting});
}

} // namespace

std::unique_ptr<TAVTask> TConvertingNode::TaskFromRow(const TStoredTask& row) {
    auto task = std::make_unique<TConvertingTask>(tree_);
    task->SetID(row.ID);
    task->SetCategory(this);
    task->SetRestored(true);
    task->SetStatus(TConversionSettings::stError);
    ReadRow(*task, row);
    // A task another running copy converts shows that copy's run, not a failure.
    if (TaskLocks* locks = tree_->Locks(); locks && locks->LockedElsewhere(row.ID))
        task->SetElsewhere(FiguresElsewhere(*locks, row.ID));
    return task;
}

void TConvertingNode::FollowOtherCopies() {
    TaskLocks* locks = tree_->Locks();
    if (!locks || !loaded_)
        return;
    std::vector<TStoredTask> rows = tree_->Store().LoadConvertingTask();
    std::unordered_map<std::int64_t, const TStoredTask*> unfinished;
    for (const TStoredTask& row : rows)
        unfinished.emplace(row.ID, &row);
    std::unordered_set<std::int64_t> listed;
    TTaskEvents& events = tree_->Events();
    for (size_t i = 0; i < Tasks().size();) {
        TAVTask* task = Tasks()[i].get();
        const std::int64_t id = task->ID();
        listed.insert(id);
        // A task of this process, or one nobody converts, is this list's own business.
        if (id == 0 || locks->HeldHere(id) || (task->HasConverter() && task->Converter().IsBusy())) {
            ++i;
            continue;
        }
        const auto row = unfinished.find(id);
        if (locks->LockedElsewhere(id)) {
            task->SetElsewhere(FiguresElsewhere(*locks, id));
            if (row != unfinished.end())
                task->TakeStoredLog(row->second->Log);
            events.TaskChanged(id);
            ++i;
            continue;
        }
        if (!task->RunsElsewhere()) {
            ++i;
            continue;
        }
        if (row == unfinished.end()) {
            // Finished there (filed in its history category) or deleted there.
            events.TaskRemoved(id);
            TakeTask(task);
            if (std::optional<TStoredTask> filed = tree_->Store().LoadTask(id); filed && !filed->Converting)
                events.TaskFiled(id, filed->CategoryId);
            continue;
        }
        // Its run ended there unfinished (stopped, failed or killed): a restored task of this
        // list, with what that run stored.
        task->SetElsewhere(std::nullopt);
        task->SetStatus(TConversionSettings::stError);
        ReadRow(*task, *row->second);
        events.TaskChanged(id);
        events.TaskLogChanged(id);
        ++i;
    }
    for (const TStoredTask& row : rows) {
        if (listed.count(row.ID) || !locks->LockedElsewhere(row.ID))
            continue;
        AppendTask(TaskFromRow(row));
        events.TaskAdded(row.ID);
    }
}

std::vector<TAVTask*> TConvertingNode::ActiveTasks() const {
    std::vector<TAVTask*> active;
    for (const auto& task : Tasks()) {
        if (task->RunsElsewhere())
            continue; // another copy's: closing this one leaves it running
        switch (task->Status()) {
        case TConversionSettings::stRunning:
        case TConversionSettings::stWaiting:
        case TConversionSettings::stPaused: active.push_back(task.get()); break;
        default: break;
        }
    }
    return active;
}

TAVTask* TConvertingNode::NewConversion(const TConversionSettings& settings, TSemaphore* sem) {
    auto owned = std::make_unique<TConvertingTask>(tree_, settings);
    TAVTask* task = owned.get();
    task->SetCategory(this);
    task->SetCategoryId(settings.CategoryId());
    // The output is named now, so the stored request carries it from the start.
    TConversionSettings& s = task->Settings();
    if (!s.TargetFolder().trimmed().isEmpty()) {
        s.SetTargetFile(TAVTask::ResolveOutputPath(s));
        s.SetTargetFolder(QString());
    }
    // The row exists before the run starts: a task is never running without one, and its id is
    // what the locks and the other running copies know it by.
    task->SetID(tree_->Store().NewDbTask(TPersistentManager::GetConvertSettings(s)));
    TaskLocks* locks = tree_->Locks();
    if (locks)
        locks->Lock(task->ID()); // a fresh id: nobody else can hold it
    AppendTask(std::move(owned));
    tree_->Events().TaskAdded(task->ID());
    try {
        task->Start(sem);
    } catch (...) {
        // A request that cannot even start leaves nothing behind.
        const std::int64_t id = task->ID();
        tree_->Events().TaskRemoved(id);
        TakeTask(task);
        try {
            tree_->Store().DeleteTask(id);
        } catch (const std::exception&) {
            // The row stays as a failed task in the list at the next start; the start's own
            // error is the one to report.
        }
        if (locks)
            locks->Unlock(id, true);
        throw;
    }
    return task;
}

// --- TConvertedNode ---------------------------------------------------------------------------

TConvertedNode::TConvertedNode(TTaskTree* tree, int category_id, const QString& category,
                               const QString& folder)
    : TNodeObject(tree), category_id_(category_id), category_(category), folder_(folder) {}

std::vector<TColumn> TConvertedNode::Columns() {
    return {{"文件", 150},         {"大小", 100}, {"目标", 150}, {"目标大小", 100},
            {"目标输出配置", 100}, {"时长", 60},  {"日期", 120}};
}

void TConvertedNode::LoadTasks() {
    ClearTasks();
    for (const TStoredTask& row : tree_->Store().LoadConvertedTask(category_id_))
        AppendTask(TaskFromRow(row));
}

TAVTask* TConvertedNode::OpenTask(std::int64_t id) {
    if (TAVTask* task = FindTask(id))
        return task;
    const auto row = tree_->Store().LoadTask(id);
    if (!row || row->Converting || row->CategoryId != category_id_)
        return nullptr;
    return AppendTask(TaskFromRow(*row));
}

std::unique_ptr<TAVTask> TConvertedNode::TaskFromRow(const TStoredTask& row) {
    auto task = std::make_unique<TConvertingTask>(tree_);
    task->SetID(row.ID);
    task->SetDate(row.ConvertedDate);
    task->SetCategoryId(category_id_);
    task->SetStatus(TConversionSettings::stFinished);
    task->SetCategory(this);
    task->SetIsConverted(true);
    try {
        TPersistentManager::ReadConvertSettings(task->Settings(), row.ConvertSettings);
    } catch (const std::exception& e) {
        task->SetRequestError(QString::fromStdString(e.what()));
        task->AddLogLine(QStringLiteral("The stored request cannot be read: ") +
                         QString::fromStdString(e.what()));
        TPersistentManager::ReadConvertSettingsForDisplay(task->Settings(), row.ConvertSettings);
    }
    task->SetLogText(row.Log + task->LogText());
    return task;
}

void TConvertedNode::DeleteChildrens() {
    if (IsRoot())
        throw Error("The root category cannot be deleted");
    // Children first: a failure half-way leaves the upper categories, never orphans.
    for (const auto& child : Children())
        if (auto* category = dynamic_cast<TConvertedNode*>(child.get()))
            category->DeleteChildrens();
    tree_->Store().DeleteCategory(category_id_);
}

} // namespace vc
