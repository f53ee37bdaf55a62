#pragma once
// The task list: the unfinished tasks, a row each, kept by the task's store id (a hash from id to
// row) and in the order the task layer lists them. The task layer's events add, change and remove
// rows (TaskAdded, TaskChanged, TaskRemoved, passed on by the window); the cells are read from the
// task list node, by id, when they are painted. The model keeps no task.
//
// Cells that change while a task converts are not repainted on every progress step: RefreshRows
// repaints the rows on screen, from the list frame's timer.
#include "tasks/task_events.h"

#include <QAbstractTableModel>
#include <QHash>
#include <cstdint>
#include <vector>

namespace vc {
class TAVTask;
class TConvertingNode;
} // namespace vc

namespace vc::gui {

class TTaskListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TTaskListModel(QObject* parent = nullptr);

    // Shows the tasks of `node`, the rows in its order; null shows nothing. `node` must outlive
    // the model or be replaced first.
    void Show(const TConvertingNode* node);
    bool IsShown() const { return node_ != nullptr; }

    // The task layer's events for the unfinished tasks; ids not listed (or not the node's) are
    // passed over, an id told twice makes one row.
    void TaskAdded(std::int64_t id);
    void TaskRemoved(std::int64_t id);
    void TaskChanged(std::int64_t id);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const std::vector<TColumn>& Columns() const { return columns_; }
    // The row of the task with a store id, -1 when none; the id of a row, 0 out of range.
    int RowOfId(std::int64_t id) const;
    std::int64_t IdAt(int row) const;

    // Re-reads the cells of rows first..last (the rows on screen).
    void RefreshRows(int first, int last);
    // A task was told changed since the last refresh, or a listed task converts, waits for a
    // slot or is paused: the timer has work.
    bool NeedsRefresh() const;

private:
    const TAVTask* TaskOfRow(int row) const;

    const TConvertingNode* node_ = nullptr;
    std::vector<TColumn> columns_;
    std::vector<std::int64_t> ids_;
    QHash<std::int64_t, int> rows_; // id -> row
    bool dirty_ = false;
};

} // namespace vc::gui
