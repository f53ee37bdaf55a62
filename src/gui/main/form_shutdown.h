#pragma once
// "完成后关机": when the last conversion ends the computer is not switched off at once. A small
// window counts down (60 s unless told otherwise) and can cancel the power-off or do it now.
//
// TShutdownCountdown is the SystemShutdown the task tree is given: it opens the window (later, on
// the main thread: the request comes inside a converter's event) and asks the real shutdown when
// the count reaches zero or "立即关机" is pressed. The window never runs a modal loop of its own.
#include "platform/system_shutdown.h"

#include <QDialog>
#include <QPointer>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

namespace vc::gui {

class TFormShutdown : public QDialog {
    Q_OBJECT
public:
    TFormShutdown(int seconds, QWidget* parent = nullptr);

    int SecondsLeft() const { return seconds_left_; }
    // As "取消": the power-off is called off.
    void reject() override;

    QLabel* lblCountdown;
    QPushButton* btnShutdownNow;
    QPushButton* btnCancel;

signals:
    // The count reached zero or "立即关机" was pressed (once).
    void ShutdownNow();
    // "取消", Escape or the window's close button.
    void Cancelled();

private:
    void Tick();
    void ShowSecondsLeft();
    void Fire();
    QTimer* timer_;
    int seconds_left_;
    bool decided_ = false;
};

class TShutdownCountdown final : public SystemShutdown {
public:
    static constexpr int kDefaultSeconds = 60;
    // `target` powers off; `parent` owns the window; `cancelled` runs when the user cancels.
    TShutdownCountdown(SystemShutdown* target, QWidget* parent, std::function<void()> cancelled);
    ~TShutdownCountdown() override;

    // Opens the countdown window once the current event is over; a second request while it is
    // open is the same request.
    void PowerOff() override;

    void SetSeconds(int seconds) { seconds_ = seconds; }
    // The window while it counts down (null otherwise).
    TFormShutdown* Window() const { return window_; }

private:
    void Open();
    SystemShutdown* target_;
    QPointer<QWidget> parent_;
    std::function<void()> cancelled_;
    QPointer<TFormShutdown> window_;
    int seconds_ = kDefaultSeconds;
    bool pending_ = false; // an Open() is queued
};

} // namespace vc::gui
