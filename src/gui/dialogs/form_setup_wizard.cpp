/*
 * Builds and runs the first-start setup dialog. The constructor seeds the output-folder box and
 * the two check boxes from the shared configuration and lays them out beside the program emblem.
 * The OK button runs ApplyChoices and then accept(), and accept() ends in done(). done() runs
 * however the dialog closes: it clears the first-run flag and saves the configuration. showEvent
 * centres the dialog once it is shown, and ExecuteOnFirstRun opens it modally only while the
 * first-run flag is set.
 */
#include "gui/dialogs/form_setup_wizard.h"
#include "gui/dialogs/folder_field.h"

#include "gui/widgets/app_emblem.h"
#include "model/settings/configuration.h"
#include "platform/message_boxes.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace vc::gui {

TFormSetupWizard::TFormSetupWizard(TAVConfiguration& config, QWidget* parent)
    : QDialog(parent), config_(config) {
    setWindowTitle(tr("设置向导"));

    auto* picture = new QLabel(this);
    picture->setPixmap(AppEmblemPixmap(96, devicePixelRatioF()));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    auto* welcome = new QLabel(tr("<h3>欢迎使用%1</h3><p>只需几步设置，即可开始转换您的视频和音频文件。"
                                  "这些设置以后可以在“设置”中更改。</p>")
                                   .arg(tr("视频转换器")),
                               this);
    welcome->setWordWrap(true);
    welcome->setMinimumWidth(300);

    chkShowAlert_ = new QCheckBox(tr("在转换完成后弹出提醒框。"), this);
    chkShowAlert_->setChecked(config_.ShowAlert());
    chkMultiCore_ = new QCheckBox(tr("使用多核CPU加速。"), this);
    // Any thread count other than 1 ticks the box: 0 or 4 show it on, and only 1 shows it off.
    chkMultiCore_->setChecked(config_.PerformanceOptions()->ThreadCount() != 1);
    // Where the conversions go, made when it is not there yet.
    edtOutputFolder_ = new QLineEdit(QDir::toNativeSeparators(config_.OutputFolder()), this);
    edtOutputFolder_->setObjectName("edtOutputFolder");
    auto* browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    browse->setToolTip(tr("选择文件夹"));
    connect(browse, &QToolButton::clicked, this,
            [this] { BrowseFolderInto(this, edtOutputFolder_, tr("选择文件夹"), QDir::homePath()); });
    auto* folder_row = new QHBoxLayout;
    folder_row->addWidget(edtOutputFolder_, 1);
    folder_row->addWidget(browse);

    btnOk_ = new QPushButton(tr("好的，确定"), this);
    btnOk_->setDefault(true);

    auto* texts = new QVBoxLayout;
    texts->addWidget(welcome);
    texts->addSpacing(8);
    texts->addWidget(new QLabel(tr("转换后的文件保存在:"), this));
    texts->addLayout(folder_row);
    texts->addSpacing(4);
    texts->addWidget(chkShowAlert_);
    texts->addWidget(chkMultiCore_);
    texts->addStretch();
    auto* body = new QHBoxLayout;
    body->addWidget(picture);
    body->addSpacing(12);
    body->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    // ApplyChoices must come before accept(), because accept() reaches done(), which saves; in the
    // other order the saved configuration would miss these choices.
    connect(btnOk_, &QPushButton::clicked, this, [this] {
        ApplyChoices();
        accept();
    });
}

void TFormSetupWizard::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Over the middle of the main window; over the middle of the screen while the window is
    // still on its way to maximised (its place is not known yet).
    QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
    // A hidden or maximised main window gives an empty rectangle here, so the dialog centres on
    // its screen instead.
    QRect area = over && over->isVisible() && !over->isMaximized() ? over->frameGeometry() : QRect();
    if (area.isEmpty() && screen())
        area = screen()->availableGeometry();
    if (!area.isEmpty())
        move(area.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
}

void TFormSetupWizard::ApplyChoices() {
    config_.SetShowAlert(chkShowAlert_->isChecked());
    const QString folder = QDir::fromNativeSeparators(edtOutputFolder_->text().trimmed());
    // Only a folder the user gave is taken (and made); an emptied box keeps the one there was.
    if (!folder.isEmpty() && QDir::cleanPath(folder) != QDir::cleanPath(config_.OutputFolder())) {
        config_.SetOutputFolder(QDir::cleanPath(folder));
        QDir().mkpath(folder); // a failure shows when a conversion writes there
    }
    TPerformanceOptions* performance = config_.PerformanceOptions();
    // An unticked box fixes the count at 1. A ticked box changes the count only when it was 1, so
    // a chosen count such as 4 stays 4.
    if (!chkMultiCore_->isChecked())
        performance->SetThreadCount(1);
    else if (performance->ThreadCount() == 1)
        performance->SetThreadCount(0); // back to all processors
}

void TFormSetupWizard::done(int result) {
    // Reached through OK, Esc or the close button alike, so the wizard does not come back at the
    // next start even when closed without OK. A failed save is reported, and the dialog still
    // closes.
    config_.SetFirstRun(false);
    try {
        config_.Save();
    } catch (const std::exception& e) {
        ShowErrorMessage(e.what());
    }
    QDialog::done(result);
}

// Returns true whenever the wizard was shown, whether the user pressed OK or closed it.
bool TFormSetupWizard::ExecuteOnFirstRun(QWidget* parent) {
    TAVConfiguration& config = AVConfiguration();
    if (!config.FirstRun())
        return false;
    TFormSetupWizard wizard(config, parent);
    wizard.exec();
    return true;
}

} // namespace vc::gui
