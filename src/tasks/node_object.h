#pragma once
// The objects behind the tree and the task list: the task list node ("任务列表", the unfinished
// tasks), one node per history category, and the tasks (av_task.h). Nodes form the tree
// themselves (parent and owned children); the front ends learn about changes through TTaskEvents,
// by task id, and read what they show through the queries here. Main thread only.
#include "tasks/task_events.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace vc {

class TAVTask;
class TConversionSettings;
class TConvertedNode;
class TConvertingNode;
class TSemaphore;
struct TStoredTask;

// What every node shares: the store, the views and the task locks (task_tree.h).
class TTaskTree;

class TNodeObject : public QObject {
    Q_OBJECT

public:
    explicit TNodeObject(TTaskTree* tree);
    // Frees the tasks (ClearTasks) and the child nodes.
    ~TNodeObject() override;

    TTaskTree* Tree() const { return tree_; }

    // The tree: the parent node (null at the top level) and the children, owned.
    TNodeObject* Parent() const { return parent_; }
    const std::vector<std::unique_ptr<TNodeObject>>& Children() const { return children_; }
    TNodeObject* AddChild(std::unique_ptr<TNodeObject> child);
    std::unique_ptr<TNodeObject> TakeChild(TNodeObject* child);

    // The tasks of this tree entry, owned.
    const std::vector<std::unique_ptr<TAVTask>>& Tasks() const { return tasks_; }
    // The task with store id `id` among them, or null.
    TAVTask* FindTask(std::int64_t id) const;
    TAVTask* AppendTask(std::unique_ptr<TAVTask> task);
    // Hands a task over (null when it is not in this list).
    std::unique_ptr<TAVTask> TakeTask(TAVTask* task);
    // Frees the tasks, last first.
    void ClearTasks();

    virtual void Edit() {}
    virtual void Delete(bool delete_source, bool delete_target) = 0;
    virtual QString GetInformation() const { return {}; }
    virtual QString GetCaption(int column) const = 0;
    virtual int GetImageIndex() const { return -1; }

protected:
    TTaskTree* const tree_;

private:
    TNodeObject* parent_ = nullptr;
    std::vector<std::unique_ptr<TNodeObject>> children_;
    std::vector<std::unique_ptr<TAVTask>> tasks_;
};

// The unfinished tasks.
class TConvertingNode : public TNodeObject {
    Q_OBJECT

public:
    explicit TConvertingNode(TTaskTree* tree) : TNodeObject(tree) {}

    static std::vector<TColumn> Columns();

    void Delete(bool, bool) override {}
    QString GetCaption(int) const override { return QStringLiteral("任务列表"); }
    int GetImageIndex() const override { return 0; }
    // Reads the unfinished tasks from the store, on the first call only (restored as failed, or
    // showing another running copy's run).
    void Load();
    bool Loaded() const { return loaded_; }
    // The tasks of this process that convert, wait for a slot or are paused.
    std::vector<TAVTask*> ActiveTasks() const;

    // Brings the list up to date with the other running copies of the programs on the same store
    // (another window, vconv): a task one of them converts joins the list with that copy's
    // figures and log; one that finished there leaves it for its history category
    // (TTaskEvents::TaskRemoved, then TaskFiled); one whose run ended there unfinished stays as a restored
    // task. Needs the task locks; does nothing before the list was first loaded. The desktop
    // program calls it about once a second.
    void FollowOtherCopies();

    // A new request: records it in the store, creates the task (with a copy of `settings`),
    // tells TaskAdded and starts it with `sem`. Returns the task, owned here.
    TAVTask* NewConversion(const TConversionSettings& settings, TSemaphore* sem);

private:
    void LoadConvertingTask();
    // A task made from its unfinished row (restored as failed, or the other copy's run).
    std::unique_ptr<TAVTask> TaskFromRow(const TStoredTask& row);
    bool loaded_ = false;
};

// One history category.
class TConvertedNode : public TNodeObject {
    Q_OBJECT

public:
    TConvertedNode(TTaskTree* tree, int category_id, const QString& category, const QString& folder);

    static std::vector<TColumn> Columns();

    int CategoryId() const { return category_id_; }
    void SetCategoryId(int v) { category_id_ = v; }
    QString Category() const { return category_; }
    void SetCategory(const QString& v) { category_ = v; }
    QString Folder() const { return folder_; }
    void SetFolder(const QString& v) { folder_ = v; }
    bool IsRoot() const { return category_id_ == 1; }

    void Delete(bool, bool) override {}
    QString GetCaption(int) const override { return category_; }
    int GetImageIndex() const override { return 1; }
    // Replaces the tasks with the category's finished tasks, all of them, read again every time
    // (the desktop list reads a category a page at a time instead: history_rows.h).
    void LoadTasks();
    // The finished task `id` of this category, read from the store when it is not loaded yet;
    // null when the store has no such finished task here.
    TAVTask* OpenTask(std::int64_t id);
    // Deletes this category and every category below it from the store, with their finished
    // tasks (never files). The nodes stay in the tree; the caller removes them.
    void DeleteChildrens();

private:
    std::unique_ptr<TAVTask> TaskFromRow(const TStoredTask& row);

    int category_id_ = 0;
    QString category_;
    QString folder_;
};

} // namespace vc
