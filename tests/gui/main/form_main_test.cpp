// The main window driven as a person would: start-up, the actions' enabling and effects, the
// delete flow, dropped files and closing.
#include "gui/main/frame_explorer.h"
#include "gui/main/frame_info.h"
#include "gui/main/frame_list.h"
#include "gui/models/category_tree_model.h"
#include "gui/models/task_list_model.h"
#include "model/settings/configuration.h"
#include "support/gui_test.h"
#include "tasks/av_task.h"
#include "tasks/node_object.h"
#include "tasks/task_tree.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSplitter>
#include <QUrl>

namespace vc::test {
namespace {

using namespace std::chrono_literals;
using St = TConversionSettings;

// Collects the horizontal header label of each column in column order, so one QStringList
// comparison checks both the set and the order of the task list's columns; a model with no columns
// gives an empty list.
QStringList Headers(gui::TTaskListModel* model) {
    QStringList headers;
    for (int i = 0; i < model->columnCount(); ++i)
        headers << model->headerData(i, Qt::Horizontal).toString();
    return headers;
}

// Flattens a menu's actions into their texts, writing each separator as "-", so the expected lists
// in the menu test also show where the dividers fall; a submenu appears only as its own action's
// text.
QStringList MenuTexts(QMenu* menu) {
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? "-" : a->text());
    return texts;
}

// Two unfinished tasks and one finished task in category 1 are stored before the window exists;
// only the two unfinished ones are expected in the task list, each with error status and an icon
// in column 0.
TEST_F(WindowTest, StartUpRestoresUnfinishedTasksAsFailedUnderTheSelectedTaskList) {
    {
        // The store lives only in this block, so it is destroyed before MakeWindow builds the
        // window.
        auto store = OpenStore();
        StoreUnfinished(*store, QString::fromStdString(Media("h264_aac.mp4").string()));
        StoreUnfinished(*store, "/gone/away.avi");
        StoreFinished(*store, 1, "/gone/finished.mkv");
    }
    MakeWindow();

    EXPECT_EQ(window_->SelectedNode(), &window_->Session().Tree()->ConvertingNode());
    EXPECT_EQ(window_->TreeModel()->data(window_->TreeModel()->TaskListIndex()).toString(), "任务列表");
    EXPECT_EQ(window_->TreeModel()->data(window_->TreeModel()->CategoryIndex(1)).toString(), "默认分类");
    EXPECT_EQ(Headers(window_->ListModel()),
              QStringList({"文件", "大小", "目标", "目标大小", "目标输出配置", "时长", "进度", "比特率(kb/s)",
                           "剩余时间", "已用时间"}));
    // Two rows and not three: the finished task is expected under its category, not in the task
    // list.
    ASSERT_EQ(Rows(), 2); // the finished one is history
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(Task(row)->Status(), St::stError);
        EXPECT_FALSE(
            window_->ListModel()->data(window_->ListModel()->index(row, 0), Qt::DecorationRole).isNull());
    }
    // Row 1 shows only the file name of "/gone/away.avi", without its folder, and rows keep the
    // order they were stored in.
    EXPECT_EQ(window_->ListModel()->data(window_->ListModel()->index(1, 0)).toString(), "away.avi");
    // No message is expected even though the second task's source file does not exist.
    EXPECT_TRUE(sink_.Messages().empty());
}

// The window comes back with the size and the dividers the user left; a first start has a
// window of a sensible size to come back to from maximised; Ctrl+Q quits through the close.
TEST_F(WindowTest, TheWindowComesBackAsItWasLeftAndCtrlQCloses) {
    {
        // The first window lives in its own block, so it is destroyed before the second one is
        // built; RestoredGeometry() is false because nothing has been saved yet.
        gui::TFormMain first(&shutdown_);
        EXPECT_FALSE(first.RestoredGeometry());
        EXPECT_GE(first.width(), 1000);
        EXPECT_GE(first.height(), 650);
        first.show();
        // 900x640 is below the first-start minimum checked above, so the restored size cannot be
        // confused with that default.
        first.resize(900, 640);
        auto* main_splitter = first.findChild<QSplitter*>("splitterMain");
        ASSERT_NE(main_splitter, nullptr);
        // 311 + 589 = 900, the window's new width; only the first part is checked after the
        // restore.
        main_splitter->setSizes({311, 589});
        // The user narrows the task list's source column and widens its target column.
        first.List()->header()->resizeSection(0, 61);
        first.List()->header()->resizeSection(2, 333);
        // Lets the resize and the section changes be handled before the window closes and saves
        // its state.
        QApplication::processEvents();
        EXPECT_EQ(first.actExit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        first.actExit->trigger(); // nothing runs: it closes without a question
        EXPECT_FALSE(first.isVisible());
    }
    // Built with the same shutdown_ object once the first window is gone; RestoredGeometry() must
    // now be true.
    gui::TFormMain again(&shutdown_);
    EXPECT_TRUE(again.RestoredGeometry());
    again.show();
    QApplication::processEvents();
    EXPECT_EQ(again.size(), QSize(900, 640));
    EXPECT_EQ(again.findChild<QSplitter*>("splitterMain")->sizes().first(), 311);
    // The user's widths come back and are not fitted away; the other columns keep theirs.
    QHeaderView* header = again.List()->header();
    EXPECT_EQ(header->sectionSize(0), 61);
    EXPECT_EQ(header->sectionSize(2), 333);
    // A column the user did not touch keeps at least the width declared for it in
    // TConvertingNode::Columns().
    EXPECT_GE(header->sectionSize(3), TConvertingNode::Columns()[3].Width);
    // FitColumns is called explicitly afterwards, and column 0 must still be 61: fitting does not
    // undo a restored user width.
    again.List()->FitColumns();
    EXPECT_EQ(header->sectionSize(0), 61);
}

TEST_F(WindowTest, AStoreThatCannotBeOpenedIsShownAndTheWindowStillOpens) {
    // A directory is made where the store file would be, so opening the store fails while the
    // application folder itself exists.
    QDir().mkpath(AppFolder());
    // A folder where the store should be: not damage (nothing to recover), just nothing to open.
    ASSERT_TRUE(QDir().mkpath(AppFolder() + "av.cfg"));
    MakeWindow();
    EXPECT_TRUE(window_->isVisible());
    ASSERT_FALSE(sink_.Messages().empty());
    EXPECT_NE(sink_.Messages().front().text.find("Can not open Database"), std::string::npos);
    // Without a store, new conversions are expected to be disabled while Exit stays enabled.
    EXPECT_FALSE(window_->actNewConversion->isEnabled());
    EXPECT_TRUE(window_->actExit->isEnabled());
}

TEST_F(WindowTest, MenusToolBarAndPopupsHoldTheirEntries) {
    MakeWindow();
    QStringList menus;
    for (QAction* a : window_->menuBar()->actions())
        menus << a->text();
    // The top-level menu texts are compared with their & mnemonics and in order.
    EXPECT_EQ(menus, QStringList({"文件(&F)", "设置(&O)", "帮助(&H)"}));
    EXPECT_EQ(MenuTexts(window_->menuBar()->actions()[0]->menu()),
              QStringList({"添加单一任务", "添加批量任务", "-", "开始", "暂停", "停止", "-", "退出"}));
    EXPECT_EQ(MenuTexts(window_->menuBar()->actions()[1]->menu()), QStringList({"完成后关机", "-", "设置"}));
    EXPECT_EQ(MenuTexts(window_->TaskMenu()),
              QStringList({"删除(&R)", "-", "打开原始文件", "打开已经转换完的文件", "打开文件目录", "-",
                           "再次转换…", "移动到…"}));
    EXPECT_EQ(MenuTexts(window_->CategoryMenu()),
              QStringList({"打开文件夹", "-", "新建分类", "删除", "-", "属性"}));
    EXPECT_EQ(window_->actNewConversion->shortcut(), QKeySequence("Ctrl+N"));
    // The task list entry has no popup menu; a category has the category menu.
    EXPECT_EQ(window_->PopupMenuFor(window_->TreeModel()->TaskListIndex()), nullptr);
    EXPECT_EQ(window_->PopupMenuFor(window_->TreeModel()->CategoryIndex(1)), window_->CategoryMenu());
}

// Every action's enabling over the states a selection can be in, then what the task actions do.
TEST_F(WindowTest, ActionsEnableAndActByTheSelectionAndTheTasksStates) {
    // A copy of the sample media becomes the second finished task's output, so one history row has
    // an existing output and the other ("/gone/finished.mkv") does not.
    const QString existing_target = QString::fromStdString((dir_ / "done.mkv").string());
    QFile::copy(QString::fromStdString(Media("h264_aac.mp4").string()), existing_target);
    int films = 0;
    {
        auto store = OpenStore();
        StoreUnfinished(*store, QString::fromStdString(Media("h264_aac.mp4").string())); // row 0
        StoreUnfinished(*store, "/gone/away.avi");                                       // row 1
        StoreUnfinished(*store, QString::fromStdString(Media("h264_aac.mp4").string())); // row 2
        StoreUnfinished(*store, QString::fromStdString(Media("h264_aac.mp4").string())); // row 3
        StoreUnfinished(*store, QString::fromStdString(Media("h264_aac.mp4").string())); // row 4
        films = store->NewCategory("Films", QString::fromStdString((dir_ / "films").string()), 1);
        // The folder is made so Open Folder on "Films" has something to open; it is removed later
        // to provoke the warning.
        QDir().mkpath(QString::fromStdString((dir_ / "films").string()));
        // Stored two days ago, against one day ago on the next line: with history newest first,
        // existing_target is row 0 and the gone file row 1.
        StoreFinished(*store, films, "/gone/finished.mkv", QDateTime::currentDateTime().addDays(-2));
        StoreFinished(*store, films, existing_target, QDateTime::currentDateTime().addDays(-1));
    }
    MakeWindow();
    ASSERT_EQ(Rows(), 5);
    // States without converting: what the actions read is the status the task reports.
    Task(2)->SetStatus(St::stRunning);
    Task(3)->SetStatus(St::stPaused);
    Task(4)->SetStatus(St::stWaiting);
    // The last run's log, shown for Clear Log.
    Task(0)->AddLogLine("an old line");

    // One selection scenario: which list to use, which rows to select, and the exact task actions
    // expected enabled besides the always-enabled ones.
    struct Case {
        const char* what;
        QList<int> rows; // in the task list; empty: nothing selected
        bool history;    // the rows of "Films" instead
        QStringList enabled;
    };
    // Actions expected enabled in every case, whatever is selected.
    const QStringList always = {"actNewConversion", "actNewBatch", "actExit",
                                "actShutdown",      "actOptions",  "actAbout"};
    const QStringList task_actions = {"actStartTask",   "actPauseTask",    "actStopTask",
                                      "actDelTask",     "actOpenSource",   "actOpenConverted",
                                      "actExploreFile", "actConvertAgain", "actClearLog"};
    // Any task action not listed in a case must be disabled. Start, Pause and Stop follow any
    // selected row they apply to: {2, 1} enables Start for failed row 1 and Pause for running row
    // 2. The open actions and Convert Again appear only in one-row cases, and Clear Log follows
    // the focused row, so {0, 3} enables it through row 0's log.
    const std::vector<Case> cases = {
        {"nothing selected", {}, false, {}},
        {"a failed task with its source and log",
         {0},
         false,
         {"actStartTask", "actDelTask", "actOpenSource", "actClearLog"}},
        {"a failed task whose source is gone", {1}, false, {"actStartTask", "actDelTask"}},
        {"a running task", {2}, false, {"actPauseTask", "actStopTask", "actDelTask", "actOpenSource"}},
        {"a paused task", {3}, false, {"actStartTask", "actStopTask", "actDelTask", "actOpenSource"}},
        {"a waiting task", {4}, false, {"actStopTask", "actDelTask", "actOpenSource"}},
        {"a running task focused with a failed one",
         {2, 1},
         false,
         {"actStartTask", "actPauseTask", "actStopTask", "actDelTask"}},
        {"a failed task focused with a paused one",
         {0, 3},
         false,
         {"actStartTask", "actStopTask", "actDelTask", "actClearLog"}},
        // History rows come newest first.
        // Its output actions say that the file is gone.
        {"a finished task whose output is gone",
         {1},
         true,
         {"actDelTask", "actOpenSource", "actOpenConverted", "actExploreFile", "actConvertAgain",
          "actClearLog"}},
        {"a finished task whose output exists",
         {0},
         true,
         {"actDelTask", "actOpenSource", "actOpenConverted", "actExploreFile", "actConvertAgain",
          "actClearLog"}},
        {"two finished tasks", {0, 1}, true, {"actDelTask", "actClearLog"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QModelIndex entry =
            c.history ? window_->TreeModel()->CategoryIndex(films) : window_->TreeModel()->TaskListIndex();
        // The tree entry is changed only when the case needs another one; SelectRows then picks
        // rows in whatever list that entry shows.
        if (window_->Explorer()->currentIndex() != entry)
            window_->Explorer()->setCurrentIndex(entry);
        SelectRows(c.rows);
        // Enabling is read only after UpdateActions has run for the new selection.
        window_->UpdateActions();
        // Each name of both lists is checked; an action missing under that object name fails the
        // case rather than being skipped.
        for (const QString& name : always + task_actions) {
            auto* action = window_->findChild<QAction*>(name);
            ASSERT_NE(action, nullptr) << name.toStdString();
            EXPECT_EQ(action->isEnabled(), always.contains(name) || c.enabled.contains(name))
                << name.toStdString();
        }
    }

    // The tree side: the task list entry, the root category, a category below it.
    struct TreeCase {
        QModelIndex entry;
        QStringList enabled;
    };
    const QStringList category_actions = {"actOpenFolder", "actNewCategory", "actDelCategory",
                                          "actCategoryProp"};
    // The task list entry enables no category action, root category 1 enables all but Delete, and
    // "Films" enables all four.
    for (const TreeCase& c : {TreeCase{window_->TreeModel()->TaskListIndex(), {}},
                              TreeCase{window_->TreeModel()->CategoryIndex(1),
                                       {"actOpenFolder", "actNewCategory", "actCategoryProp"}},
                              TreeCase{window_->TreeModel()->CategoryIndex(films), category_actions}}) {
        window_->Explorer()->setCurrentIndex(c.entry);
        window_->UpdateActions();
        for (const QString& name : category_actions)
            EXPECT_EQ(window_->findChild<QAction*>(name)->isEnabled(), c.enabled.contains(name))
                << c.entry.data().toString().toStdString() << " " << name.toStdString();
    }

    // What they do.
    window_->Explorer()->setCurrentIndex(window_->TreeModel()->TaskListIndex());
    // Start, Pause and Stop act on every selected task they apply to.
    SelectRows({2, 3});
    // Both rows are selected, and Start must resume the paused row without disturbing the running
    // one.
    window_->actStartTask->trigger(); // the paused one is resumed, the running one left alone
    EXPECT_EQ(Task(2)->Status(), St::stRunning);
    EXPECT_EQ(Task(3)->Status(), St::stRunning);
    window_->actPauseTask->trigger();
    EXPECT_EQ(Task(2)->Status(), St::stPaused);
    EXPECT_EQ(Task(3)->Status(), St::stPaused);
    SelectRows({2, 3, 4});
    // Stop turns running, paused and waiting tasks alike into stError.
    window_->actStopTask->trigger(); // paused and waiting ones too
    for (int row : {2, 3, 4})
        EXPECT_EQ(Task(row)->Status(), St::stError) << row;
    SelectRows({0});
    // Recorded by shell_ as "open <source>", the first of the calls checked below.
    window_->actOpenSource->trigger();
    window_->actClearLog->trigger();
    // Clear Log empties both the task's log and the info panel, after which the action disables
    // itself because there is nothing left to clear.
    EXPECT_TRUE(Task(0)->Log().isEmpty());
    EXPECT_TRUE(window_->Info()->LogLines().isEmpty());
    EXPECT_FALSE(window_->actClearLog->isEnabled());
    window_->Explorer()->setCurrentIndex(window_->TreeModel()->CategoryIndex(films));
    SelectRows({0});
    window_->actOpenConverted->trigger();
    window_->actExploreFile->trigger();
    window_->actOpenFolder->trigger();
    // Calls are recorded in order: the source opened, the output opened, the output selected in
    // its folder, then the category folder.
    EXPECT_EQ(shell_.calls, QStringList({"open " + QString::fromStdString(Media("h264_aac.mp4").string()),
                                         "open " + existing_target, "select " + existing_target,
                                         "folder " + QString::fromStdString((dir_ / "films").string())}));
    // Enter (or a double click) on a finished row plays its output.
    shell_.calls.clear();
    window_->List()->setFocus();
    // Emitting activated directly stands for Enter or a double click; on a finished row it opens
    // the output only.
    emit window_->List()->activated(window_->List()->currentIndex());
    EXPECT_EQ(shell_.calls, QStringList({"open " + existing_target}));

    // Files and folders that are gone are named in a warning; nothing is opened, made or removed.
    shell_.calls.clear();
    sink_.Clear();
    // Row 1 of the history is the task whose output "/gone/finished.mkv" does not exist.
    SelectRows({1});
    window_->actOpenConverted->trigger();
    window_->actExploreFile->trigger();
    emit window_->List()->activated(window_->List()->currentIndex());
    // The folder is removed before Open Folder, so that action finds it missing too.
    ASSERT_TRUE(QDir(QString::fromStdString((dir_ / "films").string())).removeRecursively());
    window_->actOpenFolder->trigger();
    EXPECT_TRUE(shell_.calls.isEmpty()) << shell_.calls.join(", ").toStdString();
    const auto messages = sink_.Messages();
    // Four warnings: three from Open Converted, Explore File and activation, each naming the
    // missing file, then one from Open Folder naming the category and its folder.
    ASSERT_EQ(messages.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(messages[i].kind, MessageKind::Warning);
        EXPECT_NE(messages[i].text.find("/gone/finished.mkv"), std::string::npos) << messages[i].text;
    }
    EXPECT_EQ(messages[3].kind, MessageKind::Warning);
    EXPECT_NE(messages[3].text.find("Films"), std::string::npos) << messages[3].text;
    EXPECT_NE(messages[3].text.find((dir_ / "films").string()), std::string::npos) << messages[3].text;
    // The missing folder is not recreated by Open Folder.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString((dir_ / "films").string())));

    // Triggering the action switches the configuration's shutdown-when-done flag on.
    window_->actShutdown->trigger();
    EXPECT_TRUE(AVConfiguration().ShutdownWhenDone());
}

// "再次转换…" on a history row: the wizard gets the row's request and what it returns is a new task;
// the history row stays. Cancelled, nothing is added.
TEST_F(WindowTest, ConvertAgainOpensTheWizardWithAHistoryRowsRequestAndAddsANewTask) {
    int films = 0;
    const QString target = QString::fromStdString((dir_ / "films" / "done.mkv").string());
    {
        auto store = OpenStore();
        films = store->NewCategory("Films", QString::fromStdString((dir_ / "films").string()), 1);
        StoreFinished(*store, films, target);
    }
    MakeWindow();
    window_->Explorer()->setCurrentIndex(window_->TreeModel()->CategoryIndex(films));
    SelectRows({0});
    window_->UpdateActions();
    ASSERT_TRUE(window_->actConvertAgain->isEnabled());
    EXPECT_TRUE(window_->actConvertAgain->isVisible());

    // Each request is copied with Assign into an owned object, so it can still be checked after
    // the wizard returns.
    std::vector<std::unique_ptr<TConversionSettings>> given;
    bool cancel = true;
    window_->SetConvertAgainWizard([&](QWidget*, const TConversionSettings& request) {
        auto copy = std::make_unique<TConversionSettings>();
        copy->Assign(&request);
        given.push_back(std::move(copy));
        if (cancel)
            return std::unique_ptr<TConversionSettings>();
        // A new request in the same category; its target is expected to end in "/again.avi".
        auto again = EndlessRequest("again");
        again->SetCategoryId(films);
        return again;
    });
    window_->actConvertAgain->trigger();
    ASSERT_EQ(given.size(), 1u);
    EXPECT_EQ(given[0]->TargetFile(), target);
    EXPECT_EQ(given[0]->CategoryId(), films);
    EXPECT_EQ(given[0]->SourceFiles(), Task(0)->Settings().SourceFiles());
    // After the cancel, no task was added to the converting node.
    EXPECT_EQ(window_->Session().Tree()->ConvertingNode().Tasks().size(), 0u);

    cancel = false;
    window_->actConvertAgain->trigger();
    const auto& tasks = window_->Session().Tree()->ConvertingNode().Tasks();
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_TRUE(tasks[0]->Settings().TargetFile().endsWith("/again.avi"));
    EXPECT_EQ(Rows(), 1); // the history row stays
    // Stops the added conversion so it is not still running when the test ends.
    tasks[0]->Stop();

    // The task list has Start for failed tasks: no "再次转换…" there.
    window_->Explorer()->setCurrentIndex(window_->TreeModel()->TaskListIndex());
    window_->UpdateActions();
    // In the task list, Convert Again is both hidden and disabled, not merely disabled.
    EXPECT_FALSE(window_->actConvertAgain->isVisible());
    EXPECT_FALSE(window_->actConvertAgain->isEnabled());
}

TEST_F(WindowTest, StartRunsAFailedTaskAgainAndItsRowFollowsTheConversion) {
    {
        auto store = OpenStore();
        StoreUnfinished(*store, QString::fromStdString(Media("h264_aac.mp4").string()));
    }
    MakeWindow();
    ASSERT_EQ(Rows(), 1);
    SelectRows({0});
    // Stream copy on both video and audio gives the restarted task a conversion that finishes
    // within RunEventsUntil's wait.
    Task(0)->Settings().ConvertOptions()->VideoOptions()->SetVideoStreamCopy(true);
    Task(0)->Settings().ConvertOptions()->AudioOptions()->SetAudioStreamCopy(true);
    window_->actStartTask->trigger();
    // It completes and leaves the task list for the root category.
    ASSERT_TRUE(RunEventsUntil([&] { return Rows() == 0; }));
    window_->Explorer()->setCurrentIndex(window_->TreeModel()->CategoryIndex(1));
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Task(0)->Status(), St::stFinished);
    EXPECT_TRUE(QFile::exists(QString::fromStdString((dir_ / "out" / "restored.mkv").string())));
}

// A running task and one that is not selected together: the running one is stopped and stays,
// the other goes with its output file and store row; "删除原始文件" off keeps its source.
TEST_F(WindowTest, DeletingStopsRunningTasksAndDeletesTheOthers) {
    // The source is a copy, so deleting with "删除原始文件" off can be checked to leave it in place.
    const QString source = QString::fromStdString((dir_ / "source.mp4").string());
    QFile::copy(QString::fromStdString(Media("h264_aac.mp4").string()), source);
    const QString output = QString::fromStdString((dir_ / "out" / "restored.mkv").string());
    // An empty file is made at the restored task's target before the window opens; since that task
    // never wrote it, the delete must keep it.
    QDir().mkpath(QFileInfo(output).path());
    QFile(output).open(QIODevice::WriteOnly);
    {
        auto store = OpenStore();
        StoreUnfinished(*store, source);
    }
    MakeWindow();
    // The endless request adds a second row that keeps converting until stopped.
    window_->AddConversion(*EndlessRequest());
    ASSERT_EQ(Rows(), 2);
    TAVTask* endless = Task(1);
    const QString endless_output = endless->Settings().TargetFile();
    // Waits for the converter itself to run, so the delete meets a conversion in progress.
    ASSERT_TRUE(RunEventsUntil([&] { return endless->Converter().State() == TAVConverter::cvRunning; }));

    // "否" changes nothing.
    SelectRows({0, 1});
    AnswerNextModal([](QWidget* dialog) { FindButton(dialog, "否")->click(); });
    window_->actDelTask->trigger();
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(endless->Status(), St::stRunning);

    // The dialog defaults checked here: the source box off and the converted-file box on.
    AnswerNextModal([](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "是否删除？");
        for (QCheckBox* box : dialog->findChildren<QCheckBox*>()) {
            if (box->text() == "删除原始文件") {
                EXPECT_FALSE(box->isChecked());
            }
            if (box->text() == "删除已经转换的文件") {
                EXPECT_TRUE(box->isChecked());
            }
        }
        FindButton(dialog, "是")->click();
    });
    // The Delete key does what the action does: the running task is stopped, then deleted with
    // its partial output. The restored task never wrote the file at its target (it was there
    // before): that one stays.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // The key press goes to the list widget directly, as a focused list would receive it.
    QApplication::sendEvent(window_->List(), &del);
    EXPECT_EQ(Rows(), 0);
    EXPECT_TRUE(QFile::exists(output));
    EXPECT_FALSE(QFile::exists(endless_output));
    EXPECT_TRUE(QFile::exists(source));
    // Both tasks are gone from the store's converting tasks and from the session's converting
    // node.
    EXPECT_TRUE(OpenStore()->LoadConvertingTask().empty());
    EXPECT_TRUE(window_->Session().Tree()->ConvertingNode().Tasks().empty());
}

// Sends a drag enter and then a drop at (20, 20) with the files as local URLs; the one QMimeData
// on the stack serves both events. The enter counts as accepted only if the target also chose
// LinkAction.
void SendDrop(QWidget* target, const QStringList& files, bool* accepted_enter, bool* accepted_drop) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& f : files)
        urls << QUrl::fromLocalFile(f);
    data.setUrls(urls);
    const QPoint at(20, 20);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    *accepted_enter = enter.isAccepted() && enter.dropAction() == Qt::LinkAction;
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    *accepted_drop = drop.isAccepted();
}

TEST_F(WindowTest, OneDroppedFileOpensTheWizardAndSeveralOpenTheBatchWizard) {
    MakeWindow();
    QStringList opened;
    QList<QStringList> batches;
    // Replaces both wizards with recorders: the single-file one returns a request, so a task is
    // added; the batch one returns an empty pointer, so nothing is added.
    window_->SetWizards(
        [&](QWidget*, const QString& file) -> std::unique_ptr<TConversionSettings> {
            opened << file;
            return CopyRequest(1, "dropped");
        },
        [&](QWidget*, const QStringList& files) {
            batches << files;
            return std::unique_ptr<TConversionSettings>();
        });
    bool enter = false, drop = false;
    SendDrop(window_->List()->viewport(), {"/videos/a.avi", "/videos/b.avi"}, &enter, &drop);
    EXPECT_TRUE(enter);
    EXPECT_TRUE(drop);
    // The test waits for the batch wizard to be recorded instead of checking straight after the
    // drop is sent.
    ASSERT_TRUE(RunEventsUntil([&] { return !batches.isEmpty(); }));
    EXPECT_EQ(batches, QList<QStringList>({{"/videos/a.avi", "/videos/b.avi"}}));
    EXPECT_TRUE(opened.isEmpty());

    SendDrop(window_->List()->viewport(), {"/videos/a.avi"}, &enter, &drop);
    EXPECT_TRUE(enter);
    EXPECT_TRUE(drop);
    ASSERT_TRUE(RunEventsUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList({"/videos/a.avi"}));
    // The single-file drop must not call the batch wizard a second time.
    EXPECT_EQ(batches.size(), 1);
    // The wizard's request became a task.
    EXPECT_EQ(window_->Session().Tree()->ConvertingNode().Tasks().size(), 1u);

    // Nothing local (a web address) is refused.
    QMimeData remote;
    // A non-local URL is expected to be refused already at drag enter.
    remote.setUrls({QUrl("https://example.invalid/a.avi")});
    QDragEnterEvent enter_remote(QPoint(20, 20), Qt::CopyAction | Qt::LinkAction, &remote, Qt::LeftButton,
                                 Qt::NoModifier);
    QApplication::sendEvent(window_->List()->viewport(), &enter_remote);
    EXPECT_FALSE(enter_remote.isAccepted());
}

TEST_F(WindowTest, TheNewConversionWizardOpensAndCancelAddsNothing) {
    MakeWindow();
    QString title;
    AnswerNextModal([&](QWidget* dialog) {
        title = dialog->windowTitle();
        // Rejecting the dialog is the cancel; no row may appear afterwards.
        static_cast<QDialog*>(dialog)->reject();
    });
    window_->actNewConversion->trigger();
    EXPECT_EQ(title, "新建转换");
    EXPECT_EQ(Rows(), 0);
}

TEST_F(WindowTest, ClosingAndExitAskWhileAnyConversionIsUnfinishedWhateverTheListShows) {
    MakeWindow();
    window_->AddConversion(*EndlessRequest());
    ASSERT_TRUE(RunEventsUntil([&] { return Rows() == 1 && Task(0)->Status() == St::stRunning; }));
    TAVTask* task = Task(0);
    const QString output = task->Settings().TargetFile();
    // The question counts the one running conversion.
    const std::string question = "1 个转换尚未完成。停止它们并退出吗？";
    // A history category shows nothing that converts; "no" (the recording sink's answer) keeps it all.
    window_->Explorer()->setCurrentIndex(window_->TreeModel()->CategoryIndex(1));
    // close() returns false because the fixture's sink answers no.
    EXPECT_FALSE(window_->close());
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(sink_.Texts(), std::vector<std::string>{question});
    EXPECT_EQ(sink_.Messages().front().kind, MessageKind::Warning); // a question, not an error
    // After 200 ms the task is still running: the refused close left it alone.
    RunEventsFor(200ms);
    EXPECT_EQ(task->Status(), St::stRunning);

    // Exit with the task paused asks too.
    task->Pause();
    sink_.Clear();
    window_->actExit->trigger();
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(sink_.Texts(), std::vector<std::string>{question});
    EXPECT_EQ(task->Status(), St::stPaused);

    // "Yes" stops it as Stop does: the output written so far plays.
    {
        // This sink answers yes and exists only within this block.
        RecordingMessageSink yes(true);
        window_->actExit->trigger();
        EXPECT_FALSE(window_->isVisible());
    }
    // Waits until the stopped task reports stError and its converter is idle, then the partial
    // output must decode without errors.
    ASSERT_TRUE(RunEventsUntil([&] { return task->Status() == St::stError && !task->Converter().IsBusy(); }));
    std::string errors;
    EXPECT_TRUE(DecodesCleanly(output.toStdString(), &errors)) << errors;
}

TEST_F(WindowTest, LogLinesInABurstShowTogether) {
    {
        auto store = OpenStore();
        StoreUnfinished(*store, "/gone/a.avi");
    }
    MakeWindow();
    SelectRows({0});
    // Waits for the panel to be empty first, so the update counter starts from a settled panel.
    ASSERT_TRUE(RunEventsUntil([&] { return window_->Info()->LogLines().isEmpty(); }));
    const int before = window_->Info()->LogUpdates();
    // 300 lines arrive without the event loop running in between.
    for (int i = 1; i <= 300; ++i)
        Task(0)->AddLogLine(QString("line %1").arg(i));
    RunEventsFor(300ms);
    const QStringList shown = window_->Info()->LogLines();
    // The panel keeps only TAVTask::kMaxLogLines lines, ending with the newest, and the burst
    // causes at most four updates.
    ASSERT_EQ(shown.size(), TAVTask::kMaxLogLines);
    EXPECT_EQ(shown.last(), "line 300");
    EXPECT_LE(window_->Info()->LogUpdates() - before, 4);
}

} // namespace
} // namespace vc::test

namespace vc::test {
namespace {

TEST_F(WindowTest, TheSetupWizardShowsOnTheFirstRunOnly) {
    // The first-run flag is set before the window is made, so Started() has to show the setup
    // wizard.
    AVConfiguration().SetFirstRun(true);
    MakeWindow();
    QString title;
    AnswerNextModal([&](QWidget* wizard) {
        title = wizard->windowTitle();
        static_cast<QDialog*>(wizard)->reject();
    });
    // The wizard is cancelled, yet FirstRun() must be false afterwards.
    window_->Started();
    EXPECT_EQ(title, "设置向导");
    EXPECT_FALSE(AVConfiguration().FirstRun());
    title.clear();
    // The second answer waits up to 300 ms; RunEventsFor(400 ms) outlasts it, so an empty title
    // means no wizard appeared.
    AnswerNextModal(
        [&](QWidget* wizard) {
            title = wizard->windowTitle();
            static_cast<QDialog*>(wizard)->reject();
        },
        std::chrono::milliseconds(300));
    window_->Started();
    RunEventsFor(std::chrono::milliseconds(400));
    EXPECT_TRUE(title.isEmpty());
}

TEST_F(WindowTest, ACompletedTaskRaisesTheAlertAfterItsEvent) {
    AVConfiguration().SetShowAlert(true);
    MakeWindow();
    window_->AddConversion(*CopyRequest(1, "alerted"));
    // The alert is looked up as a top-level widget by its class name.
    EXPECT_TRUE(RunEventsUntil([] { return FindTopLevel("vc::gui::TAVDesktopAlert") != nullptr; }));
    // The completed task has left the task list by the time its alert is shown.
    EXPECT_EQ(Rows(), 0);
}

} // namespace
} // namespace vc::test
