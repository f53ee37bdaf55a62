#include "gui/main/frame_list.h"

#include "gui/main/progress_delegate.h"
#include "gui/models/history_list_model.h"
#include "gui/models/task_list_model.h"
#include "tasks/node_object.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMimeData>
#include <QSettings>
#include <QUrl>
#include <algorithm>

namespace vc::gui {

namespace {

QStringList LocalFiles(const QMimeData* data) {
    QStringList files;
    if (!data)
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}

} // namespace

TFrameList::TFrameList(QWidget* parent) : QTreeView(parent) {
    setObjectName("lvTasks");
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    // Files are dropped on the list; history rows are dragged from it onto a category of the tree
    // (only the history's rows can be dragged).
    setDragDropMode(QAbstractItemView::DragDrop);
    setDragEnabled(true);
    setDefaultDropAction(Qt::CopyAction);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    // A column's fitted width comes from the rows on screen alone: by default the view measures a
    // thousand rows around them, for every column, each time a page of a long history arrives.
    header()->setResizeContentsPrecision(0);
    setItemDelegate(new TProgressDelegate(this)); // the progress cells as bars

    header()->setSortIndicatorShown(false);
    // A column the history has no order for keeps the order shown.
    connect(header(), &QHeaderView::sortIndicatorChanged, this, [this](int section, Qt::SortOrder) {
        if (ShowsHistory() && !THistoryListModel::IsSortable(section))
            header()->setSortIndicator(history_->SortColumn(), history_->SortOrder());
    });

    // The widths the user gave the columns, as the last run left them.
    QSettings settings(QStringLiteral("Velvox"), QStringLiteral("VideoConverter"));
    settings.beginGroup(QStringLiteral("MainWindow/ColumnWidths"));
    for (const QString& kind : {QStringLiteral("TaskList"), QStringLiteral("History")})
        for (const QVariant& width : settings.value(kind).toList())
            user_widths_[kind].push_back(std::max(0, width.toInt()));
    connect(header(), &QHeaderView::sectionResized, this, [this](int section, int, int width) {
        if (sizing_ || !model() || section < 0 || section >= model()->columnCount())
            return;
        std::vector<int>& widths = UserWidths();
        if (static_cast<int>(widths.size()) <= section)
            widths.resize(section + 1, 0);
        widths[section] = width;
        SaveUserWidths();
    });

    fit_timer_.setSingleShot(true);
    fit_timer_.setInterval(0);
    connect(&fit_timer_, &QTimer::timeout, this, &TFrameList::FitColumns);

    repaint_timer_.setInterval(kRepaintIntervalMs);
    connect(&repaint_timer_, &QTimer::timeout, this, &TFrameList::Tick);
    repaint_timer_.start();
}

void TFrameList::SetTaskModel(TTaskListModel* model) {
    model_ = model;
    FitWhenFilled(model);
    ShowTaskList();
}

void TFrameList::SetHistoryModel(THistoryListModel* model) {
    history_ = model;
    FitWhenFilled(model);
}

void TFrameList::FitWhenFilled(QAbstractItemModel* model) {
    connect(model, &QAbstractItemModel::modelReset, this, [this, model] {
        if (this->model() == model)
            ApplyColumnWidths();
    });
    // A history inserts a page at a time: its columns are fitted once per page, after the view has
    // laid the page out (measuring at once would lay out the whole list inside the insert, and
    // the view fetches a page ahead while it lays out).
    connect(model, &QAbstractItemModel::rowsInserted, this, [this, model] {
        if (this->model() != model)
            return;
        if (model == history_)
            fit_timer_.start();
        else
            FitColumns();
    });
}

bool TFrameList::ShowsHistory() const {
    return history_ && model() == history_;
}

void TFrameList::ShowTaskList() {
    if (!model_ || model() == model_)
        return;
    setSortingEnabled(false);
    header()->setSortIndicatorShown(false);
    Show(model_);
}

void TFrameList::ShowHistory() {
    if (!history_ || model() == history_)
        return;
    Show(history_);
    header()->setSortIndicator(history_->SortColumn(), history_->SortOrder());
    header()->setSortIndicatorShown(true);
    setSortingEnabled(true);
}

void TFrameList::Show(QAbstractItemModel* model) {
    QItemSelectionModel* previous = selectionModel();
    sizing_ = true; // the header's new sections are not the user's widths
    setModel(model);
    sizing_ = false;
    // A new model brings a new selection model; the old one is the view's to free.
    if (previous && previous != selectionModel())
        previous->deleteLater();
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &TFrameList::SelectionChanged);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &TFrameList::SelectionChanged);
    ApplyColumnWidths();
}

QString TFrameList::ListKind() const {
    return ShowsHistory() ? QStringLiteral("History") : QStringLiteral("TaskList");
}

std::vector<int>& TFrameList::UserWidths() {
    return user_widths_[ListKind()];
}

void TFrameList::SaveUserWidths() const {
    QSettings settings(QStringLiteral("Velvox"), QStringLiteral("VideoConverter"));
    settings.beginGroup(QStringLiteral("MainWindow/ColumnWidths"));
    for (const auto& [kind, widths] : user_widths_) {
        QVariantList list;
        for (int width : widths)
            list << width;
        settings.setValue(kind, list);
    }
}

void TFrameList::ApplyColumnWidths() {
    if (!model())
        return;
    const std::vector<TColumn> columns = ShowsHistory() ? TConvertedNode::Columns() : model_->Columns();
    const std::vector<int>& user = UserWidths();
    sizing_ = true;
    for (int i = 0; i < static_cast<int>(columns.size()); ++i)
        header()->resizeSection(i, i < static_cast<int>(user.size()) && user[i] > 0 ? user[i]
                                                                                    : columns[i].Width);
    sizing_ = false;
    FitColumns();
}

void TFrameList::FitColumns() {
    if (!model())
        return;
    // The set widths are the least: a caption (longer in English) or a cell that would be cut
    // off widens its column. Only the rows on screen are measured. A column the user sized stays.
    const std::vector<int>& user = UserWidths();
    sizing_ = true;
    for (int i = 0; i < model()->columnCount(); ++i) {
        if (i < static_cast<int>(user.size()) && user[i] > 0)
            continue;
        const int wanted = std::max(header()->sectionSizeHint(i), sizeHintForColumn(i));
        if (wanted > header()->sectionSize(i))
            header()->resizeSection(i, wanted);
    }
    sizing_ = false;
}

std::pair<int, int> TFrameList::VisibleRows() const {
    if (!model() || model()->rowCount() == 0)
        return {0, -1};
    const QModelIndex top = indexAt(QPoint(1, 1));
    const QModelIndex bottom = indexAt(QPoint(1, viewport()->height() - 2));
    const int first = top.isValid() ? top.row() : 0;
    const int last = bottom.isValid() ? bottom.row() : model()->rowCount() - 1;
    return {first, last};
}

QList<int> TFrameList::SelectedRows() const {
    QList<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TFrameList::Tick() {
    // Only the rows on screen are read again, and only while there is something new to show:
    // a long history costs nothing while nothing converts.
    if (model_ && model() == model_ && isVisible() && model_->NeedsRefresh()) {
        const auto [first, last] = VisibleRows();
        model_->RefreshRows(first, last);
    }
    emit Ticked();
}

void TFrameList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        if (!SelectedRows().isEmpty())
            emit DeleteRequested();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

Qt::DropAction TFrameList::DropActionFor(const QStringList& files) {
    return files.isEmpty() ? Qt::IgnoreAction : Qt::LinkAction;
}

void TFrameList::dragEnterEvent(QDragEnterEvent* event) {
    const Qt::DropAction action = DropActionFor(LocalFiles(event->mimeData()));
    if (action == Qt::IgnoreAction ||
        !(event->possibleActions() & (Qt::CopyAction | Qt::MoveAction | Qt::LinkAction))) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void TFrameList::dragMoveEvent(QDragMoveEvent* event) {
    const Qt::DropAction action = DropActionFor(LocalFiles(event->mimeData()));
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void TFrameList::dropEvent(QDropEvent* event) {
    const QStringList files = LocalFiles(event->mimeData());
    if (DropActionFor(files) == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::LinkAction);
    event->accept();
    // After the drop returns: the wizard is modal, and the drag source waits for the answer.
    QMetaObject::invokeMethod(
        this, [this, files] { emit FilesDropped(files); }, Qt::QueuedConnection);
}

} // namespace vc::gui
