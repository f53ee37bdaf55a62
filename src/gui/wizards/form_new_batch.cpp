/*
 * Implements the batch conversion wizard: a list of source paths filled from a file dialog, a
 * folder dialog (optionally recursive) or drag and drop, next to the profile, category and
 * save-folder controls inherited from TConversionWizard. AddFiles is the one entry for all three
 * ways of filling the list, and Files reads it back in display order. Before the wizard is
 * accepted, ConfirmTargets plans every output with PlanBatch, asks about clashing and existing
 * targets and refuses an output that is its own source. GetConversionSettings then packs all
 * files, the folder, the profile and the shared options into one request.
 */
#include "gui/wizards/form_new_batch.h"

#include "engine/options/convert_options.h"
#include "gui/widgets/busy_cursor.h"
#include "gui/widgets/virtual_tree_edit.h"
#include "gui/wizards/file_chooser.h"
#include "gui/wizards/file_edit.h"
#include "gui/wizards/frame_video_info.h"
#include "gui/wizards/media_file_filters.h"
#include "gui/wizards/profile_chooser.h"
#include "model/profiles/profile.h"
#include "model/settings/configuration.h"
#include "model/settings/conversion_settings.h"
#include "model/settings/thread_counts.h"
#include "platform/message_boxes.h"
#include "tasks/av_task.h"
#include "tasks/batch_plan.h"
#include "tasks/task_locks.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>

namespace vc::gui {

TFormNewBatch::TFormNewBatch(const TWizardContext& context, QWidget* parent)
    : TConversionWizard(context, QStringLiteral("Batch"), true, parent) {
    setObjectName("FormNewBatch");
    setWindowTitle(tr("批量向导"));
    lblTitle->setText(tr("请添加批量文件"));

    auto* files_box = new QVBoxLayout;
    files_box->addWidget(new QLabel(tr("文件列表"), pageSettings));
    auto* files_row = new QHBoxLayout;
    lstFiles = new QListWidget(pageSettings);
    lstFiles->setObjectName("lstFiles");
    lstFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstFiles->setAcceptDrops(true);
    lstFiles->viewport()->setAcceptDrops(true);
    // Drag and drop events of an item view arrive at its viewport, so the filter is installed
    // there, and eventFilter compares against the viewport for the same reason.
    lstFiles->viewport()->installEventFilter(this);
    files_row->addWidget(lstFiles, 1);
    auto* file_buttons = new QVBoxLayout;
    btnAddFiles = new QPushButton(tr("添加(&A)"), pageSettings);
    btnAddFiles->setObjectName("btnAddFiles");
    btnAddFolder = new QPushButton(tr("添加文件夹(&D)…"), pageSettings);
    btnAddFolder->setObjectName("btnAddFolder");
    chkSubFolders = new QCheckBox(tr("包括子文件夹"), pageSettings);
    chkSubFolders->setObjectName("chkSubFolders");
    chkSubFolders->setChecked(true);
    btnRemoveFiles = new QPushButton(tr("移除(&R)"), pageSettings);
    btnRemoveFiles->setObjectName("btnRemoveFiles");
    file_buttons->addWidget(btnAddFiles);
    file_buttons->addWidget(btnAddFolder);
    file_buttons->addWidget(chkSubFolders);
    file_buttons->addWidget(btnRemoveFiles);
    file_buttons->addStretch();
    files_row->addLayout(file_buttons);
    files_box->addLayout(files_row);

    auto* form = new QFormLayout;
    form->addRow(tr("输出配置:"), Chooser);
    form->addRow(tr("输出分类:"), FCategoryEdit);
    form->addRow(tr("保存路径:"), edtSavePath);

    auto* layout = new QVBoxLayout(pageSettings);
    layout->addWidget(lblTitle);
    layout->addLayout(files_box, 1);
    layout->addLayout(form);
    layout->addWidget(FrameVideoInfoDst);
    FrameVideoInfoDst->SetSourceShown(false); // many sources: the list says what they are

    connect(btnAddFiles, &QPushButton::clicked, this, &TFormNewBatch::AddFilesWithDialog);
    connect(btnAddFolder, &QPushButton::clicked, this, &TFormNewBatch::AddFolderWithDialog);
    connect(btnRemoveFiles, &QPushButton::clicked, this, &TFormNewBatch::RemoveSelected);
    connect(lstFiles, &QListWidget::currentItemChanged, this, &TFormNewBatch::UpdateRemoveButton);
    // Runs once here so the remove button starts disabled on the empty list.
    UpdateRemoveButton();

    OpenCommon();
    PickerChanged(); // the configured output folder at first
    resize(720, 600);
}

TFormNewBatch::~TFormNewBatch() = default;

void TFormNewBatch::UpdateRemoveButton() {
    btnRemoveFiles->setEnabled(lstFiles->currentItem() != nullptr);
}

void TFormNewBatch::AddFilesWithDialog() {
    TFileQuestion question;
    question.kind = TFileQuestion::Kind::OpenFiles;
    question.parent = this;
    question.title = tr("Select Video/Audio Files...");
    question.remember_as = QStringLiteral("Media");
    question.filters = MediaFileFilters();
    AddFiles(ChooseFiles(question));
}

void TFormNewBatch::AddFolderWithDialog() {
    TFileQuestion question;
    question.kind = TFileQuestion::Kind::Folder;
    question.parent = this;
    question.title = tr("选择一个含有视频/音频文件的文件夹");
    question.remember_as = QStringLiteral("MediaFolder");
    const QStringList chosen = ChooseFiles(question);
    // A folder question uses only the first path returned; an empty result adds nothing.
    if (!chosen.isEmpty())
        AddFiles({chosen.first()}, chkSubFolders->isChecked());
}

void TFormNewBatch::AddFiles(const QStringList& paths, bool recursive) {
    // Fetched once for the whole call; each found file's suffix is lower-cased before the lookup,
    // so "MP4" and "mp4" are treated alike when the list holds "mp4".
    const QStringList extensions = MediaFileExtensions();
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // Folders expand to their readable media files; a plain file is added whatever its
        // extension; a path that is neither, such as a missing one, is skipped without a message.
        if (info.isDir()) {
            const BusyCursor busy; // a large folder takes a moment
            QStringList found;
            QDirIterator it(path, QDir::Files | QDir::Readable,
                            recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
            while (it.hasNext()) {
                const QString file = it.next();
                if (extensions.contains(QFileInfo(file).suffix().toLower()))
                    found << QDir::toNativeSeparators(file);
            }
            // Sorting is done per folder, so files from separate paths keep the order of those
            // paths. QString ordering is case-sensitive: "B.mp4" comes before "a.mp4".
            std::sort(found.begin(), found.end());
            lstFiles->addItems(found);
        } else if (info.isFile()) {
            // A single file is stored as an absolute path with native separators, so a relative
            // input is resolved against the current folder at this moment.
            lstFiles->addItem(QDir::toNativeSeparators(info.absoluteFilePath()));
        }
    }
    UpdateRemoveButton();
}

void TFormNewBatch::RemoveSelected() {
    // Deleting a QListWidgetItem takes it out of its list, so this removes every selected row in
    // one step.
    qDeleteAll(lstFiles->selectedItems());
    UpdateRemoveButton();
}

// The texts are the stored display strings, with native separators.
QStringList TFormNewBatch::Files() const {
    QStringList files;
    for (int i = 0; i < lstFiles->count(); ++i)
        files << lstFiles->item(i)->text();
    return files;
}

bool TFormNewBatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lstFiles->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both event types.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            // Only drags that carry URLs are accepted; any other drag falls through to the base
            // filter.
            if (drag->mimeData()->hasUrls()) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            QStringList paths;
            // Non-local URLs are dropped. Folders go through AddFiles with its default
            // recursive=true, so a drop does not consult "包括子文件夹".
            for (const QUrl& url : drop->mimeData()->urls())
                if (url.isLocalFile())
                    paths << url.toLocalFile();
            AddFiles(paths);
            drop->acceptProposedAction();
            // Returning true keeps the list widget from handling the drop itself.
            return true;
        }
    }
    return TConversionWizard::eventFilter(watched, event);
}

bool TFormNewBatch::SourcesValid() const {
    // Only the count is checked; listed files are not probed or checked to exist.
    return lstFiles->count() > 0;
}

void TFormNewBatch::PickerChanged() {
    // A folder the user chose stays; otherwise the outputs go to the picked category's folder.
    if (ChosenFolder().isEmpty())
        edtSavePath->SetFileName(FCategoryEdit->CategoryPath());
}

QString TFormNewBatch::TargetFolder() const {
    return edtSavePath->FileName();
}

int TFormNewBatch::FinishThreadCount() const {
    // The desktop session runs as many at once the same way ("Simultaneous conversions", else
    // the pool's size: VCONV_SLOTS, else the default).
    const TPerformanceOptions* performance = AVConfiguration().PerformanceOptions();
    // Passes the configured thread count, the machine's ideal thread count, the number of listed
    // files, and a limit built from "Simultaneous conversions" and VCONV_SLOTS;
    // qEnvironmentVariableIntValue yields 0 when the variable is unset or not a number.
    return BatchThreadCount(performance->ThreadCount(), QThread::idealThreadCount(), lstFiles->count(),
                            SimultaneousConversionsLimit(performance->SimultaneousConversions(),
                                                         qEnvironmentVariableIntValue("VCONV_SLOTS")));
}

bool TFormNewBatch::ConfirmTargets() {
    // Each task's output as the batch will name it. A file listed twice, two files of one name,
    // or an output another unfinished task writes would have two runs write one file: the later
    // one is numbered only when the user agrees (the batch then becomes tasks the same way).
    if (!FolderIsWritable(edtSavePath->FileName()))
        return false;
    // The plan is made from the same request GetConversionSettings will return, so the names shown
    // match the ones the batch will use.
    const std::unique_ptr<TConversionSettings> settings = GetConversionSettings();
    // Locks from the default folder let the plan see outputs that other unfinished tasks write.
    const TaskLocks locks(TaskLocks::DefaultFolder());
    // Planned with numbering on, so each clashing item already carries the numbered target that
    // the message shows.
    const std::vector<TBatchItem> plan = PlanBatch(*settings, &locks, BatchClashes::Number);
    if (HasClash(plan)) {
        QStringList numbered;
        for (const TBatchItem& item : plan) {
            if (item.clash == TBatchItem::Clash::None)
                continue;
            // The reason per clash kind: the same file added twice, a name shared with another
            // source (named), or an output in use by another task (its id).
            const QString why = item.clash == TBatchItem::Clash::SameFile ? tr("重复添加")
                                : item.clash == TBatchItem::Clash::SameName
                                    ? tr("与 %1 同名").arg(QDir::toNativeSeparators(item.other))
                                    : tr("正被任务 %1 使用").arg(item.other_task);
            // One line per clashing file, in the form "source（reason）→ numbered target".
            numbered << tr("%1（%2）→ %3")
                            .arg(QDir::toNativeSeparators(item.source), why,
                                 QDir::toNativeSeparators(item.target));
        }
        // Declining makes ConfirmTargets return false, so nothing beyond this point is checked.
        if (!ConfirmWarning(tr("以下文件的目标文件名已被占用，是否改用编号的文件名？\n%1")
                                .arg(numbered.join('\n'))
                                .toStdString()))
            return false;
    }
    // A file of the batch whose output would be the file itself is refused, as in one conversion.
    for (const TBatchItem& item : plan) {
        // canonicalFilePath is empty for a missing file, so isFile and exists are tested first to
        // keep two empty paths from counting as equal.
        const QFileInfo source(item.source), target(item.target);
        if (source.isFile() && target.exists() && source.canonicalFilePath() == target.canonicalFilePath()) {
            ShowErrorMessage(tr("目标文件就是源文件，不能覆盖它:\n%1")
                                 .arg(QDir::toNativeSeparators(item.target))
                                 .toStdString());
            return false;
        }
    }
    QStringList existing;
    // Checked after numbering; a target that several items share is listed only once.
    for (const TBatchItem& item : plan)
        if (QFileInfo::exists(item.target) && !existing.contains(item.target))
            existing << item.target;
    // With no existing target the batch is accepted without asking.
    if (existing.isEmpty())
        return true;
    QStringList shown;
    for (const QString& target : existing)
        shown << QDir::toNativeSeparators(target);
    return ConfirmWarning(tr("以下目标文件已经存在，是否替换？\n%1").arg(shown.join('\n')).toStdString());
}

std::unique_ptr<TConversionSettings> TFormNewBatch::GetConversionSettings() const {
    auto settings = std::make_unique<TConversionSettings>();
    settings->SetSourceFiles(Files());
    settings->SetSourceType(TConversionSettings::stFile);
    settings->SetTargetFolder(edtSavePath->FileName());
    if (const TAVProfile* profile = CurrentProfile()) {
        // Only the profile's extension goes into the target file; the folder is set above. Without
        // a profile neither the extension nor the profile name is set.
        settings->SetTargetFile(profile->Extension());
        settings->SetProfile(profile->Description());
    }
    settings->SetCategoryId(FCategoryEdit->CategoryId());
    settings->SetConvertOptions(options_.get());
    return settings;
}

std::unique_ptr<TConversionSettings> NewBatchWizard(const TWizardContext& context, QWidget* parent,
                                                    const QStringList& files) {
    // The form lives on the stack, so the request is read after exec returns and before the form
    // is destroyed.
    TFormNewBatch form(context, parent);
    if (!files.isEmpty())
        form.AddFiles(files);
    if (form.exec() != QDialog::Accepted)
        return nullptr;
    return form.GetConversionSettings();
}

} // namespace vc::gui
