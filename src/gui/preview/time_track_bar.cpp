/*
 * A horizontal QSlider whose tick and step sizes are derived from timer_interval_ms_, with a
 * selection band between sel_start_ and sel_end_ painted over the groove after the normal slider
 * paint. ValueAt and PixelOf convert between widget pixels and slider values using the style's
 * groove and handle rectangles, so the band and click-to-jump agree with where the style draws the
 * handle. A press off the handle sets the value first and then goes to QSlider, which then sees
 * the handle under the cursor and starts a drag.
 */
#include "gui/preview/time_track_bar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>

namespace vc::gui {

TTimeTrackBar::TTimeTrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setObjectName("tbTime");
    setTickPosition(QSlider::TicksBelow);
    // With the default interval of 1 ms this gives a tick every 60000 positions (a minute), a
    // single step of 1000 (a second) and a page step of 10000 (ten seconds); with an interval of
    // 40 they would be 1500, 25 and 250.
    setTickInterval(60 * 1000 / timer_interval_ms_);
    setSingleStep(1000 / timer_interval_ms_);
    setPageStep(10 * 1000 / timer_interval_ms_);
    // An empty range until a length is set; click-to-jump and the band both stay inactive while
    // maximum is not above minimum.
    setRange(0, 0);
}

void TTimeTrackBar::SetSelStart(int position) {
    if (position == sel_start_)
        return;
    sel_start_ = position;
    update();
}

void TTimeTrackBar::SetSelEnd(int position) {
    if (position == sel_end_)
        return;
    sel_end_ = position;
    update();
}

int TTimeTrackBar::ValueAt(int x) const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    // The handle's centre travels span pixels, starting half a handle in from the groove's left
    // edge. Example: groove at x 10, 210 wide, handle 10 wide: span 200, and x 115 gives offset
    // 100, the middle of the range.
    const int span = groove.width() - handle.width();
    const int offset = x - groove.x() - handle.width() / 2;
    // Clamping makes clicks left or right of the groove give minimum or maximum; max(0, span)
    // covers a groove narrower than the handle.
    return QStyle::sliderValueFromPosition(minimum(), maximum(), std::clamp(offset, 0, std::max(0, span)),
                                           span, option.upsideDown);
}

int TTimeTrackBar::PixelOf(int value) const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const int span = groove.width() - handle.width();
    // Out-of-range values are clamped, so a selection past the range end is drawn up to the
    // groove's end.
    const int v = std::clamp(value, minimum(), maximum());
    return groove.x() + handle.width() / 2 +
           QStyle::sliderPositionFromValue(minimum(), maximum(), v, span, option.upsideDown);
}

void TTimeTrackBar::mousePressEvent(QMouseEvent* event) {
    // Only a left press on a non-empty range jumps; every press still reaches QSlider below.
    if (event->button() == Qt::LeftButton && maximum() > minimum()) {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QStyle::SubControl hit =
            style()->hitTestComplexControl(QStyle::CC_Slider, &option, event->position().toPoint(), this);
        if (hit != QStyle::SC_SliderHandle) {
            // Jump to the point, then let the slider take the press on the handle now under it,
            // so holding the button on drags from there.
            setValue(ValueAt(event->position().toPoint().x()));
        }
    }
    QSlider::mousePressEvent(event);
}

void TTimeTrackBar::paintEvent(QPaintEvent* event) {
    QSlider::paintEvent(event);
    // Nothing is drawn for an empty or reversed selection.
    if (sel_end_ <= sel_start_ || maximum() <= minimum())
        return;
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    QPainter painter(this);
    QColor band = palette().color(QPalette::Highlight);
    // Partly transparent, so the groove stays visible under the band.
    band.setAlpha(150);
    const int y = groove.center().y();
    // A band 7 pixels high, centred on the groove, from the start mark's pixel to the end mark's.
    painter.fillRect(QRect(QPoint(PixelOf(sel_start_), y - 3), QPoint(PixelOf(sel_end_), y + 3)), band);
}

} // namespace vc::gui
