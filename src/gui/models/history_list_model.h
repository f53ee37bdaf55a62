#pragma once
// A history category in the task list: its finished tasks, one row each, keyed by task ID and
// holding only what the columns show (no task object, no request XML, no log). The rows are read
// a page at a time in the order of the sorted column (newest first unless the user sorts by
// another column; the store sorts), the next page when the view scrolls near the end
// (canFetchMore / fetchMore), each page inserted at once. Main thread only.
#include "tasks/history_rows.h"

#include <QAbstractTableModel>
#include <QHash>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace vc {
class TPersistentManager;
}

namespace vc::gui {

class THistoryListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // Rows read from the store at a time.
    static constexpr int kPageRows = 500;
    // The column the history is sorted by until the user picks another: the date.
    static constexpr int kDateColumn = 6;

    explicit THistoryListModel(QObject* parent = nullptr);
    ~THistoryListModel() override;

    // Shows a category: the rows go and its first page comes, in the current order.
    void ShowCategory(TPersistentManager& store, int category_id);
    // No category: no rows.
    void Clear();
    // The category shown; 0 when none.
    int CategoryId() const { return category_id_; }

    // A task was filed in the shown category (it finished): its row is read and put in its place
    // in the order, or left for a later page when it falls after the rows read so far.
    void TaskFiled(std::int64_t id);
    // A task left the shown category (deleted): its row goes.
    void TaskRemoved(std::int64_t id);

    std::int64_t IdAt(int row) const;
    int RowOfId(std::int64_t id) const;
    const TListedTask* RowAt(int row) const;

    int SortColumn() const { return sort_column_; }
    Qt::SortOrder SortOrder() const { return sort_order_; }
    // Columns the store has an order for (the output's size on disk has none).
    static bool IsSortable(int column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Rows can be dragged onto a category of the tree: the drag carries their ids.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // Reads the category again from its first page in this order; a column without an order, or
    // the order shown already, changes nothing.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    void Restart();
    void IndexRows(int first);

    TPersistentManager* store_ = nullptr;
    int category_id_ = 0;
    int sort_column_ = kDateColumn;
    Qt::SortOrder sort_order_ = Qt::DescendingOrder;
    std::unique_ptr<THistoryPager> pager_;
    // A deque: a long history grows a page at a time without moving the rows read before (one
    // move of every row at each doubling stalls the list at tens of thousands of rows).
    std::deque<TListedTask> rows_;
    QHash<std::int64_t, int> row_of_id_;
    THistoryTexts texts_;
    bool changing_ = false; // a reset, insert or removal is being announced: nothing is fetched
};

} // namespace vc::gui
