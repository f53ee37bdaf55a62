#pragma once
// "移动到分类": where finished tasks go — a category of the tree — and whether their converted
// files move into that category's folder with them.
#include <QDialog>

class QCheckBox;
class QPushButton;
class QTreeView;

namespace vc {
class TTaskTree;
} // namespace vc

namespace vc::gui {

class TCategoryTreeModel;

class TFormMoveTasks : public QDialog {
    Q_OBJECT

public:
    // `category_id` is chosen at first (0: none).
    TFormMoveTasks(TTaskTree& tree, int category_id, QWidget* parent = nullptr);

    // The category chosen, 0 when none is.
    int CategoryId() const;
    bool MoveFiles() const;

private:
    void UpdateOk();

    TCategoryTreeModel* model_ = nullptr;
    QTreeView* tree_view_ = nullptr;
    QCheckBox* chkMoveFiles_ = nullptr;
    QPushButton* btnOk_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
};

} // namespace vc::gui
