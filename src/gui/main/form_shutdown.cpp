/*
 * Counts down to a power-off and lets the user confirm it early or call it off. TFormShutdown
 * ticks once a second from the given count. Exactly one of Fire (zero reached, or the now button)
 * or reject (cancel, Escape, close) takes effect: it stops the timer and emits ShutdownNow or
 * Cancelled. TShutdownCountdown is the SystemShutdown handed out. Its PowerOff queues Open on the
 * parent. Open builds the window, or powers off at once when the count is not positive, and
 * connects ShutdownNow to the real target and Cancelled to the callback. The window is held
 * through a QPointer, so once it is deleted the countdown can open another.
 */
#include "gui/main/form_shutdown.h"

#include "platform/message_sink.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace vc::gui {

TFormShutdown::TFormShutdown(int seconds, QWidget* parent)
    : QDialog(parent), timer_(new QTimer(this)), seconds_left_(std::max(seconds, 0)) {
    setObjectName("FormShutdown");
    setWindowTitle(tr("关机"));
    // Once the window is deleted, TShutdownCountdown's QPointer reads null, which is what lets a
    // later PowerOff open a new window.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::NonModal);

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    lblCountdown = new QLabel(this);
    lblCountdown->setObjectName("lblCountdown");
    btnShutdownNow = new QPushButton(tr("立即关机"), this);
    btnShutdownNow->setObjectName("btnShutdownNow");
    btnCancel = new QPushButton(tr("取消"), this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setDefault(true); // Enter keeps the computer on

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(lblCountdown, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnShutdownNow);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    connect(btnShutdownNow, &QPushButton::clicked, this, &TFormShutdown::Fire);
    connect(btnCancel, &QPushButton::clicked, this, &TFormShutdown::reject);
    connect(timer_, &QTimer::timeout, this, &TFormShutdown::Tick);
    ShowSecondsLeft();
    // The full count is already on the label before the first tick.
    timer_->start(1000);
}

void TFormShutdown::ShowSecondsLeft() {
    lblCountdown->setText(tr("将在 %1 秒后关机").arg(seconds_left_));
}

// Counting from 3 shows 2, 1, then 0, and fires on that third tick, so the power-off comes about
// `seconds` after opening.
void TFormShutdown::Tick() {
    if (seconds_left_ > 0)
        --seconds_left_;
    ShowSecondsLeft();
    if (seconds_left_ == 0)
        Fire();
}

void TFormShutdown::Fire() {
    // The guard ensures ShutdownNow is sent at most once, even if the now button and the last tick
    // both arrive, and never after a cancel.
    if (decided_)
        return;
    decided_ = true;
    timer_->stop();
    emit ShutdownNow();
    done(QDialog::Accepted);
}

void TFormShutdown::reject() {
    if (!decided_) {
        decided_ = true;
        timer_->stop();
        emit Cancelled();
    }
    // The dialog closes on every call, but Cancelled is emitted only if nothing was decided yet.
    QDialog::reject();
}

TShutdownCountdown::TShutdownCountdown(SystemShutdown* target, QWidget* parent,
                                       std::function<void()> cancelled)
    : target_(target), parent_(parent), cancelled_(std::move(cancelled)) {}

TShutdownCountdown::~TShutdownCountdown() {
    // If the window already closed and deleted itself, data() is null and the delete does nothing.
    delete window_.data();
}

void TShutdownCountdown::PowerOff() {
    // While a window is open or an Open is queued, repeated requests are dropped; without a parent
    // nothing can be shown.
    if (window_ || pending_ || !parent_)
        return;
    pending_ = true;
    // Asked inside a converter's event: the window is made once that event is over.
    QMetaObject::invokeMethod(
        parent_, [this] { Open(); }, Qt::QueuedConnection);
}

void TShutdownCountdown::Open() {
    // The flag is cleared before the early returns, so a later PowerOff can queue again.
    pending_ = false;
    // The parent may have been destroyed between queueing and running.
    if (window_ || !parent_)
        return;
    if (seconds_ <= 0) {
        // Nothing to count down: as "立即关机".
        try {
            target_->PowerOff();
        } catch (const std::exception& e) {
            CurrentMessageSink().Show(MessageKind::Error, "Error", e.what());
        }
        return;
    }
    // Over a modal dialog (a wizard the user left open) the window belongs to that dialog, or the
    // dialog would keep its Cancel out of reach; it comes back to the main window when the dialog
    // is done, still counting.
    auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    window_ = new TFormShutdown(seconds_, modal ? modal : parent_);
    if (modal)
        QObject::connect(modal, &QDialog::finished, window_, [window = window_, parent = parent_] {
            if (!window)
                return;
            const QPoint place = window->pos();
            window->setParent(parent, window->windowFlags());
            window->move(place);
            window->show();
        });
    QObject::connect(window_, &TFormShutdown::ShutdownNow, window_, [this] {
        try {
            target_->PowerOff();
        } catch (const std::exception& e) {
            // The system refused: the computer stays on and says why.
            CurrentMessageSink().Show(MessageKind::Error, "Error", e.what());
        }
    });
    QObject::connect(window_, &TFormShutdown::Cancelled, window_, [this] {
        if (cancelled_)
            cancelled_();
    });
    window_->show();
    window_->raise();
    window_->activateWindow();
}

} // namespace vc::gui
