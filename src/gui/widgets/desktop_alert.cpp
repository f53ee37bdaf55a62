/*
 * Builds the completion alert from fixed-position children and runs its life through one
 * QPropertyAnimation on windowOpacity: fade in, then the single-shot stay timer, then fade out and
 * close, with the animation's finished connection replaced for each phase. Every alert is listed
 * in a function-local vector from construction to destruction, and PlaceOpenAlerts walks that list
 * oldest first, giving each alert the next free slot counted up and leftward from the primary
 * screen's bottom right corner, skipping slots that overlap visible dialog buttons. Mouse handling
 * tells a click on the message from a drag by the platform's start-drag distance; a dragged alert
 * is never placed again.
 */
#include "gui/widgets/desktop_alert.h"

#include "gui/widgets/app_emblem.h"
#include "platform/message_boxes.h"
#include "platform/shell.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <vector>

namespace vc::gui {

namespace {

// The alerts open now, oldest first; a new one goes above them. Main thread only.
std::vector<TAVDesktopAlert*>& OpenAlerts() {
    // The constructor adds and the destructor removes, so the order is creation order and the
    // oldest alert gets the lowest slot.
    static std::vector<TAVDesktopAlert*> alerts;
    return alerts;
}

// A path that wraps at its separators (a zero-width space after each) and, when very long, is
// cut in the middle so the message keeps to its box.
QString WrappablePath(const QString& path, const QFontMetrics& metrics, int line_width, int lines) {
    // The path may take all lines but half of the last one, leaving room for the text that follows
    // it; with a 208 pixel box and 3 lines that is 520 pixels.
    const QString shown = metrics.elidedText(path, Qt::ElideMiddle, line_width * lines - line_width / 2);
    QString out;
    // Roughly one extra character per eight for the inserted break points.
    out.reserve(shown.size() + shown.size() / 8);
    for (const QChar c : shown) {
        out += c;
        if (c == '/' || c == '\\' || c == '_' || c == '-' || c == '.')
            out += QChar(0x200b);
    }
    return out;
}

} // namespace

TAVDesktopAlert::TAVDesktopAlert(const QString& target_file, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      target_file_(target_file.trimmed()) {
    // Closing at the end of the fade-out then deletes the alert, and the destructor takes it off
    // the list.
    setAttribute(Qt::WA_DeleteOnClose);
    // Showing the alert does not take focus from the window the user is working in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setObjectName("DesktopAlert");
    setFixedSize(kWidth, kHeight);
    setWindowTitle(tr("任务完成"));

    auto* picture = new QLabel(this);
    picture->setPixmap(AppEmblemPixmap(32, devicePixelRatioF()));
    picture->setGeometry(10, 10, 32, 32);

    lblHeader_ = new QLabel(tr("任务完成"), this);
    QFont bold = lblHeader_->font();
    bold.setBold(true);
    lblHeader_->setFont(bold);
    lblHeader_->setGeometry(52, 10, kWidth - 62, 24);

    const QRect message_box(52, 38, kWidth - 62, 72);
    lblMessage_ = new QLabel(this);
    lblMessage_->setWordWrap(true);
    lblMessage_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblMessage_->setGeometry(message_box);
    lblMessage_->setCursor(Qt::PointingHandCursor);
    lblMessage_->setToolTip(target_file_);
    const QFontMetrics metrics(lblMessage_->font());
    // How many lines fit the 72 pixel box, less one for the trailing text, at least one; with a
    // line spacing of 16 that is 4 − 1 = 3.
    const int lines = std::max(1, message_box.height() / std::max(1, metrics.lineSpacing()) - 1);
    lblMessage_->setText(
        tr("%1 点我打开目录.").arg(WrappablePath(target_file_, metrics, message_box.width(), lines)));

    btnFolder_ = new QPushButton(tr("Folder"), this);
    btnFolder_->setGeometry(105, kHeight - 23 - 10, 60, 23);
    btnClose_ = new QPushButton(tr("Close"), this);
    btnClose_->setGeometry(195, kHeight - 23 - 10, 60, 23);
    connect(btnFolder_, &QPushButton::clicked, this, &TAVDesktopAlert::OpenFolder);
    connect(btnClose_, &QPushButton::clicked, this, &TAVDesktopAlert::FadeOut);

    stay_timer_ = new QTimer(this);
    stay_timer_->setSingleShot(true);
    stay_timer_->setInterval(kStayMs);
    connect(stay_timer_, &QTimer::timeout, this, &TAVDesktopAlert::FadeOut);

    fade_ = new QPropertyAnimation(this, "windowOpacity", this);
    fade_->setDuration(kFadeMs);
    setWindowOpacity(0.0); // no flash at full strength before the fade begins

    // Listed before ShowAlert calls PlaceOpenAlerts, so the new alert, last in the list, takes the
    // slot above the older ones.
    OpenAlerts().push_back(this);
}

TAVDesktopAlert::~TAVDesktopAlert() {
    auto& alerts = OpenAlerts();
    alerts.erase(std::remove(alerts.begin(), alerts.end(), this), alerts.end());
}

bool TAVDesktopAlert::CanPlaceWindows() {
    return !QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
}

TAVDesktopAlert* TAVDesktopAlert::ShowAlert(const QString& target_file) {
    auto* alert = new TAVDesktopAlert(target_file);
    // Placed before show, so the window first appears at its slot.
    PlaceOpenAlerts();
    alert->show();
    return alert;
}

QPoint TAVDesktopAlert::Slot(const QRect& area, int index, const QList<QRect>& keep_clear) {
    // Example: a 1024×768 area gives (760 / 158) = 4 rows and (1016 / 278) = 3 columns, 12 places.
    const int per_column = std::max(1, (area.height() - kMargin) / (kHeight + kMargin));
    const int columns = std::max(1, (area.width() - kMargin) / (kWidth + kMargin));
    auto place = [&](int n) {
        // Index 0 is column 0, row 0: x = right + 1 − 278, y = bottom + 1 − 158; the modulo makes
        // indexes beyond the grid reuse places.
        const int column = (n / per_column) % columns;
        const int row = n % per_column;
        return QPoint(area.right() + 1 - (column + 1) * (kWidth + kMargin),
                      area.bottom() + 1 - (row + 1) * (kHeight + kMargin));
    };
    int free_seen = 0;
    for (int n = 0; n < per_column * columns; ++n) {
        const QRect at(place(n), QSize(kWidth, kHeight));
        const bool blocked = std::any_of(keep_clear.begin(), keep_clear.end(),
                                         [&](const QRect& r) { return r.intersects(at); });
        // free_seen counts only unblocked places, so index picks the index-th free one, not the
        // index-th place.
        if (!blocked && free_seen++ == index)
            return at.topLeft();
    }
    // Fewer free places than index + 1: the position is taken as if nothing were blocked, so it
    // may cover a dialog button.
    return place(index);
}

QList<QRect> TAVDesktopAlert::DialogButtonAreas() {
    QList<QRect> areas;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // Only visible dialogs count; alerts and other top-level windows are skipped.
        if (!top->isVisible() || qobject_cast<TAVDesktopAlert*>(top) || !top->inherits("QDialog"))
            continue;
        for (const QAbstractButton* button : top->findChildren<QAbstractButton*>())
            if (button->isVisible())
                areas << QRect(button->mapToGlobal(QPoint(0, 0)), button->size())
                             .adjusted(-kMargin, -kMargin, kMargin, kMargin);
    }
    return areas;
}

void TAVDesktopAlert::PlaceOpenAlerts() {
    // Where the compositor places windows itself (Wayland), a position asked for is not kept:
    // the alerts go where the compositor puts them.
    if (!CanPlaceWindows())
        return;
    // Used only when there is no primary screen.
    QRect area(0, 0, 1024, 768);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    const QList<QRect> keep_clear = DialogButtonAreas();
    int index = 0;
    for (TAVDesktopAlert* alert : OpenAlerts())
        if (!alert->moved_by_user_ && !alert->fading_out_)
            alert->move(Slot(area, index++, keep_clear));
}

void TAVDesktopAlert::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show fades in; showing the alert again later does not restart the stay time.
    if (!faded_in_) {
        faded_in_ = true;
        FadeIn();
    }
}

void TAVDesktopAlert::FadeIn() {
    fade_->stop();
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    setWindowOpacity(0.0);
    // Drops the previous phase's finished handler, so only this phase's reaction runs when the
    // animation ends.
    disconnect(fade_, &QPropertyAnimation::finished, nullptr, nullptr);
    connect(fade_, &QPropertyAnimation::finished, this, [this] {
        // A fade-out begun during the fade-in must not have the stay timer start behind it.
        if (!fading_out_)
            stay_timer_->start();
    });
    fade_->start();
}

void TAVDesktopAlert::FadeOut() {
    // Close clicked after the stay timer fired, or twice, starts nothing new.
    if (fading_out_)
        return;
    fading_out_ = true;
    stay_timer_->stop();
    fade_->stop();
    // Starting from the current opacity avoids a jump when the fade-in is cut short.
    fade_->setStartValue(windowOpacity());
    fade_->setEndValue(0.0);
    disconnect(fade_, &QPropertyAnimation::finished, nullptr, nullptr);
    // close() then deletes the alert through WA_DeleteOnClose.
    connect(fade_, &QPropertyAnimation::finished, this, &QWidget::close);
    fade_->start();
}

void TAVDesktopAlert::OpenFolder() {
    // A missing file is reported and the alert stays: FadeOut is not reached.
    if (!QFileInfo::exists(target_file_)) {
        ShowErrorMessage(tr("%1 does not exists.").arg(target_file_).toStdString());
        return;
    }
    ExploreFile(target_file_, true);
    FadeOut();
}

void TAVDesktopAlert::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& pal = palette();
    painter.fillRect(rect(), pal.color(QPalette::Window));
    QLinearGradient band(0, 0, 0, 44);
    band.setColorAt(0, pal.color(QPalette::Highlight).lighter(170));
    band.setColorAt(1, pal.color(QPalette::Window));
    painter.fillRect(QRect(0, 0, width(), 44), band);
    painter.setPen(pal.color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TAVDesktopAlert::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    pressed_ = true;
    dragged_ = false;
    press_global_ = event->globalPosition().toPoint();
    // The grab point's offset from the frame's top left, so the window keeps it under the cursor
    // while dragged.
    press_offset_ = press_global_ - frameGeometry().topLeft();
    event->accept();
}

void TAVDesktopAlert::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_)
        return QWidget::mouseMoveEvent(event);
    const QPoint global = event->globalPosition().toPoint();
    // Movement below the start-drag distance still counts as a click, so a release then opens the
    // folder.
    if (!dragged_ && (global - press_global_).manhattanLength() < QApplication::startDragDistance())
        return;
    dragged_ = true;
    // Set for good: later PlaceOpenAlerts calls leave this alert where the user put it.
    moved_by_user_ = true;
    if (CanPlaceWindows()) {
        move(global - press_offset_);
    } else if (QWindow* window = windowHandle()) {
        // The compositor moves the window; the press is over once it has taken the drag.
        pressed_ = false;
        window->startSystemMove();
    }
    event->accept();
}

void TAVDesktopAlert::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_)
        return QWidget::mouseReleaseEvent(event);
    pressed_ = false;
    event->accept();
    // A click on the message (not the end of a drag) opens the folder.
    if (!dragged_ && lblMessage_->geometry().contains(event->position().toPoint()))
        OpenFolder();
}

} // namespace vc::gui
