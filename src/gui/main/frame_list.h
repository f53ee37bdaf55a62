#pragma once
// The task list on the right: the rows of the selected tree entry, many selectable, whole rows.
// It repaints the cells of the rows on screen from a timer while tasks convert, takes dropped
// files and folders, and turns the Delete key into a delete request.
#include <QStringList>
#include <QTimer>
#include <QTreeView>
#include <map>
#include <vector>

namespace vc::gui {

class THistoryListModel;
class TTaskListModel;

class TFrameList : public QTreeView {
    Q_OBJECT

public:
    // Four repaints a second.
    static constexpr int kRepaintIntervalMs = 250;

    explicit TFrameList(QWidget* parent = nullptr);

    // The two lists it shows: the unfinished tasks (the default) or a history category, sorted
    // by a click on a column's header.
    void SetTaskModel(TTaskListModel* model);
    void SetHistoryModel(THistoryListModel* model);
    void ShowTaskList();
    void ShowHistory();
    bool ShowsHistory() const;
    // Sets the header's sections to the shown list's column widths, widened where a caption or a
    // cell on screen would be cut off (FitColumns: once when the list is filled and once per page
    // added). A width the user gave a column (by dragging its edge) is kept for that list, across
    // runs, and never fitted.
    void ApplyColumnWidths();
    void FitColumns();
    // The model rows on screen, first and last; (0, -1) when none.
    std::pair<int, int> VisibleRows() const;
    // Selected model rows, ascending.
    QList<int> SelectedRows() const;

    // The drop effect for these local files: link for one or more, none for nothing local.
    static Qt::DropAction DropActionFor(const QStringList& files);

signals:
    void DeleteRequested();
    // The selection or the current row changed (whichever list is shown).
    void SelectionChanged();
    void FilesDropped(const QStringList& files);
    // After each repaint tick (the window updates its actions then).
    void Ticked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void Tick();
    void Show(QAbstractItemModel* model);
    void FitWhenFilled(QAbstractItemModel* model);
    // The widths the user gave the shown list's columns (0: none), by list: "TaskList", "History".
    QString ListKind() const;
    std::vector<int>& UserWidths();
    void SaveUserWidths() const;
    std::map<QString, std::vector<int>> user_widths_;
    bool sizing_ = false; // the list sets widths itself: not the user's

    TTaskListModel* model_ = nullptr;
    THistoryListModel* history_ = nullptr;
    QTimer repaint_timer_;
    QTimer fit_timer_; // one fitting for the pages a history inserted since the last
};

} // namespace vc::gui
