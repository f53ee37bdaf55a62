#pragma once
// The tree frame on the left: the task list entry and the history categories. History rows
// dragged from the list onto a category ask to move there (TasksDropped).
#include <QTreeView>
#include <cstdint>
#include <functional>
#include <vector>

namespace vc::gui {

class TFrameExplorer : public QTreeView {
    Q_OBJECT

public:
    explicit TFrameExplorer(QWidget* parent = nullptr);

    // The history category of a tree row, 0 for the task list entry or none; set by the window.
    void SetCategoryOf(std::function<int(const QModelIndex&)> category_of) {
        category_of_ = std::move(category_of);
    }

signals:
    // Finished tasks were dropped on category `category_id`; sent after the drop has returned.
    void TasksDropped(const std::vector<std::int64_t>& ids, int category_id);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The category under `pos` that takes the tasks of `event`'s drag, 0 when none.
    int DropCategory(const QDropEvent* event) const;

    std::function<int(const QModelIndex&)> category_of_;
};

} // namespace vc::gui
