/*
 * The shared base of the conversion wizards. It builds a stacked dialog with a settings page and a
 * filter page, plus back, next, finish and cancel buttons. It wires the profile chooser to the
 * target-information panel and the category picker to the subclass's PickerChanged, and it tracks
 * whether the user chose a target folder of their own. A subclass builds its page and then calls
 * OpenCommon, which seeds the category folder and hint, opens the chooser and starts a 300 ms
 * timer that re-checks CanFinish. Finish builds fresh options and replaces options_ only when
 * every step succeeds; done stores the chooser positions and stops the timer.
 */
#include "gui/wizards/conversion_wizard.h"

#include "engine/options/convert_options.h"
#include "gui/models/task_texts.h"
#include "gui/widgets/desktop_alert.h"
#include "gui/widgets/virtual_tree_edit.h"
#include "gui/wizards/file_edit.h"
#include "gui/wizards/filter_page.h"
#include "gui/wizards/frame_video_info.h"
#include "gui/wizards/profile_chooser.h"
#include "model/profiles/image_sequence.h"
#include "model/profiles/profile.h"
#include "model/settings/configuration.h"
#include "model/settings/thread_counts.h"
#include "platform/message_boxes.h"
#include "store/persistent_manager.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <limits>

namespace vc::gui {

// The configured performance thread count, mapped through ConversionThreadCount.
int ConfiguredThreadCount() {
    return ConversionThreadCount(AVConfiguration().PerformanceOptions()->ThreadCount());
}

TConversionWizard::TConversionWizard(const TWizardContext& context, const QString& settings_group, bool batch,
                                     QWidget* parent)
    : QDialog(parent), context_(context), options_(std::make_unique<TAVConvertOptions>()),
      max_recording_time_(std::numeric_limits<qint64>::max()) {
    // options_ holds a default set from the start, so ConvertOptions can be read before any
    // finish.
    options_->VideoOptions()->SetTopFieldFirst(0);
    auto* layout = new QVBoxLayout(this);
    pages = new QStackedWidget(this);
    pages->setObjectName("pages");
    pageSettings = new QWidget(pages);
    pageSettings->setObjectName("pageSettings");
    pages->addWidget(pageSettings);
    FilterPage =
        new TFilterPage(batch ? TFilterPage::Variant::Batch : TFilterPage::Variant::NewConversion, pages);
    pages->addWidget(FilterPage);
    layout->addWidget(pages, 1);

    lblTitle = new QLabel(pageSettings);
    lblTitle->setObjectName("lblTitle");
    QFont title_font = lblTitle->font();
    title_font.setBold(true);
    title_font.setPointSizeF(title_font.pointSizeF() * 1.2);
    lblTitle->setFont(title_font);
    lblTitle->setWordWrap(true);

    Chooser = new TProfileChooser(*context_.catalogue, settings_group, pageSettings);
    FCategoryEdit = new TVirtualTreeEdit(pageSettings);
    FCategoryEdit->setObjectName("FCategoryEdit");
    FCategoryEdit->SetStore(context_.store);
    // Batch mode picks a folder, the other mode a file to save. Each mode remembers its last path
    // under its own key.
    edtSavePath = new TFileEdit(batch ? TFileEdit::Mode::Folder : TFileEdit::Mode::Save, pageSettings);
    edtSavePath->setObjectName("edtSavePath");
    edtSavePath->SetRememberAs(batch ? QStringLiteral("TargetFolder") : QStringLiteral("Target"));
    FrameVideoInfoDst = new TFrameVideoInfo(pageSettings);
    FrameVideoInfoDst->setObjectName("FrameVideoInfoDst");
    FrameVideoInfoDst->SetCaptions(
        tr("视频信息"), {tr("视频编码器"), tr("帧率"), tr("画面尺寸"), tr("视频码率(kbps)")}, tr("音频信息"),
        {tr("音频编码器"), tr("声道"), tr("采样率"), tr("音频码率(kbps)")});

    auto* buttons = new QHBoxLayout;
    btnBack = new QPushButton(batch ? tr("返回(&B)") : tr("返回"), this);
    btnBack->setObjectName("btnBack");
    btnNext = new QPushButton(tr("滤镜设置"), this);
    btnNext->setObjectName("btnNext");
    btnFinish = new QPushButton(batch ? tr("开始(&S)") : tr("开始(&S) "), this);
    btnFinish->setObjectName("btnFinish");
    // As the default button, Finish is triggered by Enter; Finish re-checks CanFinish itself, so a
    // disabled state is still respected.
    btnFinish->setDefault(true);
    btnCancel = new QPushButton(batch ? tr("取消") : tr("取消(&C)"), this);
    btnCancel->setObjectName("btnCancel");
    buttons->addStretch();
    for (QPushButton* b : {btnBack, btnNext, btnFinish, btnCancel})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(btnBack, &QPushButton::clicked, this, &TConversionWizard::GoToSettingsPage);
    connect(btnNext, &QPushButton::clicked, this, &TConversionWizard::GoToFilterPage);
    connect(btnFinish, &QPushButton::clicked, this, &TConversionWizard::Finish);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The wizard starts on the settings page, with Back hidden and Next shown.
    GoToSettingsPage();

    connect(Chooser, &TProfileChooser::ProfileChanged, this, &TConversionWizard::ProfileChanged);
    connect(FCategoryEdit, &TVirtualTreeEdit::CategoryChanged, this, [this] { PickerChanged(); });
    // Both paths are trimmed and cleaned before they are compared. Example: with the category
    // folder /videos, typing /videos/ cleans to the same path and clears chosen_folder_, while
    // /other is kept as the user's own folder.
    connect(edtSavePath, &TFileEdit::EditedByUser, this, [this] {
        const QString folder = QDir::cleanPath(TargetFolder().trimmed());
        const bool own =
            !folder.isEmpty() && folder != QDir::cleanPath(FCategoryEdit->CategoryPath().trimmed());
        chosen_folder_ = own ? folder : QString();
    });

    // The timer polls instead of reacting to every field change. OpenCommon starts it and done
    // stops it.
    enabling_timer_ = new QTimer(this);
    enabling_timer_->setInterval(300);
    connect(enabling_timer_, &QTimer::timeout, this, &TConversionWizard::UpdateEnabling);
}

TConversionWizard::~TConversionWizard() = default;

void TConversionWizard::OpenCommon() {
    // The configured output folder serves as the category path until a category is picked.
    FCategoryEdit->SetCategoryPath(AVConfiguration().OutputFolder());
    // Until a category is picked, a finished task is filed under the root category: the field
    // says so instead of standing empty.
    if (context_.store != nullptr)
        if (const auto root = context_.store->LoadCategory(TPersistentManager::kRootCategoryId))
            FCategoryEdit->SetUnpickedHint(CategoryDisplayName(root->ID, root->Category));
    options_->SetRecordingTime(max_recording_time_);
    Chooser->Open();
    // This immediate check sets the buttons correctly before the timer's first tick.
    UpdateEnabling();
    enabling_timer_->start();
}

TAVProfile* TConversionWizard::CurrentProfile() const {
    return Chooser->CurrentProfile();
}

void TConversionWizard::ProfileChanged(TAVProfile* profile) {
    FrameVideoInfoDst->ShowProfile(profile);
}

bool TConversionWizard::CanFinish() const {
    // The path is trimmed, so a save path of only spaces counts as empty.
    return SourcesValid() && !edtSavePath->FileName().trimmed().isEmpty() && CurrentProfile() != nullptr;
}

void TConversionWizard::UpdateEnabling() {
    const bool can = CanFinish();
    // Next is gated by the same check, so the filter page opens only when finishing would be
    // possible.
    btnNext->setEnabled(can);
    btnFinish->setEnabled(can);
}

bool TConversionWizard::OnFilterPage() const {
    return pages->currentWidget() == FilterPage;
}

void TConversionWizard::GoToFilterPage() {
    pages->setCurrentWidget(FilterPage);
    btnBack->setVisible(true);
    btnNext->setVisible(false);
}

void TConversionWizard::GoToSettingsPage() {
    pages->setCurrentWidget(pageSettings);
    btnBack->setVisible(false);
    btnNext->setVisible(true);
}

bool TConversionWizard::FolderIsWritable(const QString& folder) const {
    // Climbs to the nearest existing ancestor. Example: for /data/new/sub where only /data exists,
    // it goes /data/new/sub, then /data/new, then /data, and checks /data. The last condition
    // stops at a path that is its own parent.
    QFileInfo at(QDir::cleanPath(QDir(folder.trimmed()).absolutePath()));
    while (!at.exists() && !at.isRoot() && at.absoluteFilePath() != at.absolutePath())
        at = QFileInfo(at.absolutePath());
    if (at.isDir() && at.isWritable())
        return true;
    // The message shows the folder as typed (trimmed, with native separators), not the ancestor
    // that was checked.
    ShowErrorMessage(tr("无法写入文件夹:\n%1").arg(QDir::toNativeSeparators(folder.trimmed())).toStdString());
    return false;
}

void TConversionWizard::Finish() {
    if (!CanFinish())
        return;
    // Asked first, so a "no" leaves the options untouched for the next try.
    if (!ConfirmTargets())
        return;
    TAVProfile* profile = CurrentProfile();
    // Built from fresh options each time: what an earlier finish wrote must not linger.
    auto options = std::make_unique<TAVConvertOptions>();
    options->VideoOptions()->SetTopFieldFirst(0);
    options->SetRecordingTime(max_recording_time_);
    // The filters the user added are taken from whichever page the wizard finishes on.
    options->FilterOptions()->SetVideoFilters(FinishVideoFilters());
    options->SetInputFormat(QString());
    // The subclass decides the thread count for this run.
    options->SetThreadCount(FinishThreadCount());
    try {
        // If Apply or the image-sequence step throws, the error is shown and the method returns
        // before options_ is replaced. The wizard stays open with its earlier options.
        profile->Apply(options.get());
        // An image-sequence profile writes numbered pictures through the image muxer.
        PrepareImageSequenceOptions(*profile, options.get());
    } catch (const std::exception& e) {
        ShowErrorMessage(e.what());
        return;
    }
    // Reached only when every step above succeeded; only now is the earlier options object
    // released.
    options_ = std::move(options);
    accept();
}

QString TConversionWizard::FinishVideoFilters() const {
    return FilterPage->VideoFilters();
}

void TConversionWizard::done(int result) {
    // Runs for accept and reject alike, so the list positions are kept even when the wizard is
    // cancelled.
    Chooser->StorePositions();
    enabling_timer_->stop();
    // After the base call closes the dialog, the alerts are placed on a later event-loop pass.
    // qApp is the context object, so that call does not depend on the dialog.
    QDialog::done(result);
    // The alerts may go back down once the wizard is gone.
    QTimer::singleShot(0, qApp, [] { TAVDesktopAlert::PlaceOpenAlerts(); });
}

void TConversionWizard::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // After the layout has put the buttons where they show.
    QTimer::singleShot(0, this, [] { TAVDesktopAlert::PlaceOpenAlerts(); });
}

} // namespace vc::gui
