/*
 * Category tree that accepts only drags carrying task ids. Enter accepts any such drag; move and
 * drop accept only over a row that category_of_ maps to a positive category. A drop emits
 * TasksDropped once the drop has returned.
 */
#include "gui/main/frame_explorer.h"

#include "gui/models/task_ids_mime.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMetaObject>
#include <QMimeData>

namespace vc::gui {

TFrameExplorer::TFrameExplorer(QWidget* parent) : QTreeView(parent) {
    setObjectName("tvExplorer");
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setUniformRowHeights(true);
    setExpandsOnDoubleClick(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DropOnly);
}

int TFrameExplorer::DropCategory(const QDropEvent* event) const {
    // Until SetCategoryOf is called, every position yields 0, so no drop is accepted.
    if (!category_of_ || TaskIdsOf(event->mimeData()).empty())
        return 0;
    return category_of_(indexAt(event->position().toPoint()));
}

void TFrameExplorer::dragEnterEvent(QDragEnterEvent* event) {
    // The category is not checked here, so the drag keeps being tracked across the tree; each
    // position is judged in dragMoveEvent.
    if (TaskIdsOf(event->mimeData()).empty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void TFrameExplorer::dragMoveEvent(QDragMoveEvent* event) {
    // A result of 0 or less means the task list entry or a spot with no category, so the cursor
    // shows no drop.
    if (DropCategory(event) <= 0) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void TFrameExplorer::dropEvent(QDropEvent* event) {
    const int category = DropCategory(event);
    if (category <= 0) {
        event->ignore();
        return;
    }
    // The ids are copied into the queued lambda because the mime data belongs to the drag and does
    // not outlive it.
    const std::vector<std::int64_t> ids = TaskIdsOf(event->mimeData());
    // The rows stay in the list's model until the move is done: the drag only copies ids.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // After the drop returns: the window asks with a modal dialog.
    QMetaObject::invokeMethod(
        this, [this, ids, category] { emit TasksDropped(ids, category); }, Qt::QueuedConnection);
}

} // namespace vc::gui
