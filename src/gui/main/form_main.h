#pragma once
// The main window: the category tree on the left, the task list and the focused task's log on
// the right, the menus, the tool bar and the actions on tasks and categories.
//
// It receives the task layer's events (TTaskEvents) and passes them to the task list model and
// the history model, which keep their rows by task id; the focused task's log goes to the
// information frame, the completion alert to the desktop alert. The selection is the window's
// own: the actions hand the task layer the ids of the selected rows. All of it on the main thread.
#include "tasks/task_events.h"

#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QTimer;

namespace vc {
class SystemShutdown;
class TAVTask;
class TNodeObject;
class TConversionSettings;
class TConvertedNode;
} // namespace vc

namespace vc::gui {

class TCategoryTreeModel;
class TDesktopSession;
class TFrameExplorer;
class TFrameInfo;
class TFrameList;
class TShutdownCountdown;
class THistoryListModel;
class TTaskListModel;

class TFormMain : public QMainWindow, public TTaskEvents {
    Q_OBJECT

public:
    // Start-up: opens the store (an error is shown and the window still opens), the slot pool,
    // builds the tree and selects the task list, which shows the unfinished tasks as failed.
    // `shutdown` is what "完成后关机" powers off through; null never powers off.
    explicit TFormMain(SystemShutdown* shutdown = nullptr, QWidget* parent = nullptr);
    ~TFormMain() override;

    // Once the window is on the screen: the setup wizard on the first run.
    void Started();
    // Whether the window's size and place came from the last run (then it is shown as it was
    // left; a first start shows it maximised).
    bool RestoredGeometry() const { return restored_geometry_; }

    // A request from the new-conversion wizard: one task, started at once.
    void AddConversion(const TConversionSettings& settings);
    // A request from the batch wizard: one task per line of SourceFiles; the first task's request
    // lists every file, the next all but the first, and so on.
    void AddBatch(const TConversionSettings& settings);
    // The wizards the window opens (replaceable, for tests).
    using NewConversionWizard = std::function<std::unique_ptr<TConversionSettings>(QWidget*, const QString&)>;
    using BatchWizard = std::function<std::unique_ptr<TConversionSettings>(QWidget*, const QStringList&)>;
    void SetWizards(NewConversionWizard new_conversion, BatchWizard batch);
    // The wizard "再次转换…" opens, filled from a history row's request (replaceable, for tests).
    using ConvertAgainWizard =
        std::function<std::unique_ptr<TConversionSettings>(QWidget*, const TConversionSettings&)>;
    void SetConvertAgainWizard(ConvertAgainWizard wizard) { convert_again_wizard_ = std::move(wizard); }
    // Files dropped on the list or given to the program: one file opens the new-conversion
    // wizard with it, several files (or a folder) the batch wizard with them all.
    void OpenFiles(const QStringList& files);
    // How a finished task is announced (the desktop alert unless replaced; the program sets the
    // desktop's notifications when there are any). Called on the main thread, after the event.
    using CompletionAlert = std::function<void(const QString& target_file)>;
    void SetCompletionAlert(CompletionAlert alert);
    // What "完成后关机" does when the last conversion ends: a window counts down this long, then
    // powers off unless cancelled.
    TShutdownCountdown& ShutdownCountdown() const { return *shutdown_countdown_; }

    // Enables the actions for the current selection and the tasks' states.
    void UpdateActions();

    TDesktopSession& Session() const { return *session_; }
    TFrameExplorer* Explorer() const { return explorer_; }
    TFrameList* List() const { return list_; }
    TFrameInfo* Info() const { return info_; }
    TTaskListModel* ListModel() const { return list_model_; }
    THistoryListModel* HistoryModel() const { return history_model_; }
    // The task of a row of the list shown: an unfinished task, or a history row's task read
    // whole from the store (kept by its category until the category is shown again). Null out
    // of range. Read afresh at every call: the window keeps ids, not tasks.
    TAVTask* TaskAt(int row) const;
    // The selected tree entry: the task list node or a history category; null when none.
    TNodeObject* SelectedNode() const;
    TCategoryTreeModel* TreeModel() const { return tree_model_; }
    QMenu* TaskMenu() const { return pmTasks; }
    QMenu* CategoryMenu() const { return pmConverted; }
    // The categories' popup for the node at a tree position (null for the task list entry).
    QMenu* PopupMenuFor(const QModelIndex& tree_index) const;

    // TTaskEvents
    void TaskAdded(std::int64_t id) override;
    void TaskChanged(std::int64_t id) override;
    void TaskLogChanged(std::int64_t id) override;
    void TaskRemoved(std::int64_t id) override;
    void TaskFiled(std::int64_t id, int category_id) override;
    void CategoryRemoved(int category_id) override;
    void ShowCompletionAlert(const QString& target_file) override;

    // Brings the task list up to date with the other running copies on the same store (vconv,
    // another window); a timer does this every kFollowIntervalMs.
    void FollowOtherCopies();
    static constexpr int kFollowIntervalMs = 1000;

    // The main window's actions.
    QAction* actNewConversion = nullptr;
    QAction* actNewBatch = nullptr;
    QAction* actStartTask = nullptr;
    QAction* actPauseTask = nullptr;
    QAction* actStopTask = nullptr;
    QAction* actExit = nullptr;
    QAction* actShutdown = nullptr;
    QAction* actOptions = nullptr;
    QAction* actAbout = nullptr;
    // On tasks (the list's popup menu).
    QAction* actDelTask = nullptr;
    QAction* actOpenSource = nullptr;
    QAction* actOpenConverted = nullptr;
    QAction* actExploreFile = nullptr;
    QAction* actConvertAgain = nullptr; // a history row's request, through the wizard, as a new task
    QAction* actMoveTasks = nullptr;    // history rows into another category
    // On the focused category (the tree's popup menu).
    QAction* actOpenFolder = nullptr;
    QAction* actNewCategory = nullptr;
    QAction* actDelCategory = nullptr;
    QAction* actCategoryProp = nullptr;
    // On the shown log.
    QAction* actClearLog = nullptr;

protected:
    // Asks "N conversions are unfinished. Stop them and quit?" while any task of this program
    // converts, waits or is paused: yes stops them as Stop does, no keeps the window.
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateFrames();
    void TreeSelectionChanged(const QModelIndex& current);
    void ListSelectionChanged();

    void NewConversion(const QString& dropped_file);
    void NewBatch(const QStringList& files);
    void StartTask();
    void PauseTask();
    void StopTask();
    void DeleteTasks();
    void OpenSource();
    void OpenConverted();
    void ExploreConverted();
    void ConvertAgain();
    // Files the selected history rows (or `ids`, dropped on the tree) in another category, asked
    // with the move dialog (`category_id` chosen at first).
    void MoveTasks(std::vector<std::int64_t> ids, int category_id);
    void OpenFolder();
    void NewCategory();
    void DeleteCategory();
    void CategoryProperties();
    void ClearLog();

    // The ids of the list's rows: of a row, of the focused row (0: none), of the selected rows.
    std::int64_t IdAt(int row) const;
    std::int64_t FocusedId() const;
    std::vector<std::int64_t> SelectedIds() const;
    // The task of an id of the list shown (a history row's is opened from the store), or null.
    TAVTask* TaskOf(std::int64_t id) const;
    TConvertedNode* FocusedCategory() const;
    void ShowFocusedLog();

    std::unique_ptr<TShutdownCountdown> shutdown_countdown_; // outlives the session that calls it
    std::unique_ptr<TDesktopSession> session_;
    TCategoryTreeModel* tree_model_ = nullptr;
    TTaskListModel* list_model_ = nullptr;
    THistoryListModel* history_model_ = nullptr;
    TFrameExplorer* explorer_ = nullptr;
    TFrameList* list_ = nullptr;
    TFrameInfo* info_ = nullptr;
    QMenu* pmTasks = nullptr;
    QMenu* pmConverted = nullptr;
    QTimer* follow_timer_ = nullptr;
    NewConversionWizard new_conversion_wizard_;
    BatchWizard batch_wizard_;
    ConvertAgainWizard convert_again_wizard_;
    CompletionAlert completion_alert_;
    // Stops every task that converts, waits or is paused.
    void StopAll();
    void RestoreLayout();
    void SaveLayout() const;
    // The desktop session ends: the tasks are stopped and the configuration saved, unasked.
    void SessionEnding();
    bool exiting_ = false; // the session ends: closing asks nothing
    bool restored_geometry_ = false;
};

} // namespace vc::gui
