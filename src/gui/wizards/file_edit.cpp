/*
 * A line edit and a "..." button side by side. The button runs Browse, which asks ChooseFiles with
 * the field's settings and current text, then either hands the picked name to a pick handler or
 * writes it into the field.
 */
#include "gui/wizards/file_edit.h"

#include "gui/wizards/file_chooser.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace vc::gui {

TFileEdit::TFileEdit(Mode mode, QWidget* parent) : QWidget(parent), mode_(mode) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    edit_ = new QLineEdit(this);
    browse_ = new QToolButton(this);
    browse_->setText(QStringLiteral("..."));
    browse_->setObjectName("btnBrowse");
    layout->addWidget(edit_, 1);
    layout->addWidget(browse_);
    // Focus given to the widget goes on to the line edit.
    setFocusProxy(edit_);
    connect(browse_, &QToolButton::clicked, this, &TFileEdit::Browse);
    connect(edit_, &QLineEdit::textChanged, this, &TFileEdit::FileNameChanged);
    // textEdited fires only for typing, so EditedByUser stays quiet when the program calls
    // SetFileName.
    connect(edit_, &QLineEdit::textEdited, this, &TFileEdit::EditedByUser);
}

QString TFileEdit::FileName() const {
    return edit_->text();
}

void TFileEdit::SetFileName(const QString& name) {
    edit_->setText(name);
}

void TFileEdit::SetReadOnly(bool on) {
    edit_->setReadOnly(on);
}

void TFileEdit::Browse() {
    TFileQuestion question;
    switch (mode_) {
    case Mode::Open: question.kind = TFileQuestion::Kind::OpenFile; break;
    case Mode::Save: question.kind = TFileQuestion::Kind::SaveFile; break;
    case Mode::Folder: question.kind = TFileQuestion::Kind::Folder; break;
    }
    question.parent = this;
    question.title = dialog_title_;
    question.filters = filters_;
    question.start = FileName();
    question.picture_preview = picture_preview_;
    question.remember_as = remember_as_;
    const QStringList chosen = ChooseFiles(question);
    if (chosen.isEmpty())
        return;
    // Only the first answer is used, written with the platform's separators.
    const QString picked = QDir::toNativeSeparators(chosen.first());
    if (pick_handler_) {
        pick_handler_(picked);
    } else {
        SetFileName(picked);
        // setText does not raise textEdited, so a name picked in the dialog is reported as a user
        // edit here.
        emit EditedByUser(picked);
    }
}

} // namespace vc::gui
