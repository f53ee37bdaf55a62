/*
 * Lists one history category's finished tasks from the store, a page at a time, in the order
 * chosen from the header. Restart rebuilds from the first page whenever the category or the sort
 * changes, and fetchMore appends later pages as views ask for them. TaskFiled and TaskRemoved keep
 * rows_ and the id-to-row map row_of_id_ in step as single tasks come and go. The changing_ flag
 * is held by Changing during each announced change, so views cannot fetch a page in the middle of
 * one.
 */
#include "gui/models/history_list_model.h"

#include "gui/models/status_icons.h"
#include "gui/models/task_ids_mime.h"
#include "gui/models/task_texts.h"
#include "model/settings/conversion_settings.h"
#include "store/persistent_manager.h"
#include "tasks/node_object.h"

#include <QApplication>
#include <QStyle>
#include <algorithm>

namespace vc::gui {

namespace {

// Marks a change in flight for its scope.
struct Changing {
    // The flag is set for the object's lifetime and cleared on destruction, so it is also cleared
    // when the scope is left by an exception.
    explicit Changing(bool& flag) : flag_(flag) { flag_ = true; }
    ~Changing() { flag_ = false; }
    Changing(const Changing&) = delete;
    Changing& operator=(const Changing&) = delete;
    bool& flag_;
};

} // namespace

THistoryListModel::THistoryListModel(QObject* parent) : QAbstractTableModel(parent) {}

THistoryListModel::~THistoryListModel() = default;

bool THistoryListModel::IsSortable(int column) {
    return HistoryOrderOf(column).has_value();
}

void THistoryListModel::ShowCategory(TPersistentManager& store, int category_id) {
    store_ = &store;
    category_id_ = category_id;
    Restart();
}

void THistoryListModel::Clear() {
    // Without a store or pager, canFetchMore is false and TaskFiled returns at once, so the list
    // stays empty until ShowCategory.
    beginResetModel();
    store_ = nullptr;
    category_id_ = 0;
    pager_.reset();
    rows_.clear();
    rows_.shrink_to_fit();
    row_of_id_.clear();
    endResetModel();
}

void THistoryListModel::Restart() {
    // Views (and the model checker) read the model while a change is announced; a page fetched
    // from there would be inserted inside the change.
    const Changing changing(changing_);
    beginResetModel();
    rows_.clear();
    rows_.shrink_to_fit();
    row_of_id_.clear();
    // Dates in the time zone of now; sizes on disk as they are when a cell is painted.
    texts_ = THistoryTexts();
    pager_.reset();
    // Without a store, or with a category id of zero or below, the model is left empty and has
    // nothing to fetch.
    if (store_ && category_id_ > 0) {
        pager_ = std::make_unique<THistoryPager>(*store_, category_id_, *HistoryOrderOf(sort_column_),
                                                 sort_order_ == Qt::DescendingOrder);
        try {
            std::vector<TListedTask> page = pager_->Next(kPageRows);
            rows_.assign(std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
        } catch (...) {
            pager_.reset();
            endResetModel();
            throw;
        }
        IndexRows(0);
    }
    endResetModel();
}

void THistoryListModel::IndexRows(int first) {
    // Maps each id to its row from row first onward. fetchMore passes the first appended row, so
    // entries for earlier rows are kept.
    for (int row = first; row < static_cast<int>(rows_.size()); ++row)
        row_of_id_.insert(rows_[row].ID, row);
}

Qt::ItemFlags THistoryListModel::flags(const QModelIndex& index) const {
    const Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Only real rows can be dragged, carrying their task ids in the mime data.
    return index.isValid() ? flags | Qt::ItemIsDragEnabled : flags;
}

QStringList THistoryListModel::mimeTypes() const {
    return {kTaskIdsMimeType};
}

QMimeData* THistoryListModel::mimeData(const QModelIndexList& indexes) const {
    std::vector<std::int64_t> ids;
    // One row selected across five columns gives five indexes but a single id. Rows out of range
    // give id 0 and are skipped.
    for (const QModelIndex& index : indexes)
        if (const std::int64_t id = IdAt(index.row());
            id > 0 && std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    // With no ids there is no mime data, so nothing is dragged.
    return ids.empty() ? nullptr : TaskIdsMimeData(ids);
}

bool THistoryListModel::canFetchMore(const QModelIndex& parent) const {
    // Only the root can have more rows. There are none during an announced change, without a
    // pager, or once the pager is at its end.
    return !parent.isValid() && !changing_ && pager_ && !pager_->AtEnd();
}

void THistoryListModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent))
        return;
    std::vector<TListedTask> page = pager_->Next(kPageRows);
    // Rows filed meanwhile (TaskFiled) may have been read already.
    std::erase_if(page, [this](const TListedTask& row) { return row_of_id_.contains(row.ID); });
    // When every row of the page was already listed, nothing is inserted. The pager has still
    // moved on, so the next fetch reads the following page.
    if (page.empty())
        return;
    const int first = static_cast<int>(rows_.size());
    const Changing changing(changing_);
    // With 200 rows listed and 50 new ones, rows 200 to 249 are announced.
    beginInsertRows({}, first, first + static_cast<int>(page.size()) - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
    IndexRows(first);
    endInsertRows();
}

void THistoryListModel::sort(int column, Qt::SortOrder order) {
    // A column with no order, or a repeat of the current order, leaves the rows as they are
    // without reading the store again.
    if (!IsSortable(column) || (column == sort_column_ && order == sort_order_))
        return;
    sort_column_ = column;
    sort_order_ = order;
    Restart();
}

void THistoryListModel::TaskFiled(std::int64_t id) {
    if (!store_ || !pager_ || row_of_id_.contains(id))
        return;
    std::optional<TListedTask> listed = store_->LoadListedTask(id);
    if (!listed)
        return;
    const THistoryOrder order = *HistoryOrderOf(sort_column_);
    const bool descending = sort_order_ == Qt::DescendingOrder;
    // lower_bound finds the first row that does not come before the new task. This relies on rows_
    // being in the current sort order.
    const auto at = std::lower_bound(rows_.begin(), rows_.end(), *listed,
                                     [&](const TListedTask& a, const TListedTask& b) {
                                         return HistoryRowBefore(a, b, order, descending);
                                     });
    if (at == rows_.end() && !pager_->AtEnd())
        return; // after every row read so far: a later page brings it
    const int row = static_cast<int>(at - rows_.begin());
    const Changing changing(changing_);
    beginInsertRows({}, row, row);
    rows_.insert(rows_.begin() + row, std::move(*listed));
    // Every map entry at or after the insertion point moves down one; inserting at row 3 turns the
    // entry for row 3 into 4.
    for (auto it = row_of_id_.begin(); it != row_of_id_.end(); ++it)
        if (it.value() >= row)
            ++it.value();
    row_of_id_.insert(id, row);
    endInsertRows();
}

void THistoryListModel::TaskRemoved(std::int64_t id) {
    const int row = RowOfId(id);
    // An id that is not listed, such as one on a page not yet read, is ignored.
    if (row < 0)
        return;
    const Changing changing(changing_);
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    row_of_id_.remove(id);
    // Rows after the removed one move up by one in the map.
    for (auto it = row_of_id_.begin(); it != row_of_id_.end(); ++it)
        if (it.value() > row)
            --it.value();
    endRemoveRows();
}

std::int64_t THistoryListModel::IdAt(int row) const {
    const TListedTask* listed = RowAt(row);
    // Gives 0 for a row out of range, which mimeData skips.
    return listed ? listed->ID : 0;
}

int THistoryListModel::RowOfId(std::int64_t id) const {
    // Gives -1 when the id is not among the rows read so far.
    return row_of_id_.value(id, -1);
}

const TListedTask* THistoryListModel::RowAt(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size()) ? &rows_[row] : nullptr;
}

int THistoryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int THistoryListModel::columnCount(const QModelIndex& parent) const {
    // Asked for every index a view makes (a layout makes one per row): counted once.
    static const int columns = static_cast<int>(TConvertedNode::Columns().size());
    return parent.isValid() ? 0 : columns;
}

QVariant THistoryListModel::data(const QModelIndex& index, int role) const {
    // Rejects invalid indexes and child indexes before rows_ is indexed by row.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TListedTask& row = rows_[index.row()];
    switch (role) {
    case Qt::DisplayRole: return texts_.Caption(row, index.column());
    case Qt::DecorationRole:
        // Only the first column shows a picture: every history row is finished, and one whose run
        // warned (its source ended early) says so.
        if (index.column() != 0)
            return {};
        if (!row.Warning.isEmpty())
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        return TaskStatusIcon(TConversionSettings::stFinished);
    case Qt::ToolTipRole:
        // The tooltip appears only on rows whose run left a warning, and shows that warning.
        return row.Warning.isEmpty() ? QVariant() : QVariant(tr("完成，但有警告：%1").arg(row.Warning));
    default: return {};
    }
}

QVariant THistoryListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    static const std::vector<TColumn> columns = TConvertedNode::Columns();
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(columns.size()))
        return {};
    // Captions go through TaskText, the same as the task list's headers.
    if (role == Qt::DisplayRole)
        return TaskText(columns[section].Caption);
    return {};
}

} // namespace vc::gui
