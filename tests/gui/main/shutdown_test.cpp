// "完成后关机": the last conversion opens a countdown window; the machine is powered off (through
// the recording shutdown) only when the count runs out or the user asks for it now.
#include "window_fixture.h"

#include "gui/main/form_shutdown.h"
#include "model/settings/configuration.h"
#include "support/gui_test.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace vc::test {
namespace {

using namespace std::chrono_literals;

class ShutdownTest : public WindowTest {
protected:
    // A window with the option ticked whose only conversion has ended: the countdown shows.
    gui::TFormShutdown* ConvertUntilCountdown(int seconds) {
        AVConfiguration().SetShutdownWhenDone(true);
        MakeWindow();
        window_->ShutdownCountdown().SetSeconds(seconds);
        window_->AddConversion(*CopyRequest(1, "last"));
        EXPECT_TRUE(RunEventsUntil([&] { return window_->ShutdownCountdown().Window() != nullptr; }));
        return window_->ShutdownCountdown().Window();
    }
};

TEST_F(ShutdownTest, CancelKeepsTheMachineOnAndUnticksTheOption) {
    gui::TFormShutdown* countdown = ConvertUntilCountdown(60);
    ASSERT_NE(countdown, nullptr);
    // Nothing was powered off when the conversion ended, and the window does not block the others.
    EXPECT_EQ(shutdown_.Calls(), 0);
    EXPECT_FALSE(countdown->isModal());
    EXPECT_EQ(countdown->lblCountdown->text(), "将在 60 秒后关机");
    ASSERT_TRUE(RunEventsUntil([&] { return countdown->SecondsLeft() == 59; }, 3s));
    EXPECT_EQ(countdown->lblCountdown->text(), "将在 59 秒后关机");

    countdown->btnCancel->click();
    EXPECT_FALSE(window_->actShutdown->isChecked());
    EXPECT_FALSE(AVConfiguration().ShutdownWhenDone());
    RunEventsFor(300ms);
    EXPECT_EQ(window_->ShutdownCountdown().Window(), nullptr);
    EXPECT_EQ(shutdown_.Calls(), 0);

    // Ticked again, a later last conversion counts down again.
    window_->actShutdown->trigger();
    window_->AddConversion(*CopyRequest(1, "later"));
    ASSERT_TRUE(RunEventsUntil([&] { return window_->ShutdownCountdown().Window() != nullptr; }));
    window_->ShutdownCountdown().Window()->close(); // the window's close button cancels too
    RunEventsFor(300ms);
    EXPECT_EQ(shutdown_.Calls(), 0);
    EXPECT_FALSE(window_->actShutdown->isChecked());

    // Unticking the option while the count runs cancels it as well.
    window_->actShutdown->trigger();
    window_->Session().Tree()->RequestShutdown();
    ASSERT_TRUE(RunEventsUntil([&] { return window_->ShutdownCountdown().Window() != nullptr; }));
    window_->actShutdown->trigger();
    RunEventsFor(300ms);
    EXPECT_EQ(window_->ShutdownCountdown().Window(), nullptr);
    EXPECT_FALSE(AVConfiguration().ShutdownWhenDone());
    EXPECT_EQ(shutdown_.Calls(), 0);
}

TEST_F(ShutdownTest, TheCountRunningOutOrShutDownNowPowersOffOnce) {
    gui::TFormShutdown* countdown = ConvertUntilCountdown(1);
    ASSERT_NE(countdown, nullptr);
    ASSERT_TRUE(RunEventsUntil([&] { return shutdown_.Calls() > 0; }, 5s));
    RunEventsFor(1500ms);
    EXPECT_EQ(shutdown_.Calls(), 1);
    EXPECT_EQ(window_->ShutdownCountdown().Window(), nullptr);

    // "立即关机" does not wait for the count; a second request while the window is open is the same one.
    window_->Session().Tree()->ShutdownCancelled();
    window_->ShutdownCountdown().SetSeconds(60);
    window_->ShutdownCountdown().PowerOff();
    window_->ShutdownCountdown().PowerOff();
    ASSERT_TRUE(RunEventsUntil([&] { return window_->ShutdownCountdown().Window() != nullptr; }));
    window_->ShutdownCountdown().PowerOff();
    RunEventsFor(100ms);
    int open = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        open += qobject_cast<gui::TFormShutdown*>(widget) && widget->isVisible();
    EXPECT_EQ(open, 1);
    window_->ShutdownCountdown().Window()->btnShutdownNow->click();
    EXPECT_EQ(shutdown_.Calls(), 2);
}

// A wizard left open (application-modal) would block the countdown's buttons: the window opens
// over it, and stays, still counting, when the wizard is done.
TEST_F(ShutdownTest, TheCountdownOverAnOpenWizardCanBeCancelledAndOutlivesIt) {
    AVConfiguration().SetShutdownWhenDone(true);
    MakeWindow();
    QDialog wizard(window_.get());
    wizard.setWindowModality(Qt::ApplicationModal);
    wizard.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &wizard);
    window_->Session().Tree()->RequestShutdown();
    ASSERT_TRUE(RunEventsUntil([&] { return window_->ShutdownCountdown().Window() != nullptr; }));
    gui::TFormShutdown* countdown = window_->ShutdownCountdown().Window();
    EXPECT_EQ(countdown->parentWidget(), &wizard); // not blocked by it
    EXPECT_TRUE(countdown->isVisible());

    wizard.done(QDialog::Rejected);
    RunEventsFor(100ms);
    ASSERT_EQ(window_->ShutdownCountdown().Window(), countdown);
    EXPECT_EQ(countdown->parentWidget(), window_.get());
    EXPECT_TRUE(countdown->isVisible());
    const int left = countdown->SecondsLeft();
    ASSERT_TRUE(RunEventsUntil([&] { return countdown->SecondsLeft() < left; }, 3s));
    countdown->btnCancel->click();
    RunEventsFor(300ms);
    EXPECT_EQ(shutdown_.Calls(), 0);
    EXPECT_FALSE(window_->actShutdown->isChecked());
}

} // namespace
} // namespace vc::test
