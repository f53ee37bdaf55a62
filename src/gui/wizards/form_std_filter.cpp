/*
 * A dialog that edits one TVideoStdFilter: flips, negate, a rotation angle and a coloured box.
 * Load copies a filter's flags and values into the check boxes, spin boxes and colour box, and
 * Store writes them all back; the two are plain copies in opposite directions, so nothing reaches
 * a filter until Store is called. UpdateEnabling runs on every check box toggle: it ties the
 * degree box and the box panel to their check boxes and keeps OK disabled while no effect is
 * ticked.
 */
#include "gui/wizards/form_std_filter.h"

#include "gui/wizards/color_box.h"
#include "gui/wizards/filter_dialog_parts.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <climits>
#include <tuple>

namespace vc::gui {

TFormStdFilter::TFormStdFilter(QWidget* parent) : QDialog(parent) {
    QVBoxLayout* layout = SetUpFilterDialog(this, "FormStdFilter", tr("自定义标准滤镜"));

    chkVFlip = new QCheckBox(tr("Vertical Flip"), this);
    chkVFlip->setObjectName("chkVFlip");
    chkHFlip = new QCheckBox(tr("Horizontal Flip"), this);
    chkHFlip->setObjectName("chkHFlip");
    chkNegate = new QCheckBox(tr("Negate"), this);
    chkNegate->setObjectName("chkNegate");
    // Hidden but still loaded, stored and counted by UpdateEnabling, so a filter's negate flag
    // survives a Load and Store unchanged, and a loaded filter with only negate set leaves OK
    // enabled although no visible box is ticked.
    chkNegate->hide();
    layout->addWidget(chkVFlip);
    layout->addWidget(chkHFlip);
    layout->addWidget(chkNegate);

    auto* rotate_row = new QHBoxLayout;
    chkRotate = new QCheckBox(tr("Rotate"), this);
    chkRotate->setObjectName("chkRotate");
    edtDegree = NumberBox(this, "edtDegree", 0, 359, 45);
    rotate_row->addWidget(chkRotate);
    rotate_row->addWidget(edtDegree);
    rotate_row->addWidget(new QLabel(tr("Degrees"), this));
    rotate_row->addStretch();
    layout->addLayout(rotate_row);

    chkDrawBox = new QCheckBox(tr("Draw Box"), this);
    chkDrawBox->setObjectName("chkDrawBox");
    layout->addWidget(chkDrawBox);
    pnlBox = new QWidget(this);
    pnlBox->setObjectName("pnlBox");
    auto* box = new QGridLayout(pnlBox);
    box->setContentsMargins(20, 0, 0, 0);
    // The box position and size accept any int, negatives included; the dialog leaves their
    // meaning to the filter.
    edtX = NumberBox(pnlBox, "edtX", INT_MIN, INT_MAX, 0);
    edtY = NumberBox(pnlBox, "edtY", INT_MIN, INT_MAX, 0);
    edtWidth = NumberBox(pnlBox, "edtWidth", INT_MIN, INT_MAX, 0);
    edtHeight = NumberBox(pnlBox, "edtHeight", INT_MIN, INT_MAX, 0);
    cbColor = new TColorBox(pnlBox);
    cbColor->setObjectName("cbColor");
    box->addWidget(new QLabel(tr("X"), pnlBox), 0, 0);
    box->addWidget(edtX, 0, 1);
    box->addWidget(new QLabel(tr("Y"), pnlBox), 0, 2);
    box->addWidget(edtY, 0, 3);
    box->addWidget(new QLabel(tr("Width"), pnlBox), 1, 0);
    box->addWidget(edtWidth, 1, 1);
    box->addWidget(new QLabel(tr("Height"), pnlBox), 1, 2);
    box->addWidget(edtHeight, 1, 3);
    box->addWidget(new QLabel(tr("Color"), pnlBox), 2, 0);
    box->addWidget(cbColor, 2, 1, 1, 3);
    layout->addWidget(pnlBox);

    std::tie(btnOk, btnCancel) = AddFilterDialogButtons(this, layout, tr("确定"), tr("放弃"), true);

    // The initial UpdateEnabling call sets the start state (nothing ticked: OK, the degree box and
    // the box panel all disabled) before any toggle has happened.
    for (QCheckBox* check : {chkVFlip, chkHFlip, chkNegate, chkRotate, chkDrawBox})
        connect(check, &QCheckBox::toggled, this, &TFormStdFilter::UpdateEnabling);
    UpdateEnabling();
}

// Example: ticking only Rotate enables the degree box and OK while the box panel stays disabled;
// unticking it again disables OK.
void TFormStdFilter::UpdateEnabling() {
    edtDegree->setEnabled(chkRotate->isChecked());
    pnlBox->setEnabled(chkDrawBox->isChecked());
    btnOk->setEnabled(chkRotate->isChecked() || chkDrawBox->isChecked() || chkVFlip->isChecked() ||
                      chkHFlip->isChecked() || chkNegate->isChecked());
}

// setChecked emits toggled only when the state changes, and each toggle reaches UpdateEnabling, so
// the enabling follows the loaded flags.
void TFormStdFilter::Load(const TVideoStdFilter& f) {
    chkVFlip->setChecked(f.VerticalFilp());
    chkHFlip->setChecked(f.HorizontalFilip());
    chkNegate->setChecked(f.Negate());
    chkRotate->setChecked(f.Rotate());
    chkDrawBox->setChecked(f.DrawBox());
    edtDegree->setValue(f.Degree());
    edtX->setValue(f.BX());
    edtY->setValue(f.BY());
    edtWidth->setValue(f.BWidth());
    edtHeight->setValue(f.BHeight());
    cbColor->SelectColorName(f.BColor());
}

// Every value is written, including the degree and box fields of effects that are off, so they
// persist for the next Load.
void TFormStdFilter::Store(TVideoStdFilter& f) const {
    f.SetVerticalFilp(chkVFlip->isChecked());
    f.SetHorizontalFilip(chkHFlip->isChecked());
    f.SetNegate(chkNegate->isChecked());
    f.SetRotate(chkRotate->isChecked());
    f.SetDrawBox(chkDrawBox->isChecked());
    f.SetDegree(edtDegree->value());
    f.SetBX(edtX->value());
    f.SetBY(edtY->value());
    f.SetBWidth(edtWidth->value());
    f.SetBHeight(edtHeight->value());
    f.SetBColor(cbColor->ColorName());
}

} // namespace vc::gui
