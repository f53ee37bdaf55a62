/*
 * Implements the single-source conversion wizard. The source comes either from the file tab's
 * read-only picker, which probes a picked file before taking it, or from a tab added through
 * AddSourceTab such as the DVD tab; FileTabSelected and CurrentSourceTab decide which one each
 * query reads. Every source change runs SourceChanged: Preview, then NameTarget, then
 * DescribeSource, whose background probe feeds UpdateEstimate. LoadRequest prefills the form from
 * an earlier request and carries its trim and video filters, and GetConversionSettings builds the
 * request, where preview marks replace the carried trim.
 */
#include "gui/wizards/form_new_conversion.h"

#include "engine/options/convert_options.h"
#include "gui/preview/frame_preview.h"
#include "gui/preview/preview_trimming.h"
#include "gui/widgets/virtual_tree_edit.h"
#include "gui/wizards/dvd_source_tab.h"
#include "gui/wizards/file_edit.h"
#include "gui/wizards/frame_video_info.h"
#include "gui/wizards/media_file_filters.h"
#include "gui/wizards/profile_chooser.h"
#include "gui/wizards/source_probe.h"
#include "model/profiles/profile.h"
#include "model/profiles/size_estimate.h"
#include "model/settings/conversion_settings.h"
#include "platform/message_boxes.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace vc::gui {

// The suffix is dropped only when the last dot comes after the last separator. With ".mp4",
// "C:\a.b\clip.mkv" gives "C:\a.b\clip.mp4", while "C:\a.b\clip" becomes "C:\a.b\clip.mp4" instead
// of being cut at "a.b". An empty extension just strips the suffix.
QString ReplaceExtension(const QString& name, const QString& extension) {
    const int slash = static_cast<int>(std::max(name.lastIndexOf('/'), name.lastIndexOf('\\')));
    const int dot = static_cast<int>(name.lastIndexOf('.'));
    return (dot > slash ? name.left(dot) : name) + extension;
}

namespace {
// With no separator lastIndexOf gives -1 and mid(0) returns the whole path; a path that ends in a
// separator gives an empty name.
QString FileNamePart(const QString& path) {
    const int slash = static_cast<int>(std::max(path.lastIndexOf('/'), path.lastIndexOf('\\')));
    return path.mid(slash + 1);
}
} // namespace

TFormNewConversion::TFormNewConversion(const TWizardContext& context, QWidget* parent)
    : TConversionWizard(context, QStringLiteral("Conversion"), false, parent) {
    setObjectName("FormNewConversion");
    setWindowTitle(tr("新建转换"));
    lblTitle->setText(tr("第一步：选择输入文件；第二步：选择输出配置；第三步：点击“开始”"));

    tabSource = new QTabWidget(pageSettings);
    tabSource->setObjectName("tabSource");
    tabFile = new QWidget(tabSource);
    tabFile->setObjectName("tabFile");
    auto* file_row = new QHBoxLayout(tabFile);
    edtSource = new TFileEdit(TFileEdit::Mode::Open, tabFile);
    edtSource->setObjectName("edtSource");
    // Read-only, so a new name arrives only through the pick handler, which probes it first.
    edtSource->SetReadOnly(true);
    edtSource->SetFilters(MediaFileFilters());
    edtSource->SetDialogTitle(tr("Select Video/Audio File..."));
    edtSource->SetRememberAs(QStringLiteral("Media"));
    edtSource->SetPickHandler([this](const QString& name) { ChooseSourceFile(name); });
    file_row->addWidget(new QLabel(tr("输入文件:"), tabFile));
    file_row->addWidget(edtSource, 1);
    tabSource->addTab(tabFile, tr("文件"));
    // Registered through AddSourceTab so CurrentSourceTab can find it; the file tab is not in
    // source_tabs_, which is why FileTabSelected is tested before CurrentSourceTab everywhere.
    tabDvd = new TDvdSourceTab(tabSource);
    AddSourceTab(tabDvd);
    connect(tabDvd, &TDvdSourceTab::SourceChanged, this, &TFormNewConversion::SourceChanged);

    auto* form = new QFormLayout;
    form->addRow(tr("输出配置:"), Chooser);
    form->addRow(tr("输出分类:"), FCategoryEdit);
    form->addRow(tr("保存路径:"), edtSavePath);
    chkKeepFilters = new QCheckBox(tr("保留原来的滤镜"), pageSettings);
    chkKeepFilters->setObjectName("chkKeepFilters");
    // Stays hidden unless LoadRequest finds filters to carry.
    chkKeepFilters->setVisible(false);
    form->addRow(QString(), chkKeepFilters);

    auto* left = new QVBoxLayout;
    left->addWidget(lblTitle);
    left->addWidget(tabSource);
    left->addLayout(form);
    left->addWidget(FrameVideoInfoDst);
    left->addStretch();

    FramePreview = new TFramePreview(pageSettings);
    FramePreview->setObjectName("FramePreview");
    FramePreview->SetTitle(tr("视频预览"));
    FramePreview->setMinimumSize(320, 300);

    auto* columns = new QHBoxLayout(pageSettings);
    columns->addLayout(left, 3);
    columns->addWidget(FramePreview, 2);

    connect(edtSource, &TFileEdit::FileNameChanged, this, &TFormNewConversion::SourceChanged);
    // Switching tabs counts as a source change, because SourceName, SourcesValid and the target
    // all depend on the current tab.
    connect(tabSource, &QTabWidget::currentChanged, this, &TFormNewConversion::SourceChanged);

    // KeptLengthUs reads the preview marks, so the estimate is recomputed on each tick as well as
    // on source changes.
    connect(enabling_timer_, &QTimer::timeout, this, &TFormNewConversion::UpdateEstimate); // the marks move

    tabSource->setCurrentWidget(tabFile);
    OpenCommon();
    edtSource->setFocus();
    resize(900, 560);
}

TFormNewConversion::~TFormNewConversion() = default;

void TFormNewConversion::AddSourceTab(TWizardSourceTab* tab) {
    source_tabs_.push_back(tab);
    tabSource->addTab(tab->Widget(), tab->Title());
}

TWizardSourceTab* TFormNewConversion::CurrentSourceTab() const {
    for (TWizardSourceTab* tab : source_tabs_)
        if (tab->Widget() == tabSource->currentWidget())
            return tab;
    return nullptr;
}

bool TFormNewConversion::FileTabSelected() const {
    return tabSource->currentWidget() == tabFile;
}

void TFormNewConversion::LoadRequest(const TConversionSettings& request) {
    // A loaded request is always shown as a file source, and only its first source file is used.
    tabSource->setCurrentWidget(tabFile);
    const QStringList sources = request.SourceFiles();
    SetSource(sources.isEmpty() ? QString() : sources.first());
    // A category id of zero or below leaves the category edit as it is.
    if (request.CategoryId() > 0)
        FCategoryEdit->SetCategoryId(request.CategoryId());
    Chooser->SelectProfile(request.Profile());
    // The target last: choosing the source and the profile named one of their own.
    if (!request.TargetFile().trimmed().isEmpty())
        edtSavePath->SetFileName(request.TargetFile().trimmed());

    const TAVConvertOptions* options = request.ConvertOptions();
    // A negative start becomes 0. A recording time of 0 or below means the whole rest, stored as
    // max_recording_time_; a larger one is capped at it. With start 10 s and recording 90 s the
    // marks read 10 s and 100 s.
    carried_start_us_ = std::max<qint64>(0, options->StartTime());
    carried_recording_us_ = options->RecordingTime() > 0
                                ? std::min(options->RecordingTime(), max_recording_time_)
                                : max_recording_time_;
    // Mark texts are set only for a real trim; the end text stays empty when the recording runs to
    // the maximum.
    if (carried_start_us_ > 0 || carried_recording_us_ < max_recording_time_)
        FramePreview->SetInitialMarkTexts(
            TFramePreview::MarkText(carried_start_us_),
            carried_recording_us_ < max_recording_time_
                ? TFramePreview::MarkText(carried_start_us_ + carried_recording_us_)
                : QString());
    // The box is ticked and shown only when the request had video filters, with the filter chain
    // as its tooltip.
    carried_filters_ = options->FilterOptions()->VideoFilters().trimmed();
    chkKeepFilters->setChecked(!carried_filters_.isEmpty());
    chkKeepFilters->setVisible(!carried_filters_.isEmpty());
    chkKeepFilters->setToolTip(carried_filters_);
    UpdateEnabling();
}

QString TFormNewConversion::FinishVideoFilters() const {
    const QString added = TConversionWizard::FinishVideoFilters();
    if (carried_filters_.isEmpty() || !chkKeepFilters->isChecked())
        return added;
    // Carried filters come first: carried "a" and added "b" give "a,b".
    return added.isEmpty() ? carried_filters_ : carried_filters_ + "," + added;
}

void TFormNewConversion::SetSource(const QString& file_name) {
    edtSource->SetFileName(file_name);
}

bool TFormNewConversion::ChooseSourceFile(const QString& file_name) {
    QString reason;
    TSourceFacts facts;
    // Any result other than ProbeResult::Media rejects the file, and the field keeps its old name.
    if (ProbeMediaFile(file_name, this, 15000, &reason, &facts) != ProbeResult::Media) {
        // The file and the media library's own words: "moov atom not found" tells a cut-off
        // download from a file of another kind.
        ShowErrorMessage(QStringLiteral("Invalid Video/Audio File\n%1").arg(reason).toStdString());
        return false;
    }
    source_facts_ = facts; // taken before the name, so the change need not probe again
    edtSource->SetFileName(file_name);
    return true;
}

QString TFormNewConversion::SourceName() const {
    if (FileTabSelected())
        return edtSource->FileName();
    const TWizardSourceTab* tab = CurrentSourceTab();
    return tab ? tab->SourceName() : QString();
}

bool TFormNewConversion::SourcesValid() const {
    if (FileTabSelected())
        return !edtSource->FileName().isEmpty() && QFileInfo(edtSource->FileName()).isFile();
    const TWizardSourceTab* tab = CurrentSourceTab();
    return tab && tab->SourceValid();
}

void TFormNewConversion::SourceChanged() {
    Preview();
    NameTarget();
    DescribeSource();
}

void TFormNewConversion::DescribeSource() {
    // Only a valid file on the file tab is described; any other case clears the description.
    const QString file = FileTabSelected() && SourcesValid() ? edtSource->FileName() : QString();
    if (file.isEmpty()) {
        FrameVideoInfoDst->ShowSource(nullptr);
        UpdateEstimate();
        return;
    }
    // Facts already probed for this exact file are reused without probing again.
    if (source_facts_ && source_facts_->file == file) {
        FrameVideoInfoDst->ShowSource(&*source_facts_);
        UpdateEstimate();
        return;
    }
    source_facts_.reset();
    FrameVideoInfoDst->ShowSource(nullptr);
    UpdateEstimate();
    // The probe answers later; until then the description is empty and the estimate has no source
    // facts.
    ProbeSourceFacts(file, this, [this](const TSourceFacts& facts) {
        // A source changed meanwhile keeps its own description.
        if (!FileTabSelected() || edtSource->FileName() != facts.file)
            return;
        source_facts_ = facts;
        FrameVideoInfoDst->ShowSource(&*source_facts_);
        UpdateEstimate();
    });
}

int64_t TFormNewConversion::KeptLengthUs() const {
    // Facts count only when they belong to the file shown now on the file tab.
    const bool shown = source_facts_ && FileTabSelected() && source_facts_->file == edtSource->FileName();
    const int64_t duration = shown ? source_facts_->duration_us : 0;
    int64_t start = carried_start_us_;
    // A carried recording of 0 means no limit.
    int64_t recording = carried_recording_us_ > 0 ? carried_recording_us_ : max_recording_time_;
    // Marks replace the carried trim and go through ApplyPreviewTrimming on scratch options, so
    // the length matches what GetConversionSettings will store.
    if (FramePreview->StartMarkUs() != 0 || FramePreview->EndMarkUs() != 0) {
        TAVConvertOptions trimmed;
        trimmed.SetRecordingTime(max_recording_time_);
        ApplyPreviewTrimming(trimmed, FramePreview->StartMarkUs(), FramePreview->EndMarkUs(),
                             max_recording_time_);
        start = trimmed.StartTime();
        recording = trimmed.RecordingTime();
    }
    // An unknown duration gives 0 whatever the trim.
    if (duration <= 0)
        return 0; // the length is not known
    // Duration 60 s, start 10 s and no recording limit give 50 s; a start past the end gives 0
    // rather than a negative length.
    return std::max<int64_t>(0, std::min(recording, duration - start));
}

void TFormNewConversion::UpdateEstimate() {
    const bool shown = source_facts_ && FileTabSelected() && source_facts_->file == edtSource->FileName();
    // Without facts for the shown file the source bitrates are passed as 0.
    const TOutputRates rates = ProfileOutputRates(CurrentProfile(), shown ? source_facts_->video_kbps : 0,
                                                  shown ? source_facts_->audio_kbps : 0);
    FrameVideoInfoDst->ShowEstimate(EstimateOutputSize(rates, KeptLengthUs()));
}

void TFormNewConversion::Preview() {
    // Forgetting the previewed key makes the same source open again once it is valid again.
    if (!SourcesValid()) {
        previewed_.clear();
        FramePreview->StopVideo();
        return;
    }
    if (FileTabSelected()) {
        const QString file = edtSource->FileName();
        // The same file is not reopened, so a repeated change for it does not restart the preview.
        if (previewed_ == file)
            return;
        previewed_ = file;
        FramePreview->OpenVideoFile(file);
        return;
    }
    TWizardSourceTab* tab = CurrentSourceTab();
    const QString key = tab->PreviewKey();
    // An empty key never counts as already shown, so such a tab reopens its preview on every
    // change.
    if (!key.isEmpty() && previewed_ == key)
        return;
    previewed_ = key;
    if (!tab->OpenPreview(*FramePreview)) {
        // A failed open forgets the key so the next change tries again.
        previewed_.clear();
        FramePreview->StopVideo();
    }
}

void TFormNewConversion::NameTarget() {
    const TAVProfile* profile = CurrentProfile();
    const QString extension = profile ? profile->Extension() : QString();
    if (FileTabSelected()) {
        // Without a profile the extension is empty and the source's suffix is simply dropped.
        if (SourcesValid())
            edtSavePath->SetFileName(ReplaceExtension(edtSource->FileName(), extension));
    } else if (const TWizardSourceTab* tab = CurrentSourceTab()) {
        const QString name = tab->TargetName(extension);
        // An empty name from the tab leaves the field as it was.
        if (!name.isEmpty())
            edtSavePath->SetFileName(name);
    }
    Retarget();
}

void TFormNewConversion::Retarget() {
    // Only the file name is kept; Retarget always rebuilds the folder part.
    const QString name = FileNamePart(edtSavePath->FileName().trimmed());
    if (name.isEmpty())
        return; // no name yet: an empty field stays empty rather than becoming a bare folder
    // A folder the user chose stays; otherwise the output goes to the picked category's folder.
    QString folder = ChosenFolder().isEmpty() ? FCategoryEdit->CategoryPath() : ChosenFolder();
    // A separator is added when missing: "D:\Videos" and "clip.mp4" give "D:\Videos/clip.mp4".
    if (!folder.endsWith('/') && !folder.endsWith('\\'))
        folder += '/';
    edtSavePath->SetFileName(folder + name);
}

void TFormNewConversion::PickerChanged() {
    Retarget();
}

QString TFormNewConversion::TargetFolder() const {
    const QString target = edtSavePath->FileName().trimmed();
    const int slash = static_cast<int>(std::max(target.lastIndexOf('/'), target.lastIndexOf('\\')));
    // "D:/out/clip.mp4" gives "D:/out"; a bare name without a separator gives an empty folder.
    return slash < 0 ? QString() : target.left(slash);
}

void TFormNewConversion::ProfileChanged(TAVProfile* profile) {
    // The base runs first; the estimate is then redone for the new profile's rates.
    TConversionWizard::ProfileChanged(profile);
    UpdateEstimate();
    // Only a filled target gets the new extension; an empty field stays empty.
    if (profile != nullptr && !edtSavePath->FileName().trimmed().isEmpty())
        edtSavePath->SetFileName(ReplaceExtension(edtSavePath->FileName(), profile->Extension()));
}

void TFormNewConversion::done(int result) {
    // While any source tab is busy, closing is ignored for both OK and Cancel, without a message.
    for (const TWizardSourceTab* tab : source_tabs_)
        if (tab->Busy())
            return;
    // The preview stops before the dialog ends, and the key is forgotten so a later showing opens
    // it again.
    FramePreview->StopVideo();
    previewed_.clear();
    TConversionWizard::done(result);
}

int TFormNewConversion::FinishThreadCount() const {
    // A single conversion uses the configured count, not the batch calculation.
    return ConfiguredThreadCount();
}

bool TFormNewConversion::ConfirmTargets() {
    const QString target = edtSavePath->FileName().trimmed();
    // Writing over the source would destroy what is being read: refused, never offered.
    const QFileInfo target_info(target), source_info(SourceName());
    // Only the file tab is checked, since other tabs' source names need not be files; exists and
    // isFile keep two empty canonical paths from matching.
    if (FileTabSelected() && source_info.isFile() && target_info.exists() &&
        target_info.canonicalFilePath() == source_info.canonicalFilePath()) {
        ShowErrorMessage(
            tr("目标文件就是源文件，不能覆盖它:\n%1").arg(QDir::toNativeSeparators(target)).toStdString());
        return false;
    }
    // absolutePath resolves a relative target against the current folder before the write check.
    if (!FolderIsWritable(target_info.absolutePath()))
        return false;
    // A target that does not exist yet needs no question.
    if (!QFileInfo::exists(target))
        return true;
    return ConfirmWarning(
        tr("目标文件已经存在，是否替换？\n%1").arg(QDir::toNativeSeparators(target)).toStdString());
}

std::unique_ptr<TConversionSettings> TFormNewConversion::GetConversionSettings() const {
    auto settings = std::make_unique<TConversionSettings>();
    settings->SetSourceFiles({SourceName()});
    settings->SetSourceType(TConversionSettings::stFile);
    // The tab fills the settings after the defaults above, so whatever it sets wins over them.
    if (!FileTabSelected())
        if (const TWizardSourceTab* tab = CurrentSourceTab())
            tab->FillSettings(*settings);
    settings->SetTargetFile(edtSavePath->FileName());
    if (const TAVProfile* profile = CurrentProfile())
        settings->SetProfile(profile->Description());
    settings->SetCategoryId(FCategoryEdit->CategoryId());
    settings->SetConvertOptions(options_.get());
    // The preview's marks trim the conversion, for every kind of source.
    if (FramePreview->StartMarkUs() == 0 && FramePreview->EndMarkUs() == 0) {
        // Nothing marked: a loaded request's trim holds (none for a new one).
        settings->ConvertOptions()->SetStartTime(carried_start_us_);
        // A carried recording of 0 leaves the options' own recording time untouched.
        if (carried_recording_us_ > 0)
            settings->ConvertOptions()->SetRecordingTime(carried_recording_us_);
    } else {
        // Marks on the preview override any carried trim.
        ApplyPreviewTrimming(*settings->ConvertOptions(), FramePreview->StartMarkUs(),
                             FramePreview->EndMarkUs(), max_recording_time_);
    }
    return settings;
}

std::unique_ptr<TConversionSettings> NewConversionWizard(const QString& source_file,
                                                         const TWizardContext& context, QWidget* parent) {
    TFormNewConversion form(context, parent);
    // SetSource writes the name directly, skipping the probe of ChooseSourceFile; DescribeSource
    // probes it afterwards in the background.
    form.SetSource(source_file);
    if (form.exec() != QDialog::Accepted)
        return nullptr;
    return form.GetConversionSettings();
}

std::unique_ptr<TConversionSettings> ConvertAgainWizard(const TConversionSettings& request,
                                                        const TWizardContext& context, QWidget* parent) {
    TFormNewConversion form(context, parent);
    // The request is loaded before exec, so the dialog opens already filled.
    form.LoadRequest(request);
    if (form.exec() != QDialog::Accepted)
        return nullptr;
    return form.GetConversionSettings();
}

} // namespace vc::gui
