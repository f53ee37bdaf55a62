/*
 * A combo box that uses its single item 0 only as a text display and replaces its own drop-down
 * with a Qt::Popup frame holding a QTreeWidget. showPopup rebuilds the tree from the store by
 * recursing down from the top-level parent, selects the picked category or else the root, and
 * places the frame. A click, or Enter caught by the event filter, goes to Accept, which copies the
 * item's id and folder roles into the fields, shows the item's text and emits CategoryChanged. The
 * frame and tree are created on the first drop-down and then reused.
 */
#include "gui/widgets/virtual_tree_edit.h"

#include "gui/models/task_texts.h"
#include "store/persistent_manager.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vc::gui {

namespace {
// Each tree item carries its category id and folder path in these roles, so Accept reads them back
// without asking the store again.
constexpr int kIdRole = Qt::UserRole;
constexpr int kFolderRole = Qt::UserRole + 1;
// A damaged store could name a category as its own ancestor; the tree stops there.
constexpr int kMaxDepth = 64;
} // namespace

TVirtualTreeEdit::TVirtualTreeEdit(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    // This empty entry is the only item the combo ever holds; ShowName rewrites its text in place
    // of a real list.
    addItem(QString());
}

TVirtualTreeEdit::~TVirtualTreeEdit() = default;

void TVirtualTreeEdit::ShowName(const QString& name) {
    setItemText(0, name);
    setCurrentIndex(0);
}

void TVirtualTreeEdit::SetCategoryId(int id) {
    category_id_ = id;
    if (!store_)
        return;
    // An id the store does not know still becomes category_id_, but the shown name and the path
    // stay as they were.
    if (const auto row = store_->LoadCategory(id)) {
        ShowName(CategoryDisplayName(row->ID, row->Category));
        category_path_ = row->Path;
    }
}

void TVirtualTreeEdit::SetUnpickedHint(const QString& hint) {
    unpicked_hint_ = hint;
    // In the field's normal colour: a greyed placeholder reads as a field that cannot be used.
    if (category_id_ == 0)
        ShowName(hint);
}

bool TVirtualTreeEdit::PopupVisible() const {
    return popup_ && popup_->isVisible();
}

void TVirtualTreeEdit::BuildTree() {
    // The frame is parented to this field, so Qt deletes it together with the field.
    if (!popup_) {
        popup_ = new QFrame(this, Qt::Popup);
        popup_->setFrameShape(QFrame::Box);
        auto* layout = new QVBoxLayout(popup_);
        layout->setContentsMargins(0, 0, 0, 0);
        tree_ = new QTreeWidget(popup_);
        tree_->setHeaderHidden(true);
        tree_->setColumnCount(1);
        tree_->setSelectionMode(QAbstractItemView::SingleSelection);
        tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // With this filter, eventFilter sees Return, Enter and Escape before the tree handles
        // them.
        tree_->installEventFilter(this);
        layout->addWidget(tree_);
        connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { Accept(item); });
    }
    // Without a store the tree stays empty after this clear, and showPopup then finds no item to
    // select.
    tree_->clear();
    if (store_)
        AddChildren(nullptr, TPersistentManager::kTopLevelParent, 0);
    tree_->expandAll();
}

// Builds depth-first: each row's children are loaded and attached before its next sibling is
// handled. Past kMaxDepth nested levels the branch is silently cut off.
void TVirtualTreeEdit::AddChildren(QTreeWidgetItem* parent_item, int parent_id, int depth) {
    if (depth > kMaxDepth)
        return;
    const QIcon icon = style()->standardIcon(QStyle::SP_DirIcon);
    for (const TStoredCategory& row : store_->LoadConvertedNodes(parent_id)) {
        // A row listed as its own child would otherwise recurse with the same id until the depth
        // limit, so it is skipped.
        if (row.ID == parent_id)
            continue;
        auto* item = parent_item ? new QTreeWidgetItem(parent_item) : new QTreeWidgetItem(tree_);
        item->setText(0, CategoryDisplayName(row.ID, row.Category));
        item->setIcon(0, icon);
        item->setData(0, kIdRole, row.ID);
        item->setData(0, kFolderRole, row.Path);
        AddChildren(item, row.ID, depth + 1);
    }
}

// Walks every item in pre-order and returns the first item with a matching id, or null when the id
// is not in the tree.
QTreeWidgetItem* TVirtualTreeEdit::FindItem(int id) const {
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if ((*it)->data(0, kIdRole).toInt() == id)
            return *it;
    return nullptr;
}

void TVirtualTreeEdit::showPopup() {
    BuildTree();
    // The picked category, or the root while nothing is picked (or the picked one is gone).
    QTreeWidgetItem* current = category_id_ > 0 ? FindItem(category_id_) : nullptr;
    if (!current)
        current = FindItem(TPersistentManager::kRootCategoryId);
    // When neither the picked category nor the root is in the tree, no item is made current.
    if (current) {
        tree_->setCurrentItem(current);
        tree_->scrollToItem(current);
    }

    // Below the field, or above it when the screen ends first.
    QPoint pos = mapToGlobal(QPoint(0, height()));
    const QScreen* screen = this->screen();
    // Example: the field's bottom is at y 900 and the available screen ends at 950; 900 + 120 >
    // 950, so the frame is placed 120 pixels above the field's top instead.
    if (screen && pos.y() + kPopupHeight > screen->availableGeometry().bottom())
        pos = mapToGlobal(QPoint(0, -kPopupHeight));
    popup_->setGeometry(pos.x(), pos.y(), width(), kPopupHeight);
    popup_->show();
    // Focus moves to the tree, so the arrow keys move through it and Return or Escape reach the
    // filter.
    tree_->setFocus(Qt::PopupFocusReason);
}

void TVirtualTreeEdit::hidePopup() {
    if (popup_)
        popup_->hide();
    QComboBox::hidePopup();
}

void TVirtualTreeEdit::Accept(QTreeWidgetItem* item) {
    if (!item)
        return;
    // No check against the previous id is made, so picking the same category again still emits
    // CategoryChanged.
    category_id_ = item->data(0, kIdRole).toInt();
    category_path_ = item->data(0, kFolderRole).toString();
    ShowName(item->text(0));
    hidePopup();
    emit CategoryChanged(category_id_);
}

bool TVirtualTreeEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tree_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Returning true consumes the key, so the tree does not handle it as well.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Accept(tree_->currentItem());
            return true;
        }
        if (key == Qt::Key_Escape) {
            hidePopup();
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

} // namespace vc::gui
