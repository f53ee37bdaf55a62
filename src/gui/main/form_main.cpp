#include "gui/main/form_main.h"

#include "gui/main/desktop_session.h"
#include "gui/main/dialog_calls.h"
#include "gui/main/form_shutdown.h"
#include "gui/main/frame_explorer.h"
#include "gui/main/frame_info.h"
#include "gui/main/frame_list.h"
#include "gui/main/wizard_calls.h"
#include "gui/models/category_tree_model.h"
#include "gui/models/history_list_model.h"
#include "gui/models/status_icons.h"
#include "gui/models/task_list_model.h"
#include "gui/widgets/busy_cursor.h"
#include "model/settings/configuration.h"
#include "platform/message_boxes.h"
#include "platform/message_sink.h"
#include "platform/shell.h"
#include "tasks/av_task.h"
#include "tasks/batch_plan.h"
#include "tasks/history_rows.h"
#include "tasks/node_object.h"
#include "tasks/task_locks.h"
#include "tasks/task_session.h"
#include "tasks/task_tree.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QSessionManager>
#include <QSettings>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <algorithm>

namespace vc::gui {

namespace {

// A finished task with an output named: opening or showing it says so when the file is gone.
bool HasOutput(const TAVTask* task) {
    return task && task->IsConverted() && !task->Settings().TargetFile().trimmed().isEmpty();
}

// Says that `path` (a file or a folder) is not there any more; nothing is made or removed.
void SayGone(const QString& text) {
    CurrentMessageSink().Show(MessageKind::Warning, "Warning", text.toStdString());
}

// Runs a user action; what it throws is shown in the error box and the window stays usable.
template <typename F> void Guarded(F&& action) {
    try {
        action();
    } catch (const std::exception& e) {
        ShowErrorMessage(e.what());
    }
}

} // namespace

TFormMain::TFormMain(SystemShutdown* shutdown, QWidget* parent)
    : QMainWindow(parent), new_conversion_wizard_(RunNewConversionWizard), batch_wizard_(RunBatchWizard),
      convert_again_wizard_(RunConvertAgainWizard), completion_alert_(ShowDesktopAlert) {
    setObjectName("FormMain");
    setWindowTitle(tr("视频转换器"));
    setWindowIcon(ProgramIcon());

    // The configuration, the store and the category tree.
    // The power-off after the last conversion counts down first; cancelling it unticks the option.
    shutdown_countdown_ = std::make_unique<TShutdownCountdown>(shutdown, this, [this] {
        actShutdown->setChecked(false);
        if (TTaskTree* tree = session_->Tree())
            tree->ShutdownCancelled();
    });
    session_ = std::make_unique<TDesktopSession>(*this, shutdown ? shutdown_countdown_.get() : nullptr);
    if (!session_->StoreError().isEmpty())
        ShowErrorMessage(session_->StoreError().toStdString());

    CreateActions();
    CreateFrames();
    // Logout and power-off end the program without a close question.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { SessionEnding(); });
    CreateMenus();

    if (session_->Tree()) {
        // The slot pool lives from here to the end of the run.
        session_->Slots();
        explorer_->expandAll();
        // Selecting the task list reads the unfinished tasks (restored as failed).
        explorer_->setCurrentIndex(tree_model_->TaskListIndex());
        explorer_->setFocus();
        // The tasks vconv or another window converts on the same store show and change here too.
        follow_timer_ = new QTimer(this);
        connect(follow_timer_, &QTimer::timeout, this, &TFormMain::FollowOtherCopies);
        follow_timer_->start(kFollowIntervalMs);
    }
    actShutdown->setChecked(AVConfiguration().ShutdownWhenDone());
    RestoreLayout();
    UpdateActions();
}

// The window's size and place, and where its dividers stand, as the user left them; a first start
// gets a window of a sensible size (shown maximised) to come back to when it is un-maximised.
void TFormMain::RestoreLayout() {
    resize(1100, 700);
    QSettings settings(QStringLiteral("Velvox"), QStringLiteral("VideoConverter"));
    settings.beginGroup(QStringLiteral("MainWindow"));
    restored_geometry_ = restoreGeometry(settings.value(QStringLiteral("Geometry")).toByteArray());
    for (auto* splitter : findChildren<QSplitter*>())
        splitter->restoreState(
            settings.value(QStringLiteral("Splitter/") + splitter->objectName()).toByteArray());
}

void TFormMain::SaveLayout() const {
    QSettings settings(QStringLiteral("Velvox"), QStringLiteral("VideoConverter"));
    settings.beginGroup(QStringLiteral("MainWindow"));
    settings.setValue(QStringLiteral("Geometry"), saveGeometry());
    for (const auto* splitter : findChildren<QSplitter*>())
        settings.setValue(QStringLiteral("Splitter/") + splitter->objectName(), splitter->saveState());
}

TFormMain::~TFormMain() {
    // No view may hold a task while the tasks go, and nothing may select anything meanwhile.
    if (explorer_->selectionModel())
        disconnect(explorer_->selectionModel(), nullptr, this, nullptr);
    disconnect(list_, nullptr, this, nullptr);
    list_model_->Show(nullptr);
    history_model_->Clear();
    explorer_->setModel(nullptr);
    session_.reset();
}

void TFormMain::Started() {
    RunSetupWizard(this); // on the first run only
}

// --- building the window ----------------------------------------------------------------------

void TFormMain::CreateActions() {
    auto make = [this](const char* name, const QString& text, void (TFormMain::*slot)()) {
        auto* action = new QAction(text, this);
        action->setObjectName(name);
        if (slot)
            connect(action, &QAction::triggered, this, slot);
        return action;
    };
    actNewConversion = make("actNewConversion", tr("添加单一任务"), nullptr);
    actNewConversion->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(actNewConversion, &QAction::triggered, this, [this] { NewConversion(QString()); });
    actNewBatch = make("actNewBatch", tr("添加批量任务"), nullptr);
    connect(actNewBatch, &QAction::triggered, this, [this] { NewBatch({}); });
    actStartTask = make("actStartTask", tr("开始"), &TFormMain::StartTask);
    actPauseTask = make("actPauseTask", tr("暂停"), &TFormMain::PauseTask);
    actStopTask = make("actStopTask", tr("停止"), &TFormMain::StopTask);
    actExit = make("actExit", tr("退出"), nullptr);
    actExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q)); // through the close question
    connect(actExit, &QAction::triggered, this, [this] { close(); });
    actShutdown = make("actShutdown", tr("完成后关机"), nullptr);
    actShutdown->setCheckable(true);
    connect(actShutdown, &QAction::toggled, this, [this](bool on) {
        AVConfiguration().SetShutdownWhenDone(on);
        // Unticked while the countdown runs: as its Cancel.
        if (!on && shutdown_countdown_)
            if (TFormShutdown* countdown = shutdown_countdown_->Window())
                countdown->reject();
    });
    actOptions = make("actOptions", tr("设置"), nullptr);
    connect(actOptions, &QAction::triggered, this, [this] {
        // What the dialog changed holds from now on, for the conversions already waiting too.
        if (RunOptionsDialog(this) && session_->Session())
            session_->Session()->ApplyConfiguration();
    });
    actAbout = make("actAbout", tr("关于"), nullptr);
    connect(actAbout, &QAction::triggered, this, [this] { RunAboutBox(this); });

    actStartTask->setIcon(TaskStatusIcon(TConversionSettings::stRunning));
    actPauseTask->setIcon(TaskStatusIcon(TConversionSettings::stPaused));
    actStopTask->setIcon(TaskStatusIcon(TConversionSettings::stError));

    actDelTask = make("actDelTask", tr("删除(&R)"), &TFormMain::DeleteTasks);
    actOpenSource = make("actOpenSource", tr("打开原始文件"), &TFormMain::OpenSource);
    actOpenConverted = make("actOpenConverted", tr("打开已经转换完的文件"), &TFormMain::OpenConverted);
    actExploreFile = make("actExploreFile", tr("打开文件目录"), &TFormMain::ExploreConverted);
    actConvertAgain = make("actConvertAgain", tr("再次转换…"), &TFormMain::ConvertAgain);
    actMoveTasks = make("actMoveTasks", tr("移动到…"), nullptr);
    connect(actMoveTasks, &QAction::triggered, this, [this] { MoveTasks(SelectedIds(), 0); });

    actOpenFolder = make("actOpenFolder", tr("打开文件夹"), &TFormMain::OpenFolder);
    actNewCategory = make("actNewCategory", tr("新建分类"), &TFormMain::NewCategory);
    actDelCategory = make("actDelCategory", tr("删除"), &TFormMain::DeleteCategory);
    actCategoryProp = make("actCategoryProp", tr("属性"), &TFormMain::CategoryProperties);

    actClearLog = make("actClearLog", tr("Clear Log"), &TFormMain::ClearLog);
}

void TFormMain::CreateMenus() {
    QMenu* file = menuBar()->addMenu(tr("文件(&F)"));
    file->addAction(actNewConversion);
    file->addAction(actNewBatch);
    file->addSeparator();
    file->addAction(actStartTask);
    file->addAction(actPauseTask);
    file->addAction(actStopTask);
    file->addSeparator();
    file->addAction(actExit);

    QMenu* settings = menuBar()->addMenu(tr("设置(&O)"));
    settings->addAction(actShutdown);
    settings->addSeparator();
    settings->addAction(actOptions);

    QMenu* help = menuBar()->addMenu(tr("帮助(&H)"));
    help->addAction(actAbout);

    QToolBar* tools = addToolBar(tr("工具栏"));
    tools->setObjectName("tbMain");
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tools->setMovable(false);
    tools->addAction(actNewConversion);
    tools->addAction(actNewBatch);
    tools->addSeparator();
    tools->addAction(actStartTask);
    tools->addAction(actPauseTask);
    tools->addAction(actStopTask);

    pmTasks = new QMenu(this);
    pmTasks->setObjectName("pmTasks");
    pmTasks->addAction(actDelTask);
    pmTasks->addSeparator();
    pmTasks->addAction(actOpenSource);
    pmTasks->addAction(actOpenConverted);
    pmTasks->addAction(actExploreFile);
    pmTasks->addSeparator();
    pmTasks->addAction(actConvertAgain);
    pmTasks->addAction(actMoveTasks);

    pmConverted = new QMenu(this);
    pmConverted->setObjectName("pmConverted");
    pmConverted->addAction(actOpenFolder);
    pmConverted->addSeparator();
    pmConverted->addAction(actNewCategory);
    pmConverted->addAction(actDelCategory);
    pmConverted->addSeparator();
    pmConverted->addAction(actCategoryProp);

    info_->LogList()->addAction(actClearLog);
}

void TFormMain::CreateFrames() {
    list_model_ = new TTaskListModel(this);
    history_model_ = new THistoryListModel(this);
    explorer_ = new TFrameExplorer(this);
    list_ = new TFrameList(this);
    list_->SetTaskModel(list_model_);
    list_->SetHistoryModel(history_model_);
    // A double click or Enter on a finished row plays its output.
    connect(list_, &QAbstractItemView::activated, this, &TFormMain::OpenConverted);
    info_ = new TFrameInfo(this);

    if (TTaskTree* tree = session_->Tree()) {
        tree_model_ = new TCategoryTreeModel(*tree, true, this);
        explorer_->setModel(tree_model_);
    }
    if (explorer_->selectionModel())
        connect(explorer_->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex& current) { TreeSelectionChanged(current); });
    connect(list_, &TFrameList::SelectionChanged, this, &TFormMain::ListSelectionChanged);
    for (QAbstractItemModel* model :
         {static_cast<QAbstractItemModel*>(list_model_), static_cast<QAbstractItemModel*>(history_model_)}) {
        connect(model, &QAbstractItemModel::rowsRemoved, this, &TFormMain::ListSelectionChanged);
        connect(model, &QAbstractItemModel::modelReset, this, &TFormMain::ListSelectionChanged);
    }

    connect(list_, &TFrameList::DeleteRequested, this, &TFormMain::DeleteTasks);
    // History rows dropped on a category of the tree move there, asked with the move dialog.
    explorer_->SetCategoryOf([this](const QModelIndex& index) {
        const auto* category =
            tree_model_ ? dynamic_cast<TConvertedNode*>(tree_model_->NodeAt(index)) : nullptr;
        return category ? category->CategoryId() : 0;
    });
    connect(explorer_, &TFrameExplorer::TasksDropped, this, &TFormMain::MoveTasks);
    connect(list_, &TFrameList::FilesDropped, this, &TFormMain::OpenFiles);
    connect(list_, &TFrameList::Ticked, this, &TFormMain::UpdateActions);
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        UpdateActions();
        pmTasks->popup(list_->viewport()->mapToGlobal(pos));
    });
    connect(explorer_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex index = explorer_->indexAt(pos);
        if (!index.isValid())
            return;
        explorer_->setCurrentIndex(index);
        if (QMenu* menu = PopupMenuFor(index)) {
            UpdateActions();
            menu->popup(explorer_->viewport()->mapToGlobal(pos));
        }
    });

    auto* right = new QSplitter(Qt::Vertical, this);
    right->setObjectName("splitterRight");
    right->addWidget(list_);
    right->addWidget(info_);
    right->setStretchFactor(0, 3);
    right->setStretchFactor(1, 1);
    right->setChildrenCollapsible(false);

    auto* main = new QSplitter(Qt::Horizontal, this);
    main->setObjectName("splitterMain");
    main->addWidget(explorer_);
    main->addWidget(right);
    main->setStretchFactor(0, 0);
    main->setStretchFactor(1, 1);
    main->setSizes({200, 1000});
    main->setChildrenCollapsible(false);
    setCentralWidget(main);
}

QMenu* TFormMain::PopupMenuFor(const QModelIndex& tree_index) const {
    return tree_model_ && dynamic_cast<TConvertedNode*>(tree_model_->NodeAt(tree_index)) ? pmConverted
                                                                                         : nullptr;
}

// --- selection --------------------------------------------------------------------------------

TNodeObject* TFormMain::SelectedNode() const {
    return tree_model_ ? tree_model_->NodeAt(explorer_->currentIndex()) : nullptr;
}

std::int64_t TFormMain::IdAt(int row) const {
    return list_->ShowsHistory() ? history_model_->IdAt(row) : list_model_->IdAt(row);
}

std::int64_t TFormMain::FocusedId() const {
    const QModelIndex current = list_->currentIndex();
    return current.isValid() ? IdAt(current.row()) : 0;
}

std::vector<std::int64_t> TFormMain::SelectedIds() const {
    std::vector<std::int64_t> ids;
    for (int row : list_->SelectedRows())
        if (const std::int64_t id = IdAt(row); id > 0)
            ids.push_back(id);
    return ids;
}

TAVTask* TFormMain::TaskOf(std::int64_t id) const {
    if (id <= 0)
        return nullptr;
    if (!list_->ShowsHistory()) {
        TTaskTree* tree = session_->Tree();
        return tree ? tree->ConvertingNode().FindTask(id) : nullptr;
    }
    TConvertedNode* category = FocusedCategory();
    if (!category || category->CategoryId() != history_model_->CategoryId())
        return nullptr;
    try {
        return category->OpenTask(id);
    } catch (const std::exception&) {
        return nullptr; // a store that cannot be read now: the row shows, its task does not open
    }
}

TAVTask* TFormMain::TaskAt(int row) const {
    return TaskOf(IdAt(row));
}

TConvertedNode* TFormMain::FocusedCategory() const {
    return dynamic_cast<TConvertedNode*>(SelectedNode());
}

void TFormMain::TreeSelectionChanged(const QModelIndex& current) {
    TNodeObject* node = tree_model_ ? tree_model_->NodeAt(current) : nullptr;
    if (auto* category = dynamic_cast<TConvertedNode*>(node); category && session_->Store()) {
        // A history category: its first page, the rest as the list scrolls. Its tasks are read
        // when a row is opened; what was opened when it was shown before is read again.
        list_model_->Show(nullptr);
        category->ClearTasks();
        list_->ShowHistory();
        BusyCursor busy;
        Guarded([&] { history_model_->ShowCategory(*session_->Store(), category->CategoryId()); });
    } else if (auto* converting = dynamic_cast<TConvertingNode*>(node); converting && session_->Session()) {
        history_model_->Clear();
        list_->ShowTaskList();
        Guarded([&] { session_->Session()->Converting(); }); // read from the store the first time
        list_model_->Show(converting);
    } else {
        list_model_->Show(nullptr);
        history_model_->Clear();
    }
    list_->ApplyColumnWidths();
    ListSelectionChanged();
}

void TFormMain::ListSelectionChanged() {
    ShowFocusedLog();
    UpdateActions();
}

void TFormMain::ShowFocusedLog() {
    const TAVTask* task = TaskOf(FocusedId());
    info_->ShowLog(task ? task->Log() : QStringList{});
}

// --- the task layer's events ------------------------------------------------------------------

void TFormMain::TaskAdded(std::int64_t id) {
    list_model_->TaskAdded(id);
}

void TFormMain::TaskChanged(std::int64_t id) {
    // The actions follow the tasks' states at the list's next tick (TFrameList::Ticked).
    list_model_->TaskChanged(id);
}

void TFormMain::TaskLogChanged(std::int64_t id) {
    if (id == FocusedId())
        ShowFocusedLog();
}

void TFormMain::TaskRemoved(std::int64_t id) {
    list_model_->TaskRemoved(id);
    if (list_->ShowsHistory())
        history_model_->TaskRemoved(id);
}

void TFormMain::TaskFiled(std::int64_t id, int category_id) {
    // A task finished into the history category shown joins it there by its id.
    if (list_->ShowsHistory() && category_id == history_model_->CategoryId())
        Guarded([&] { history_model_->TaskFiled(id); });
}

void TFormMain::CategoryRemoved(int category_id) {
    if (list_->ShowsHistory() && category_id == history_model_->CategoryId())
        history_model_->Clear();
}

void TFormMain::FollowOtherCopies() {
    if (!session_->Session())
        return;
    try {
        session_->Session()->Converting().FollowOtherCopies();
    } catch (const std::exception&) {
        // A store busy for longer than its wait: the next round brings the rows up to date.
        return;
    }
    UpdateActions();
}

void TFormMain::ShowCompletionAlert(const QString& target_file) {
    // Raised inside a converter's event: shown once that event is over.
    QMetaObject::invokeMethod(
        this,
        [this, target_file] {
            if (completion_alert_)
                completion_alert_(target_file);
        },
        Qt::QueuedConnection);
}

// --- enabling ---------------------------------------------------------------------------------

void TFormMain::UpdateActions() {
    const std::int64_t focused = FocusedId();
    // History rows are never started, paused or stopped: their tasks are read from the store only
    // when one is looked at alone.
    const QList<int> rows = list_->SelectedRows();
    std::vector<const TAVTask*> selected;
    if (!list_->ShowsHistory()) {
        for (std::int64_t id : SelectedIds())
            if (const TAVTask* task = TaskOf(id))
                selected.push_back(task);
    } else if (const TAVTask* task = rows.size() == 1 ? TaskAt(rows.first()) : nullptr) {
        selected.push_back(task);
    }
    auto any = [&selected](bool (TAVTask::*can)() const) {
        return std::any_of(selected.begin(), selected.end(), [can](const TAVTask* t) { return (t->*can)(); });
    };
    actStartTask->setEnabled(any(&TAVTask::CanStart));
    actPauseTask->setEnabled(any(&TAVTask::CanPause));
    actStopTask->setEnabled(any(&TAVTask::CanStop));

    const TAVTask* single = rows.size() == 1 && selected.size() == 1 ? selected.front() : nullptr;
    actDelTask->setEnabled(!rows.isEmpty());
    actOpenSource->setEnabled(single && single->CanOpenSource());
    actOpenConverted->setEnabled(HasOutput(single));
    actExploreFile->setEnabled(HasOutput(single));
    // A finished file conversion (a failed or stopped one is started again with Start).
    const bool again = single && single->IsConverted() && session_->Session() &&
                       single->Settings().SourceType() == TConversionSettings::stFile;
    actConvertAgain->setEnabled(again);
    actConvertAgain->setVisible(list_->ShowsHistory());
    actMoveTasks->setEnabled(list_->ShowsHistory() && !rows.isEmpty());
    actMoveTasks->setVisible(list_->ShowsHistory());

    const TConvertedNode* category = FocusedCategory();
    actOpenFolder->setEnabled(category);
    actNewCategory->setEnabled(category);
    actCategoryProp->setEnabled(category);
    actDelCategory->setEnabled(category && !category->IsRoot());

    actClearLog->setEnabled(focused > 0 && !info_->LogLines().isEmpty());
    actNewConversion->setEnabled(session_->Tree());
    actNewBatch->setEnabled(session_->Tree());
}

// --- task actions -----------------------------------------------------------------------------

void TFormMain::SetWizards(NewConversionWizard new_conversion, BatchWizard batch) {
    new_conversion_wizard_ = std::move(new_conversion);
    batch_wizard_ = std::move(batch);
}

void TFormMain::NewConversion(const QString& dropped_file) {
    if (!session_->Tree())
        return;
    std::unique_ptr<TConversionSettings> request = new_conversion_wizard_(this, dropped_file);
    if (request)
        AddConversion(*request);
}

void TFormMain::SetCompletionAlert(CompletionAlert alert) {
    completion_alert_ = std::move(alert);
}

void TFormMain::OpenFiles(const QStringList& files) {
    if (files.isEmpty())
        return;
    if (files.size() == 1 && !QFileInfo(files.first()).isDir())
        NewConversion(files.first());
    else
        NewBatch(files);
}

void TFormMain::NewBatch(const QStringList& files) {
    if (!session_->Tree())
        return;
    std::unique_ptr<TConversionSettings> request = batch_wizard_(this, files);
    if (request)
        AddBatch(*request);
}

void TFormMain::AddConversion(const TConversionSettings& settings) {
    if (TaskSession* session = session_->Session())
        Guarded([&] { session->NewConversion(settings); });
    UpdateActions();
}

void TFormMain::AddBatch(const TConversionSettings& settings) {
    TaskSession* session = session_->Session();
    if (!session)
        return;
    // The wizard asked before numbering a file whose output was taken; one taken since is numbered
    // too, never written twice.
    std::vector<TBatchStart> started;
    Guarded([&] {
        started = session->NewBatch(settings, PlanBatch(settings, &session->Locks(), BatchClashes::Number));
    });
    QStringList errors;
    for (const TBatchStart& entry : started)
        if (!entry.task)
            errors << QDir::toNativeSeparators(entry.source) + ": " + QString::fromStdString(entry.error);
    if (!errors.isEmpty())
        CurrentMessageSink().Show(MessageKind::Error, "Error", errors.join('\n').toStdString());
    UpdateActions();
}

void TFormMain::StartTask() {
    // Every selected task that can start; one that cannot is named and the others go on.
    if (TaskSession* session = session_->Session()) {
        const QStringList errors = session->StartTasks(SelectedIds());
        if (!errors.isEmpty())
            ShowErrorMessage(errors.join('\n').toStdString());
    }
    UpdateActions();
}

void TFormMain::PauseTask() {
    if (TaskSession* session = session_->Session())
        session->PauseTasks(SelectedIds());
    UpdateActions();
}

void TFormMain::StopTask() {
    if (TaskSession* session = session_->Session())
        session->StopTasks(SelectedIds());
    UpdateActions();
}

void TFormMain::DeleteTasks() {
    TaskSession* session = session_->Session();
    if (!session || SelectedIds().empty())
        return;
    TDeleteChoice choice;
    if (!RunDeleteDialog(this, choice))
        return;
    // The dialog ran an event loop: read the selection again. A task that converts, waits or is
    // paused is stopped first (Delete waits for its run to end), then deleted with its files as
    // chosen.
    const QStringList errors =
        session->DeleteTasks(SelectedIds(), choice.delete_source, choice.delete_target);
    if (!errors.isEmpty())
        ShowErrorMessage(errors.join('\n').toStdString());
    UpdateActions();
}

void TFormMain::OpenSource() {
    if (TAVTask* task = TaskOf(FocusedId()); task && task->CanOpenSource())
        OpenDocument(task->Settings().SourceFiles().first());
}

void TFormMain::OpenConverted() {
    // The desktop's player for the file.
    if (TAVTask* task = TaskOf(FocusedId()); HasOutput(task)) {
        const QString file = task->Settings().TargetFile().trimmed();
        if (!task->ConvertedIsValid())
            SayGone(tr("转换后的文件已不存在:\n%1").arg(QDir::toNativeSeparators(file)));
        else if (!OpenDocument(file))
            ShowErrorMessage(
                tr("没有可以打开这个文件的程序:\n%1").arg(QDir::toNativeSeparators(file)).toStdString());
    }
}

void TFormMain::ExploreConverted() {
    TAVTask* task = TaskOf(FocusedId());
    if (!HasOutput(task))
        return;
    const QString file = task->Settings().TargetFile().trimmed();
    if (task->ConvertedIsValid())
        ExploreFile(file, true);
    else
        SayGone(tr("转换后的文件已不存在:\n%1").arg(QDir::toNativeSeparators(file)));
}

void TFormMain::ConvertAgain() {
    TAVTask* task = TaskOf(FocusedId());
    if (!task || !task->IsConverted() || !session_->Session())
        return;
    // The wizard runs its own loop: the history row's task may be read again meanwhile, so the
    // wizard gets a copy of the request.
    TConversionSettings request;
    request.Assign(&task->Settings());
    if (task->CategoryId() > 0)
        request.SetCategoryId(task->CategoryId()); // where the row is filed
    if (std::unique_ptr<TConversionSettings> again = convert_again_wizard_(this, request))
        AddConversion(*again);
}

void TFormMain::MoveTasks(std::vector<std::int64_t> ids, int category_id) {
    TaskSession* session = session_->Session();
    if (!session || ids.empty())
        return;
    bool move_files = false;
    if (!RunMoveTasksDialog(this, session->Tree(), category_id, move_files))
        return;
    BusyCursor busy; // files may be copied to another disk
    const QStringList errors = session->MoveTasks(ids, category_id, move_files);
    if (!errors.isEmpty())
        ShowErrorMessage(errors.join('\n').toStdString());
    UpdateActions();
}

void TFormMain::ClearLog() {
    if (TAVTask* task = TaskOf(FocusedId()))
        Guarded([&] { task->ClearLog(); });
    info_->FlushLog();
    UpdateActions();
}

// --- category actions -------------------------------------------------------------------------

void TFormMain::OpenFolder() {
    TConvertedNode* category = FocusedCategory();
    if (!category)
        return;
    const QString folder = category->Folder();
    if (QFileInfo(folder).isDir())
        ExploreFolder(folder, true);
    else
        SayGone(tr("分类 “%1” 的文件夹已不存在:\n%2\n可以在分类的属性中另选一个文件夹。")
                    .arg(category->Category(), QDir::toNativeSeparators(folder)));
}

void TFormMain::NewCategory() {
    TConvertedNode* parent = FocusedCategory();
    if (!parent)
        return;
    QString name, folder;
    if (!RunCategoryDialog(this, false, name, folder))
        return;
    Guarded([&] {
        tree_model_->AddCategory(name, folder, parent);
        explorer_->expand(tree_model_->IndexOf(parent));
    });
}

void TFormMain::DeleteCategory() {
    TConvertedNode* category = FocusedCategory();
    if (!category || category->IsRoot())
        return;
    if (!ConfirmWarning(tr("Do you want to delete the selected category?").toStdString()))
        return;
    Guarded([&] {
        // The parent takes the selection first, so the list never shows a category being removed.
        TNodeObject* parent = category->Parent();
        const QModelIndex select = parent ? tree_model_->IndexOf(parent) : tree_model_->CategoryIndex(1);
        explorer_->setCurrentIndex(select);
        tree_model_->DeleteCategory(category);
    });
    UpdateActions();
}

void TFormMain::CategoryProperties() {
    TConvertedNode* category = FocusedCategory();
    if (!category)
        return;
    QString name = category->Category();
    QString folder = category->Folder();
    if (!RunCategoryDialog(this, true, name, folder))
        return;
    // The folder first: when it cannot be made, nothing changes.
    if (!QDir().mkpath(folder)) {
        ShowErrorMessage(tr("文件夹 %1 无法创建。").arg(folder).toStdString());
        return;
    }
    Guarded([&] { tree_model_->UpdateCategory(category, name, folder); });
}

// --- closing ----------------------------------------------------------------------------------

void TFormMain::closeEvent(QCloseEvent* event) {
    // Every task of this program counts, whatever the list shows.
    TTaskTree* tree = session_->Tree();
    const std::vector<TAVTask*> unfinished =
        tree && !exiting_ ? tree->ConvertingNode().ActiveTasks() : std::vector<TAVTask*>{};
    if (!unfinished.empty()) {
        if (!ConfirmWarning(
                tr("%1 个转换尚未完成。停止它们并退出吗？").arg(unfinished.size()).toStdString())) {
            event->ignore();
            return;
        }
        StopAll();
    }
    SaveLayout();
    event->accept();
}

void TFormMain::StopAll() {
    // As Stop does: each run ends its output where it is, so what was converted plays.
    if (TTaskTree* tree = session_->Tree())
        for (TAVTask* task : tree->ConvertingNode().ActiveTasks())
            task->Stop();
}

void TFormMain::SessionEnding() {
    // The desktop session ends (logout, power-off): nobody is there to answer a question.
    exiting_ = true;
    StopAll();
    SaveLayout();
    try {
        AVConfiguration().Save();
    } catch (const std::exception& e) {
        CurrentMessageSink().Show(MessageKind::Warning, "Warning",
                                  std::string("The settings were not saved: ") + e.what());
    }
}

} // namespace vc::gui
