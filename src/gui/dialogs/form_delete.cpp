/*
 * A confirmation dialog for deleting tasks. It has a box for source files and a box for converted
 * files, each with a greyed list of the files it would remove. DeleteTasks collects those files
 * from the tasks, Ask runs the dialog with them, and Apply acts on the choice only after "是".
 * Apply stops running or paused tasks rather than deleting them, and deletes every other task with
 * the chosen files.
 */
#include "gui/dialogs/form_delete.h"

#include "platform/message_boxes.h"
#include "tasks/av_task.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace vc::gui {

TFormDelete::TFormDelete(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("是否删除？"));

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    auto* text = new QLabel(tr("删除所选？"), this);
    chkSource_ = new QCheckBox(tr("删除原始文件"), this);
    // The boxes start as the Choice defaults: source off, target on.
    chkSource_->setChecked(false);
    chkTarget_ = new QCheckBox(tr("删除已经转换的文件"), this);
    chkTarget_->setChecked(true);
    btnYes_ = new QPushButton(tr("是"), this);
    btnNo_ = new QPushButton(tr("否"), this);
    // "否" is the default button, so pressing Enter does not delete.
    btnNo_->setDefault(true);

    // Under each box, the files it would delete (empty until SetFiles).
    lblSourceFiles_ = new QLabel(this);
    lblTargetFiles_ = new QLabel(this);
    for (QLabel* files : {lblSourceFiles_, lblTargetFiles_}) {
        files->setObjectName(files == lblSourceFiles_ ? "lblSourceFiles" : "lblTargetFiles");
        // The left margin indents each list under its check box.
        files->setContentsMargins(22, 0, 0, 0);
        // Plain text, so a file name containing markup is shown literally.
        files->setTextFormat(Qt::PlainText);
        files->setEnabled(false); // drawn greyed: a list, not a control
        files->hide();
    }

    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(text);
    texts->addSpacing(6);
    texts->addWidget(chkSource_);
    texts->addWidget(lblSourceFiles_);
    texts->addWidget(chkTarget_);
    texts->addWidget(lblTargetFiles_);
    top->addLayout(texts, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnYes_);
    buttons->addWidget(btnNo_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(btnYes_, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnNo_, &QPushButton::clicked, this, &QDialog::reject);
    // Wide enough for the whole title in the window frame, in either language.
    setMinimumWidth(std::max(360, fontMetrics().horizontalAdvance(windowTitle()) + 200));
}

void TFormDelete::SetFiles(const QStringList& sources, const QStringList& targets) {
    // At most five file names are shown. For 8 paths there are five names plus a line counting the
    // other 3. The tooltip holds all full paths, and an empty list hides the label.
    auto show = [this](QLabel* label, const QStringList& paths) {
        constexpr int kShown = 5;
        QStringList lines;
        for (const QString& path : paths.mid(0, kShown))
            lines << QFileInfo(path).fileName();
        if (paths.size() > kShown)
            lines << tr("…以及另外 %1 个文件").arg(paths.size() - kShown);
        label->setText(lines.join('\n'));
        label->setToolTip(paths.join('\n'));
        label->setVisible(!paths.isEmpty());
    };
    show(lblSourceFiles_, sources);
    show(lblTargetFiles_, targets);
    // Resizes the dialog to the labels just shown or hidden.
    adjustSize();
}

QString TFormDelete::SourceFilesText() const {
    // isVisibleTo works before the dialog is shown. It reports an empty string when SetFiles hid
    // the label for an empty list.
    return lblSourceFiles_->isVisibleTo(this) ? lblSourceFiles_->text() : QString();
}

QString TFormDelete::TargetFilesText() const {
    return lblTargetFiles_->isVisibleTo(this) ? lblTargetFiles_->text() : QString();
}

TFormDelete::Choice TFormDelete::Chosen() const {
    return {chkSource_->isChecked(), chkTarget_->isChecked()};
}

std::optional<TFormDelete::Choice> TFormDelete::Ask(QWidget* parent, const QStringList& sources,
                                                    const QStringList& targets) {
    TFormDelete form(parent);
    form.SetFiles(sources, targets);
    if (form.exec() != QDialog::Accepted)
        return std::nullopt;
    return form.Chosen();
}

bool TFormDelete::DeleteTasks(QWidget* parent, const std::vector<TAVTask*>& tasks) {
    // The files each box would delete: the sources, and the outputs that are there. A running or
    // paused task is only stopped, so none of its files is named.
    QStringList sources, targets;
    for (TAVTask* task : tasks) {
        const TAVTaskStatus status = task->Status();
        // These tasks are only stopped by Apply, so their files are not listed.
        if (status == TConversionSettings::stRunning || status == TConversionSettings::stPaused)
            continue;
        const TConversionSettings& s = task->Settings();
        // DVD sources are never listed. Only the first source file is listed, and only when it
        // exists as a regular file.
        if (s.SourceType() != TConversionSettings::stDvd && !s.SourceFiles().isEmpty() &&
            QFileInfo(s.SourceFiles().first()).isFile())
            sources << s.SourceFiles().first();
        if (task->TargetIsItsOwn() && QFileInfo(s.TargetFile().trimmed()).isFile())
            targets << s.TargetFile().trimmed(); // a file that was there before the task stays
    }
    const std::optional<Choice> choice = Ask(parent, sources, targets);
    if (!choice)
        return false;
    // Runs only after "是". Dismissing the dialog leaves every task as it was.
    Apply(tasks, *choice);
    return true;
}

void TFormDelete::Apply(const std::vector<TAVTask*>& tasks, const Choice& choice) {
    for (TAVTask* task : tasks) {
        // Status is read before acting, the same test DeleteTasks used to leave out these tasks'
        // files.
        const TAVTaskStatus status = task->Status();
        try {
            if (status == TConversionSettings::stRunning || status == TConversionSettings::stPaused)
                task->Stop();
            else
                task->Delete(choice.DeleteSource, choice.DeleteTarget);
        } catch (const std::exception& e) {
            // One task the store cannot delete does not keep the others.
            ShowErrorMessage(e.what());
        }
    }
}

} // namespace vc::gui
