/*
 * Keeps the unfinished-task table as a vector of store ids in row order plus a hash from id to
 * row, and reads every cell from the shown node by id when it is asked for. Show rebuilds both
 * from the node's task list, TaskAdded appends, and TaskRemoved erases and renumbers the rows
 * after the removed one, so the hash keeps matching the vector. TaskChanged only sets a dirty
 * mark. The list frame's timer asks NeedsRefresh and then calls RefreshRows for the visible rows,
 * which clears the mark and announces one dataChanged span covering every column.
 */
#include "gui/models/task_list_model.h"

#include "gui/models/status_icons.h"
#include "gui/models/task_texts.h"
#include "tasks/av_task.h"
#include "tasks/node_object.h"

#include <algorithm>

namespace vc::gui {

TTaskListModel::TTaskListModel(QObject* parent) : QAbstractTableModel(parent) {}

void TTaskListModel::Show(const TConvertingNode* node) {
    beginResetModel();
    node_ = node;
    columns_ = node ? TConvertingNode::Columns() : std::vector<TColumn>{};
    ids_.clear();
    rows_.clear();
    if (node) {
        for (const auto& task : node->Tasks()) {
            // Ids of zero or below and repeats are passed over, so each listed id has exactly one
            // row.
            if (task->ID() <= 0 || rows_.contains(task->ID()))
                continue;
            rows_.insert(task->ID(), static_cast<int>(ids_.size()));
            ids_.push_back(task->ID());
        }
    }
    dirty_ = false;
    endResetModel();
}

void TTaskListModel::TaskAdded(std::int64_t id) {
    // The id must belong to the shown node and not be listed yet; a new task always goes at the
    // bottom, e.g. with 3 rows it becomes row 3.
    if (!node_ || id <= 0 || rows_.contains(id) || !node_->FindTask(id))
        return;
    const int row = static_cast<int>(ids_.size());
    beginInsertRows({}, row, row);
    ids_.push_back(id);
    rows_.insert(id, row);
    endInsertRows();
}

void TTaskListModel::TaskRemoved(std::int64_t id) {
    const int row = RowOfId(id);
    if (row < 0)
        return;
    beginRemoveRows({}, row, row);
    ids_.erase(ids_.begin() + row);
    rows_.remove(id);
    // Every row after the removed one moves up by one, so their hash entries are rewritten:
    // removing row 1 of ids {7, 9, 4} leaves id 4 at row 1.
    for (int r = row; r < static_cast<int>(ids_.size()); ++r)
        rows_[ids_[r]] = r;
    endRemoveRows();
}

void TTaskListModel::TaskChanged(std::int64_t id) {
    // Only marks the model; the repaint waits for the timer's next RefreshRows.
    if (rows_.contains(id))
        dirty_ = true;
}

const TAVTask* TTaskListModel::TaskOfRow(int row) const {
    if (!node_ || row < 0 || row >= static_cast<int>(ids_.size()))
        return nullptr;
    return node_->FindTask(ids_[row]);
}

int TTaskListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(ids_.size());
}

int TTaskListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TTaskListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TAVTask* task = TaskOfRow(index.row());
    if (!task)
        return {}; // gone; its TaskRemoved is on its way
    switch (role) {
    case Qt::DisplayRole: return task->GetCaption(index.column());
    case Qt::DecorationRole:
        // Only the first column shows a picture: the task's status.
        return index.column() == 0 ? QVariant(TaskStatusIcon(task->GetImageIndex())) : QVariant();
    case Qt::ToolTipRole: return index.column() == 0 ? task->Settings().SourceFiles().value(0) : QVariant();
    default: return {};
    }
}

QVariant TTaskListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(columns_.size()))
        return {};
    if (role == Qt::DisplayRole)
        return TaskText(columns_[section].Caption);
    return {};
}

int TTaskListModel::RowOfId(std::int64_t id) const {
    return rows_.value(id, -1);
}

std::int64_t TTaskListModel::IdAt(int row) const {
    return row >= 0 && row < static_cast<int>(ids_.size()) ? ids_[row] : 0;
}

bool TTaskListModel::NeedsRefresh() const {
    if (dirty_)
        return true;
    if (!node_)
        return false;
    // Even with nothing marked dirty, a listed task that is running or waiting keeps the timer's
    // answer true.
    return std::any_of(node_->Tasks().begin(), node_->Tasks().end(), [](const auto& t) {
        const TAVTaskStatus status = t->Status();
        return status == TConversionSettings::stRunning || status == TConversionSettings::stWaiting;
    });
}

void TTaskListModel::RefreshRows(int first, int last) {
    dirty_ = false;
    // The range is clipped to the rows there are: first -2 and last 10 with 4 rows becomes 0..3;
    // an empty model or no columns announces nothing.
    first = std::max(first, 0);
    last = std::min(last, static_cast<int>(ids_.size()) - 1);
    if (first > last || columns_.empty())
        return;
    emit dataChanged(index(first, 0), index(last, static_cast<int>(columns_.size()) - 1),
                     {Qt::DisplayRole, Qt::DecorationRole});
}

} // namespace vc::gui
