/*
 * Presents the task tree's categories as a one-column Qt tree model, optionally with the
 * converting-tasks node as an extra first top-level row. Each index carries its node pointer, and
 * NodeAt, RowOf and IndexOf translate between nodes and indexes. Category edits go through this
 * model so that each change to the tree sits inside the matching begin/end notification for views.
 */
#include "gui/models/category_tree_model.h"

#include "gui/models/status_icons.h"
#include "gui/models/task_texts.h"
#include "store/persistent_manager.h"
#include "tasks/node_object.h"
#include "tasks/task_tree.h"

#include <memory>

namespace vc::gui {

TCategoryTreeModel::TCategoryTreeModel(TTaskTree& tree, bool with_task_list, QObject* parent)
    : QAbstractItemModel(parent), tree_(tree), with_task_list_(with_task_list) {}

int TCategoryTreeModel::TopLevelCount() const {
    // With the task list shown and two categories, this gives three top-level rows.
    return static_cast<int>(tree_.Categories().size()) + (with_task_list_ ? 1 : 0);
}

TNodeObject* TCategoryTreeModel::TopLevelAt(int row) const {
    if (with_task_list_) {
        // When with_task_list_ is set, row 0 is the converting node and the categories shift down
        // one, so row 1 maps to category 0. Rows out of range yield null.
        if (row == 0)
            return &tree_.ConvertingNode();
        --row;
    }
    const auto& top = tree_.Categories();
    return row >= 0 && row < static_cast<int>(top.size()) ? top[row].get() : nullptr;
}

int TCategoryTreeModel::RowOf(const TNodeObject* node) const {
    if (!node)
        return -1;
    // A child is found by pointer among its parent's children. A node without a parent is searched
    // for among the top-level rows, which include the converting node.
    if (const TNodeObject* parent = node->Parent()) {
        const auto& children = parent->Children();
        for (int i = 0; i < static_cast<int>(children.size()); ++i)
            if (children[i].get() == node)
                return i;
        return -1;
    }
    for (int i = 0; i < TopLevelCount(); ++i)
        if (TopLevelAt(i) == node)
            return i;
    return -1;
}

QModelIndex TCategoryTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0)
        return {};
    // Past the last top-level row, TopLevelAt gives null and the index is empty.
    if (!parent.isValid()) {
        TNodeObject* node = TopLevelAt(row);
        return node ? createIndex(row, 0, node) : QModelIndex();
    }
    const TNodeObject* p = NodeAt(parent);
    if (!p || row >= static_cast<int>(p->Children().size()))
        return {};
    return createIndex(row, 0, p->Children()[row].get());
}

QModelIndex TCategoryTreeModel::parent(const QModelIndex& child) const {
    const TNodeObject* node = NodeAt(child);
    if (!node || !node->Parent())
        return {};
    TNodeObject* parent = node->Parent();
    // The index stores only the pointer, so the parent's row has to be looked up with RowOf.
    return createIndex(RowOf(parent), 0, parent);
}

int TCategoryTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return TopLevelCount();
    if (parent.column() != 0)
        return 0;
    const TNodeObject* node = NodeAt(parent);
    return node ? static_cast<int>(node->Children().size()) : 0;
}

int TCategoryTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant TCategoryTreeModel::data(const QModelIndex& index, int role) const {
    const TNodeObject* node = NodeAt(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // A category shows its display name, built from its id and its name. Any other node shows
        // its first caption passed through TaskText.
        if (auto* category = dynamic_cast<const TConvertedNode*>(node))
            return CategoryDisplayName(category->CategoryId(), category->Category());
        return TaskText(node->GetCaption(0));
    case Qt::DecorationRole: return TreeEntryIcon(node->GetImageIndex());
    case Qt::ToolTipRole:
        if (auto* category = dynamic_cast<const TConvertedNode*>(node))
            return category->Folder();
        return {};
    default: return {};
    }
}

TNodeObject* TCategoryTreeModel::NodeAt(const QModelIndex& index) const {
    // An index from another model yields null instead of having its internal pointer cast as a
    // node.
    return index.isValid() && index.model() == this ? static_cast<TNodeObject*>(index.internalPointer())
                                                    : nullptr;
}

QModelIndex TCategoryTreeModel::IndexOf(const TNodeObject* node) const {
    const int row = RowOf(node);
    // A node not found in the tree gives an empty index. The const_cast is needed only because
    // createIndex takes a non-const pointer.
    return row < 0 ? QModelIndex() : createIndex(row, 0, const_cast<TNodeObject*>(node));
}

QModelIndex TCategoryTreeModel::TaskListIndex() const {
    // index(0, 0) is the converting node only when with_task_list_ is set; otherwise there is no
    // such entry.
    return with_task_list_ ? index(0, 0) : QModelIndex();
}

QModelIndex TCategoryTreeModel::CategoryIndex(int category_id) const {
    return IndexOf(tree_.FindCategory(category_id));
}

TConvertedNode* TCategoryTreeModel::AddCategory(const QString& name, const QString& folder,
                                                TConvertedNode* parent) {
    if (!parent) {
        // A new top-level category: rare (the window adds below a category), so the whole tree
        // is read again around it.
        beginResetModel();
        TConvertedNode* node = nullptr;
        // If the tree throws, the reset is still ended before rethrowing, so views are not left
        // inside an open reset.
        try {
            node = tree_.AddCategory(name, folder, nullptr);
        } catch (...) {
            endResetModel();
            throw;
        }
        endResetModel();
        return node;
    }
    // The store gives the id first: a refusal leaves the tree as it was.
    const int id = tree_.Store().NewCategory(name, folder, parent->CategoryId());
    // The new category is appended after the parent's existing children, so three children give
    // row 3.
    const int row = static_cast<int>(parent->Children().size());
    beginInsertRows(IndexOf(parent), row, row);
    auto* node = static_cast<TConvertedNode*>(
        parent->AddChild(std::make_unique<TConvertedNode>(&tree_, id, name, folder)));
    endInsertRows();
    return node;
}

void TCategoryTreeModel::UpdateCategory(TConvertedNode* node, const QString& name, const QString& folder) {
    tree_.UpdateCategory(node, name, folder);
    // Only the one row is announced as changed; its position in the tree stays the same.
    const QModelIndex i = IndexOf(node);
    emit dataChanged(i, i);
}

void TCategoryTreeModel::DeleteCategory(TConvertedNode* node) {
    // The store first (it may refuse); the nodes go only once the rows are gone.
    node->DeleteChildrens();
    const QModelIndex i = IndexOf(node);
    // The row and parent index are taken from the node before it leaves the tree, because RowOf
    // could not find it afterwards.
    beginRemoveRows(i.parent(), i.row(), i.row());
    tree_.RemoveCategoryNode(node);
    endRemoveRows();
}

void TCategoryTreeModel::Reload() {
    // The whole tree is read again inside a reset, so views drop every index that points into the
    // old nodes.
    beginResetModel();
    tree_.LoadCategories();
    endResetModel();
}

} // namespace vc::gui
