/*
 * Tests the desktop alert shown when a task finishes: where it is placed, how it fades in, stays
 * and fades out, and what its message, Folder and Close buttons do. RecordingLauncher takes the
 * place of the desktop shell for as long as it lives, so a request to show a file or folder is
 * only recorded. Each test gets the fixture's temporary folder, launcher and message sink. Helpers
 * make a real output file for the alert to name, and poll the event loop until the alert has faded
 * in or deleted itself. Top-level windows are closed after every test so that alerts from one test
 * do not take places in the next.
 */
#include "gui/widgets/desktop_alert.h"
#include "platform/shell.h"
#include "support/gui_test.h"
#include "support/recording_message_sink.h"
#include "support/test_env.h"
#include "widget_events.h"

#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace vc::gui {
namespace {

using namespace std::chrono_literals;

// Stands in for the desktop: records what would have been opened.
class RecordingLauncher final : public ShellLauncher {
public:
    // Installing itself returns the launcher that was in place, which the destructor puts back, so
    // the launcher is replaced only while this object exists.
    RecordingLauncher() : previous_(InstallShellLauncher(this)) {}
    ~RecordingLauncher() override { InstallShellLauncher(previous_); }
    // Each override stores a pair of kind and target and reports success; for example,
    // ShowFile("x") adds ("file", "x").
    bool ShowFolder(const QString& folder) override { return Record("folder", folder); }
    bool ShowFile(const QString& file) override { return Record("file", file); }
    bool OpenUrl(const QString& url) override { return Record("open", url); }
    bool StartProgram(const QString& command) override { return Record("run", command); }

    // Kept in the order the requests came; tests clear it or expect it to be empty.
    std::vector<std::pair<QString, QString>> calls;

private:
    bool Record(const QString& what, const QString& target) {
        calls.emplace_back(what, target);
        return true;
    }
    ShellLauncher* previous_;
};

// The destructor body runs before the members are destroyed, so alerts are closed while the
// recording launcher and message sink are still installed.
class DesktopAlertTest : public ::testing::Test {
protected:
    ~DesktopAlertTest() override { test::CloseTopLevels(); }

    // Creates an empty file so that the alert's target exists. EXPECT is used here because gtest's
    // ASSERT macros can only be used in functions returning void.
    QString MakeOutput(const std::string& name) {
        const QString path = QString::fromStdString((dir_ / name).string());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }
    // Shown and faded in: fully opaque, counting down.
    static bool FadedIn(TAVDesktopAlert* alert) {
        // The stay timer is started only once the fade-in is complete, so its being active marks
        // the end of the fade. The opacity is then compared exactly with 1.0.
        return test::RunEventsUntil([&] { return alert->StayTimer()->isActive(); }, 5s) &&
               alert->windowOpacity() == 1.0;
    }
    // A QPointer becomes null when its object is deleted, so this waits up to 5 s for the alert to
    // free itself.
    static bool Gone(const QPointer<TAVDesktopAlert>& alert) {
        return test::RunEventsUntil([&] { return alert.isNull(); }, 5s);
    }

    test::TempDir dir_;
    RecordingLauncher launcher_;
    test::RecordingMessageSink messages_;
};

TEST_F(DesktopAlertTest, ShowsTheTargetInTheBottomRightCornerAboveEarlierAlerts) {
    const QString target = MakeOutput("clip.mp4");
    // The first target carries spaces at both ends; TargetFile must come back trimmed, equal to
    // the path.
    QPointer<TAVDesktopAlert> first = TAVDesktopAlert::ShowAlert("  " + target + " ");
    QPointer<TAVDesktopAlert> second = TAVDesktopAlert::ShowAlert(target);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->TargetFile(), target);
    EXPECT_EQ(first->size(), QSize(270, 150));
    EXPECT_EQ(first->HeaderLabel()->text(), "任务完成");
    EXPECT_TRUE(first->MessageLabel()->text().endsWith(" 点我打开目录."));
    // The path may carry break opportunities, never other changes.
    EXPECT_EQ(first->MessageLabel()->text().remove(QChar(0x200b)), target + " 点我打开目录.");
    EXPECT_EQ(first->FolderButton()->text(), "Folder");
    EXPECT_EQ(first->FolderButton()->geometry(), QRect(105, 117, 60, 23));
    EXPECT_EQ(first->CloseButton()->text(), "Close");
    EXPECT_EQ(first->CloseButton()->geometry(), QRect(195, 117, 60, 23));

    // The first alert must lie inside the screen's available area, within kMargin + 1 of its right
    // and bottom edges. The second must share its right edge and sit wholly above it.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect placed = first->geometry();
    EXPECT_TRUE(area.contains(placed));
    EXPECT_LE(area.right() - placed.right(), TAVDesktopAlert::kMargin + 1);
    EXPECT_LE(area.bottom() - placed.bottom(), TAVDesktopAlert::kMargin + 1);
    EXPECT_EQ(second->geometry().right(), placed.right());
    EXPECT_LT(second->geometry().bottom(), placed.top());
}

// Each place is 278 wide and 158 high. That gives 600 / 158 = 3 rows (474 fits, 632 does not) and
// 1000 / 278 = 3 columns, or 9 places, so index 9 wraps around to the first. Places fill the
// rightmost column bottom-up before moving one column left.
TEST(DesktopAlertSlots, FreePlacesRightToLeftBottomUpClearOfButtons) {
    // 1000x600: three places a column, three columns.
    const QRect area(0, 0, 1000, 600);
    const QPoint right_low(1000 - 278, 600 - 158), right_mid(1000 - 278, 600 - 316),
        right_high(1000 - 278, 600 - 474), next_low(1000 - 556, 600 - 158);
    // This covers x 800 to 960 and y 500 to 530, which overlaps the lowest right place at (722,
    // 442). That place is skipped: index 0 lands at right_mid and index 2 at next_low, after
    // right_mid and right_high.
    const QRect buttons(800, 500, 160, 30); // in the lowest right place
    // When every place is covered, Slot answers as though keep_clear were empty.
    const QRect everything(0, 0, 1000, 600);
    struct Case {
        int index;
        QList<QRect> keep_clear;
        QPoint at;
    };
    const Case cases[] =
        {
            {0, {}, right_low},           {1, {}, right_mid},
            {2, {}, right_high},          {3, {}, next_low},
            {0, {buttons}, right_mid},    {2, {buttons}, next_low},
            {0, {everything}, right_low}, // nowhere free: placed as if nothing were open
            {9, {}, right_low},           // more alerts than places: round again
        };
    for (const Case& c : cases)
        EXPECT_EQ(TAVDesktopAlert::Slot(area, c.index, c.keep_clear), c.at) << c.index;
}

TEST_F(DesktopAlertTest, AnAlertShownWhileADialogIsOpenLeavesItsButtonsFree) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QDialog dialog;
    auto* button = new QPushButton("OK", &dialog);
    button->setGeometry(0, 0, 80, 24);
    dialog.resize(100, 40);
    dialog.show();
    // The button where the first alert would go.
    dialog.move(area.right() - 200, area.bottom() - 60);
    // The button's screen position is read only once the dialog is shown, so mapToGlobal reflects
    // the move.
    ASSERT_TRUE(test::RunEventsUntil([&] { return button->isVisible(); }, 2s));
    // The button's rectangle in screen coordinates, the same coordinates as the alert's geometry.
    const QRect button_at(button->mapToGlobal(QPoint(0, 0)), button->size());
    QPointer<TAVDesktopAlert> alert = TAVDesktopAlert::ShowAlert(MakeOutput("clip.mp4"));
    ASSERT_TRUE(alert);
    EXPECT_FALSE(alert->geometry().intersects(button_at)) << button_at.y() << " " << alert->geometry().y();
    EXPECT_TRUE(area.contains(alert->geometry()));
}

TEST_F(DesktopAlertTest, FadesInStaysFortySecondsThenFadesOutAndFreesItself) {
    QPointer<TAVDesktopAlert> alert = TAVDesktopAlert::ShowAlert(MakeOutput("a.mkv"));
    // A new alert starts below full opacity, and its 40-second stay does not begin until the
    // fade-in ends.
    EXPECT_LT(alert->windowOpacity(), 1.0);
    EXPECT_FALSE(alert->StayTimer()->isActive()); // the stay begins once it is fully shown
    ASSERT_TRUE(FadedIn(alert));
    EXPECT_EQ(alert->StayTimer()->interval(), 40000);
    EXPECT_TRUE(alert->StayTimer()->isSingleShot());

    // Forty seconds are not waited for: the same timer, run short.
    alert->StayTimer()->start(10);
    // Restarting the stay timer at 10 ms triggers the same fade-out as the full stay. The alert
    // stays visible while it fades, then deletes itself.
    ASSERT_TRUE(test::RunEventsUntil([&] { return alert->IsFadingOut(); }, 5s));
    EXPECT_TRUE(alert->isVisible());
    ASSERT_TRUE(Gone(alert));
    // Timing out opens nothing.
    EXPECT_TRUE(launcher_.calls.empty());
}

TEST_F(DesktopAlertTest, TheMessageAndFolderShowTheFileSelectedThenTheAlertGoes) {
    const QString target = MakeOutput("b.mp4");
    // A click on the message label and a click on the Folder button must do the same thing: ask
    // the launcher to show the target file selected, then close the alert.
    for (const char* how : {"message", "Folder"}) {
        SCOPED_TRACE(how);
        launcher_.calls.clear();
        QPointer<TAVDesktopAlert> alert = TAVDesktopAlert::ShowAlert(target);
        ASSERT_TRUE(FadedIn(alert));
        if (QString(how) == "message")
            test::Click(alert->MessageLabel(), alert->MessageLabel()->rect().center());
        else
            alert->FolderButton()->click();
        ASSERT_EQ(launcher_.calls.size(), 1u);
        EXPECT_EQ(launcher_.calls[0], std::make_pair(QString("file"), target));
        EXPECT_TRUE(Gone(alert));
    }
    EXPECT_TRUE(messages_.Messages().empty());
}

// The target is deleted after the alert has appeared. Choosing Folder then shows one "Error"
// message through the sink instead of calling the launcher.
TEST_F(DesktopAlertTest, AFileThatIsGoneIsReportedAndTheAlertStays) {
    const QString target = MakeOutput("c.mp4");
    QPointer<TAVDesktopAlert> alert = TAVDesktopAlert::ShowAlert(target);
    ASSERT_TRUE(FadedIn(alert));
    QFile::remove(target);
    alert->FolderButton()->click();
    EXPECT_TRUE(launcher_.calls.empty());
    ASSERT_EQ(messages_.Messages().size(), 1u);
    EXPECT_EQ(messages_.Messages()[0].caption, "Error");
    EXPECT_EQ(messages_.Messages()[0].text, (target + " does not exists.").toStdString());
    // Leaves time for any deferred close to run. The alert must still exist, must not be fading,
    // and must still be counting down its stay.
    test::RunEventsFor(50ms);
    ASSERT_FALSE(alert.isNull());
    EXPECT_FALSE(alert->IsFadingOut());
    EXPECT_TRUE(alert->StayTimer()->isActive());
}

// A drag that starts on the message label moves the alert by the mouse's offset, here (-300,
// -200), and does not count as a click on the message.
TEST_F(DesktopAlertTest, DraggingMovesItWithoutOpeningAndCloseClosesIt) {
    QPointer<TAVDesktopAlert> alert = TAVDesktopAlert::ShowAlert(MakeOutput("d.mp4"));
    ASSERT_TRUE(FadedIn(alert));
    const QPoint before = alert->pos();
    // Grabbed by the message itself: a drag is not a click.
    test::Drag(alert->MessageLabel(), QPoint(20, 10), QPoint(20 - 300, 10 - 200));
    test::RunEventsFor(50ms);
    EXPECT_EQ(alert->pos(), before + QPoint(-300, -200));
    EXPECT_TRUE(launcher_.calls.empty());
    EXPECT_FALSE(alert->IsFadingOut());

    // Close removes the alert without opening its file or folder.
    alert->CloseButton()->click();
    EXPECT_TRUE(Gone(alert));
    EXPECT_TRUE(launcher_.calls.empty());
}

} // namespace
} // namespace vc::gui
