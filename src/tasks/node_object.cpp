#include "tasks/node_object.h"

#include "platform/error.h"
#include "store/persistent_manager.h"
#include "tasks/av_task.h"
#include "tasks/task_locks.h"
#include "tasks/task_tree.h"

#include <algorithm>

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

bool TNodeObject::IsSelected() const {
    return tree_ && tree_->View().SelectedNode() == this;
}

void TNodeObject::ReplaceColumns(TTaskView* list, const std::vector<TColumn>& columns) {
    list->ListCleared();
    list->ListColumnsReplaced(columns);
}

// --- TConvertingNode --------------------------------------------------------------------------

std::vector<TColumn> TConvertingNode::Columns() {
    return {{"文件", 150}, {"大小", 100}, {"目标", 150},       {"目标大小", 100}, {"目标输出配置", 100},
            {"时长", 60},  {"进度", 70},  {"比特率(kbs)", 70}, {"剩余时间", 70},  {"已用时间", 70}};
}

void TConvertingNode::LoadTaskList(TTaskView* list) {
    list_view_ = list;
    ReplaceColumns(list, Columns());
    if (!loaded_) {
        loaded_ = true;
        LoadConvertingTask();
    }
    for (const auto& task : Tasks())
        list->RowAdded(task.get());
}

void TConvertingNode::LoadConvertingTask() {
    for (const TStoredTask& row : tree_->Store().LoadConvertingTask()) {
        auto task = std::make_unique<TConvertingTask>(tree_, list_view_);
        task->SetID(row.ID);
        task->SetCategory(this);
        task->SetRestored(true);
        task->SetStatus(TConversionSettings::stError);
        try {
            TPersistentManager::ReadConvertSettings(task->Settings(), row.ConvertSettings);
        } catch (const std::exception& e) {
            // One damaged row must not keep the others from loading: the task stays, failed,
            // with the reader's message in its log, and refuses to start.
            task->SetRequestError(QString::fromStdString(e.what()));
            task->AddLogLine(QStringLiteral("The stored request cannot be read: ") +
                             QString::fromStdString(e.what()));
            TPersistentManager::ReadConvertSettingsForDisplay(task->Settings(), row.ConvertSettings);
        }
        task->SetLogText(row.Log + task->LogText());
        AppendTask(std::move(task));
    }
}

TAVTask* TConvertingNode::NewConversion(const TConversionSettings& settings, TSemaphore* sem) {
    auto owned = std::make_unique<TConvertingTask>(tree_, settings, list_view_);
    TAVTask* task = owned.get();
    AppendTask(std::move(owned));
    task->SetCategory(this);
    task->SetCategoryId(settings.CategoryId());
    if (IsSelected() && list_view_)
        list_view_->RowAdded(task);
    try {
        task->Start(sem);
    } catch (...) {
        // A request that cannot even start leaves nothing behind.
        if (IsSelected() && list_view_)
            list_view_->RowRemoved(task);
        TakeTask(task);
        throw;
    }
    // After the start, so the stored request carries the resolved output path.
    try {
        task->SetID(tree_->Store().NewDbTask(TPersistentManager::GetConvertSettings(task->Settings())));
        if (TaskLocks* locks = tree_->Locks())
            locks->Lock(task->ID()); // a fresh id: nobody else can hold it
    } catch (...) {
        // A conversion without a row would finish into nowhere: stop it and forget it.
        if (IsSelected() && list_view_)
            list_view_->RowRemoved(task);
        TakeTask(task);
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

void TConvertedNode::LoadTaskList(TTaskView* list) {
    list_view_ = list;
    ReplaceColumns(list, Columns());
    LoadConvertedTask();
    for (const auto& task : Tasks())
        list->RowAdded(task.get());
}

void TConvertedNode::LoadConvertedTask() {
    ClearTasks();
    for (const TStoredTask& row : tree_->Store().LoadConvertedTask(category_id_)) {
        auto task = std::make_unique<TConvertingTask>(tree_, list_view_);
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
        AppendTask(std::move(task));
    }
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
