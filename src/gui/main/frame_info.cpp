/*
 * Shows the focused task's log in a list tab. ShowLog only stores the newest lines, and a
 * single-shot timer writes them after kLogCoalesceMs, so a burst of updates costs one model reset.
 */
#include "gui/main/frame_info.h"

#include <QListView>
#include <QStringListModel>
#include <QTreeView>

namespace vc::gui {

TFrameInfo::TFrameInfo(QWidget* parent) : QTabWidget(parent) {
    setObjectName("pcInfo");
    // "Task Info" has no rows to show; it stays hidden as it always was.
    auto* info = new QTreeView(this);
    info->setObjectName("tvTaskInfo");
    addTab(info, tr("Task Info"));
    setTabVisible(0, false);

    log_list_ = new QListView(this);
    log_list_->setObjectName("lbLog");
    log_list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    log_list_->setContextMenuPolicy(Qt::ActionsContextMenu);
    log_list_->setUniformItemSizes(true);
    log_model_ = new QStringListModel(this);
    log_list_->setModel(log_model_);
    addTab(log_list_, tr("日志"));
    setCurrentIndex(1);

    coalesce_.setSingleShot(true);
    coalesce_.setInterval(kLogCoalesceMs);
    connect(&coalesce_, &QTimer::timeout, this, &TFrameInfo::FlushLog);
}

void TFrameInfo::ShowLog(const QStringList& lines) {
    // Only the latest lines are kept. If ShowLog is called at 0 ms and again just before the
    // interval ends, one flush shows the second set.
    pending_ = lines;
    has_pending_ = true;
    // An already running timer is not restarted, so steady updates still reach the screen once per
    // interval.
    if (!coalesce_.isActive())
        coalesce_.start();
}

void TFrameInfo::FlushLog() {
    if (!has_pending_)
        return;
    has_pending_ = false;
    coalesce_.stop();
    // When the lines are unchanged, the model is not reset, the counter stays the same and the
    // list is not scrolled.
    if (pending_ == log_model_->stringList())
        return;
    log_model_->setStringList(pending_);
    ++log_updates_;
    log_list_->scrollToBottom();
}

QStringList TFrameInfo::LogLines() const {
    return has_pending_ ? pending_ : log_model_->stringList();
}

} // namespace vc::gui
