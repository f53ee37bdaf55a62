#pragma once
// The preview's position slider: one position per `TimerInterval` milliseconds (one by default,
// so a click can land on any picture), a tick every minute, and a selection range (the marked
// part) drawn over the groove. A click on the groove moves the handle to the point clicked and
// goes on as a drag of the handle.
#include <QSlider>

namespace vc::gui {

class TTimeTrackBar : public QSlider {
    Q_OBJECT

public:
    explicit TTimeTrackBar(QWidget* parent = nullptr);

    int TimerInterval() const { return timer_interval_ms_; }
    int SelStart() const { return sel_start_; }
    int SelEnd() const { return sel_end_; }
    void SetSelStart(int position);
    void SetSelEnd(int position);
    // The slider position under the horizontal pixel `x` of the widget.
    int ValueAt(int x) const;
    // The horizontal pixel of the widget at which the handle's centre stands for `value`.
    int PixelOf(int value) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int timer_interval_ms_ = 1;
    int sel_start_ = 0;
    int sel_end_ = 0;
};

} // namespace vc::gui
