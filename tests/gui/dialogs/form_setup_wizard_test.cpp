/*
 * Tests the setup wizard on a TAVConfiguration. It covers the opening state of its boxes, what
 * accepting or closing writes for ShowAlert, the thread count and the first-run flag, and whether
 * these are saved at once. It also covers the output-folder field, the wizard's placement over its
 * parent window, and that ExecuteOnFirstRun shows the wizard only while the first-run flag is set.
 * Every case uses its own ScopedAppData, so the config file it rereads was written by that case
 * alone.
 */
#include "dialog_test_support.h"
#include "gui/dialogs/form_setup_wizard.h"
#include "model/settings/configuration.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace vc::gui {
namespace {

TEST(FormSetupWizard, TheButtonTakesTheChoicesAndEveryCloseClearsFirstRun) {
    struct Case {
        const char* name;
        int thread_count_before;
        bool alert_box, multi_core_box, press_button;
        bool show_alert_after;
        int thread_count_after;
    };
    // A checked multi-core box keeps any count other than 1 and turns 1 into 0; an unchecked one
    // sets 1. Closing without the button still clears FirstRun, but leaves the alert on and the
    // count as it was, whatever the boxes say.
    const Case cases[] = {
        {"both kept", 0, true, true, true, true, 0},
        {"alert off", 0, false, true, true, false, 0},
        {"one core", 6, true, false, true, true, 1},
        {"all cores again", 1, true, true, true, true, 0},
        {"a fixed count stays", 6, true, true, true, true, 6},
        {"closed without the button", 0, false, false, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedAppData app_data;
        TAVConfiguration config;
        config.PerformanceOptions()->SetThreadCount(c.thread_count_before);
        TFormSetupWizard wizard(config, nullptr);
        wizard.show();
        EXPECT_EQ(wizard.windowTitle(), "设置向导");
        EXPECT_TRUE(wizard.ShowAlertBox()->isChecked());
        // The multi-core box opens checked unless the count is exactly 1.
        EXPECT_EQ(wizard.MultiCoreBox()->isChecked(), c.thread_count_before != 1);
        wizard.ShowAlertBox()->setChecked(c.alert_box);
        wizard.MultiCoreBox()->setChecked(c.multi_core_box);
        if (c.press_button)
            wizard.OkButton()->click();
        else
            wizard.reject(); // Esc or the window's close box

        EXPECT_FALSE(wizard.isVisible());
        EXPECT_FALSE(config.FirstRun());
        EXPECT_EQ(config.ShowAlert(), c.show_alert_after);
        EXPECT_EQ(config.PerformanceOptions()->ThreadCount(), c.thread_count_after);
        // Saved at once.
        TAVConfiguration stored;
        stored.LoadFromFile(TAVConfiguration::GetConfigFile());
        EXPECT_FALSE(stored.FirstRun());
        EXPECT_EQ(stored.ShowAlert(), c.show_alert_after);
        EXPECT_EQ(stored.PerformanceOptions()->ThreadCount(), c.thread_count_after);
    }
}

// It asks for the output folder (made when it is new) and opens over the middle of its window.
TEST(FormSetupWizard, AsksForTheOutputFolderAndSitsOverTheMiddleOfTheWindow) {
    test::ScopedAppData app_data;
    TAVConfiguration config;
    config.SetOutputFolder(app_data.Path("before"));
    QWidget window;
    // A shown parent at a known geometry; the wizard's frame centre must land within 4 pixels, by
    // Manhattan length, of the window's frame centre.
    window.setGeometry(200, 150, 900, 600);
    window.show();
    TFormSetupWizard wizard(config, &window);
    wizard.show();
    // Handles pending events before the two frames are compared.
    QApplication::processEvents();
    const QPoint off = wizard.frameGeometry().center() - window.frameGeometry().center();
    EXPECT_LE(off.manhattanLength(), 4) << off.x() << "," << off.y();
    EXPECT_EQ(wizard.OutputFolderEdit()->text(), app_data.Path("before"));
    const QString chosen = app_data.Path("新的/输出");
    // A padded path with two new levels: Ok trims it, creates both folders and saves the trimmed
    // path.
    wizard.OutputFolderEdit()->setText(" " + chosen + " ");
    wizard.OkButton()->click();
    EXPECT_EQ(config.OutputFolder(), chosen);
    EXPECT_TRUE(QFileInfo(chosen).isDir());
    TAVConfiguration stored;
    stored.LoadFromFile(TAVConfiguration::GetConfigFile());
    EXPECT_EQ(stored.OutputFolder(), chosen);
}

TEST(FormSetupWizard, ShownAtTheFirstStartOnly) {
    test::ScopedAppData app_data;
    // The shared configuration is the one ExecuteOnFirstRun acts on, as the flag cleared here
    // afterwards shows.
    TAVConfiguration& config = AVConfiguration();
    config.SetFirstRun(true);
    int shown = 0;
    test::WhenModalOpens<TFormSetupWizard>([&](TFormSetupWizard* wizard) {
        ++shown;
        wizard->OkButton()->click();
    });
    // Returns true after the wizard has run; the flag is now clear and the config file written.
    EXPECT_TRUE(TFormSetupWizard::ExecuteOnFirstRun(nullptr));
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(config.FirstRun());
    EXPECT_TRUE(QFile::exists(TAVConfiguration::GetConfigFile()));

    // The next start: no wizard.
    EXPECT_FALSE(TFormSetupWizard::ExecuteOnFirstRun(nullptr));
    EXPECT_EQ(shown, 1);
}

} // namespace
} // namespace vc::gui
