/*
 * A dialog for choosing the category that selected tasks move to, shown as an expanded tree from
 * TCategoryTreeModel, plus whether their converted files move too. OK is enabled only while the
 * current tree node is a category with a positive id. The caller reads CategoryId and MoveFiles
 * after exec.
 */
#include "gui/dialogs/form_move_tasks.h"

#include "gui/models/category_tree_model.h"
#include "tasks/node_object.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace vc::gui {

TFormMoveTasks::TFormMoveTasks(TTaskTree& tree, int category_id, QWidget* parent) : QDialog(parent) {
    setObjectName("FormMoveTasks");
    setWindowTitle(tr("移动到分类"));
    auto* label = new QLabel(tr("把选中的任务移动到:"), this);
    model_ = new TCategoryTreeModel(tree, false, this);
    tree_view_ = new QTreeView(this);
    tree_view_->setObjectName("tvCategories");
    tree_view_->setModel(model_);
    tree_view_->setHeaderHidden(true);
    tree_view_->expandAll();
    tree_view_->setMinimumSize(320, 240);
    chkMoveFiles_ = new QCheckBox(tr("同时把转换后的文件移到分类的文件夹"), this);
    chkMoveFiles_->setObjectName("chkMoveFiles");
    btnOk_ = new QPushButton(tr("确定"), this);
    btnOk_->setDefault(true);
    btnCancel_ = new QPushButton(tr("放弃"), this);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk_);
    buttons->addWidget(btnCancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(tree_view_, 1);
    layout->addWidget(chkMoveFiles_);
    layout->addLayout(buttons);

    // Preselects the given category. 0 or less leaves no current node, so OK starts disabled.
    if (category_id > 0)
        tree_view_->setCurrentIndex(model_->CategoryIndex(category_id));
    // Connected after the preselection, which is why UpdateOk is also called explicitly below.
    connect(tree_view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TFormMoveTasks::UpdateOk);
    connect(btnOk_, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    UpdateOk();
}

int TFormMoveTasks::CategoryId() const {
    // A node that is not a TConvertedNode, or no current node, yields 0.
    const auto* category = dynamic_cast<const TConvertedNode*>(model_->NodeAt(tree_view_->currentIndex()));
    return category ? category->CategoryId() : 0;
}

bool TFormMoveTasks::MoveFiles() const {
    return chkMoveFiles_->isChecked();
}

void TFormMoveTasks::UpdateOk() {
    btnOk_->setEnabled(CategoryId() > 0);
}

} // namespace vc::gui
