/*
 * Builds the dialog that edits a logo-overlay filter: two integer boxes for the X and Y position
 * and a PNG file picker with picture preview, whose values Load copies in from a TLogoFilter and
 * Store copies back out. The add button is enabled only while the picker names an existing file,
 * and this is checked again on every file-name change.
 */
#include "gui/wizards/form_logo_filter.h"

#include "gui/wizards/file_edit.h"
#include "gui/wizards/filter_dialog_parts.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <climits>
#include <tuple>

namespace vc::gui {

TFormLogoFilter::TFormLogoFilter(QWidget* parent) : QDialog(parent) {
    QVBoxLayout* layout = SetUpFilterDialog(this, "FormLogoFilter", tr("LOGO水印滤镜"));
    auto* form = new QFormLayout;
    auto* position = new QHBoxLayout;
    // The range covers all of int, so negative positions can be entered and stored.
    edtX2 = NumberBox(this, "edtX2", INT_MIN, INT_MAX);
    edtY2 = NumberBox(this, "edtY2", INT_MIN, INT_MAX);
    position->addWidget(new QLabel(tr("X"), this));
    position->addWidget(edtX2);
    position->addWidget(new QLabel(tr("Y"), this));
    position->addWidget(edtY2);
    position->addStretch();
    form->addRow(position);
    edtLogo = new TFileEdit(TFileEdit::Mode::Open, this);
    edtLogo->SetRememberAs(QStringLiteral("Logo"));
    edtLogo->setObjectName("edtLogo");
    edtLogo->SetFilters({tr("PNG files (*.png)")});
    edtLogo->SetPicturePreview(true);
    edtLogo->setMinimumWidth(320);
    form->addRow(tr("LOGO路径"), edtLogo);
    layout->addLayout(form);

    // The buttons must exist before the connect and the call below, because UpdateEnabling
    // dereferences btnOk.
    std::tie(btnOk, btnCancel) = AddFilterDialogButtons(this, layout, tr("添加"), tr("放弃"), true);
    connect(edtLogo, &TFileEdit::FileNameChanged, this, &TFormLogoFilter::UpdateEnabling);
    // Sets the first state from whatever name the picker holds now, so the button does not wait
    // for the first change.
    UpdateEnabling();
}

void TFormLogoFilter::UpdateEnabling() {
    // isFile is false for a folder, a missing path or an empty name, so only an existing file
    // enables adding; the file's content is not checked.
    btnOk->setEnabled(QFileInfo(edtLogo->FileName()).isFile());
}

void TFormLogoFilter::Load(const TLogoFilter& f) {
    edtX2->setValue(f.X());
    edtY2->setValue(f.Y());
    edtLogo->SetFileName(f.LogoFile());
}

void TFormLogoFilter::Store(TLogoFilter& f) const {
    f.SetX(edtX2->value());
    f.SetY(edtY2->value());
    f.SetLogoFile(edtLogo->FileName());
}

} // namespace vc::gui
