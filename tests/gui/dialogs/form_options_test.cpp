/*
 * Tests the options dialog, which edits a TAVConfiguration in place. The controls open from the
 * configuration, and Ok writes them back and saves the config file, while Cancel or a blank output
 * folder leaves both unchanged. Each test uses a fresh ScopedAppData, so the config file starts
 * out absent and its presence shows whether anything was saved. Priority levels go through a
 * replaceable check that lets a test decide which levels the slider takes, and one test compares
 * the platform's own check with setpriority. Thread-count and priority ranges, the
 * simultaneous-conversion limit, the page tree and rerunning the setup wizard are covered too.
 */
#include "dialog_test_support.h"
#include "gui/dialogs/form_options.h"
#include "gui/dialogs/form_setup_wizard.h"
#include "model/settings/configuration.h"
#include "model/settings/thread_counts.h"
#include "platform/process_priority.h"
#include "platform/thread_sem.h"
#include "support/recording_message_sink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QThread>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace vc::gui {
namespace {

// The four settings the dialog shows. thread_count also serves as the list index, where 0 is the
// automatic entry.
struct Settings {
    QString folder;
    bool show_alert;
    int thread_count;
    int priority;
};

// Writes all four values into the configuration without saving it.
void Put(TAVConfiguration& config, const Settings& s) {
    config.SetOutputFolder(s.folder);
    config.SetShowAlert(s.show_alert);
    config.PerformanceOptions()->SetThreadCount(s.thread_count);
    config.PerformanceOptions()->SetThreadPrority(s.priority);
}

// Used both on the live configuration and on one reread from the saved file.
void ExpectSettings(const TAVConfiguration& config, const Settings& s) {
    EXPECT_EQ(config.OutputFolder(), s.folder);
    EXPECT_EQ(config.ShowAlert(), s.show_alert);
    EXPECT_EQ(config.PerformanceOptions()->ThreadCount(), s.thread_count);
    EXPECT_EQ(config.PerformanceOptions()->ThreadPrority(), s.priority);
}

TEST(FormOptions, ShowsTheFourSettingsAndOkWritesThemBackAndSaves) {
    test::ScopedAppData app_data;
    // Each step starts from the previous one's values; priorities stay at or below normal so the
    // test process is not asked for more than it may have.
    const std::vector<Settings> steps = {
        {app_data.Path("out one"), true, 0, 2},
        {app_data.Path("输出/视频"), false, 32, 1},
        {app_data.Path("third"), true, 1, 0},
        {app_data.Path("back"), false, 0, 2},
    };
    TAVConfiguration config;
    Put(config, steps[0]);
    for (size_t i = 1; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        TFormOptions form(config, nullptr);
        form.SetPriorityCheck([](int) { return true; }); // what the system allows is another test's
        form.show();
        const Settings& was = steps[i - 1];
        EXPECT_EQ(form.OutputFolderEdit()->text(), was.folder);
        EXPECT_EQ(form.ShowAlertBox()->isChecked(), was.show_alert);
        EXPECT_EQ(form.ThreadCountList()->currentIndex(), was.thread_count);
        EXPECT_EQ(form.PrioritySlider()->value(), was.priority);

        const Settings& next = steps[i];
        // The padding checks that Ok stores the folder trimmed.
        form.OutputFolderEdit()->setText("  " + next.folder + " ");
        form.ShowAlertBox()->setChecked(next.show_alert);
        form.ThreadCountList()->setCurrentIndex(next.thread_count);
        form.PrioritySlider()->setValue(next.priority);
        form.OkButton()->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
        ExpectSettings(config, next);

        // Rereading the file shows that Ok saved the values as well as writing them into config.
        TAVConfiguration stored;
        stored.LoadFromFile(TAVConfiguration::GetConfigFile());
        ExpectSettings(stored, next);
    }
}

TEST(FormOptions, CancelChangesNothingAndSavesNothing) {
    test::ScopedAppData app_data;
    TAVConfiguration config;
    const Settings before{app_data.Path("kept"), true, 4, 2};
    Put(config, before);
    TFormOptions form(config, nullptr);
    form.show();
    // Every control is changed before Cancel, so any value that reached config would fail
    // ExpectSettings.
    form.OutputFolderEdit()->setText("/elsewhere");
    form.ShowAlertBox()->setChecked(false);
    form.ThreadCountList()->setCurrentIndex(9);
    form.PrioritySlider()->setValue(0);
    form.CancelButton()->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    ExpectSettings(config, before);
    EXPECT_FALSE(QFile::exists(TAVConfiguration::GetConfigFile()));
}

TEST(FormOptions, ListsAndPagesAreAsOffered) {
    test::ScopedAppData app_data;
    TAVConfiguration config;
    TFormOptions form(config, nullptr);
    form.show();
    EXPECT_EQ(form.windowTitle(), "设置");
    // Automatic, then 1 to 32.
    ASSERT_EQ(form.ThreadCountList()->count(), 33);
    EXPECT_EQ(form.ThreadCountList()->itemText(0), "Automatic(use all CPU(s))");
    // Index n holds "n" for n from 1 to 32, so the list index equals the thread count, and 0 means
    // automatic.
    EXPECT_EQ(form.ThreadCountList()->itemText(32), "32");
    EXPECT_EQ(form.PrioritySlider()->minimum(), 0);
    // Six priority levels, 0 to 5.
    EXPECT_EQ(form.PrioritySlider()->maximum(), 5);
    EXPECT_FALSE(form.PrioritySlider()->toolTip().isEmpty());

    QTreeWidget* tree = form.PageTree();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "常规");
    EXPECT_EQ(tree->topLevelItem(1)->text(0), "性能（默认就好不建议更改）");
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
    EXPECT_EQ(form.Pages()->currentIndex(), 0);
    // Selecting a top-level item switches the stacked pages to the same index, and the second page
    // holds the thread-count list.
    tree->setCurrentItem(tree->topLevelItem(1));
    EXPECT_EQ(form.Pages()->currentIndex(), 1);
    EXPECT_TRUE(form.Pages()->currentWidget()->isAncestorOf(form.ThreadCountList()));
}

// "同时转换数": one per processor until the user sets it (and then not written at all), 1 to the
// processors × 2, read back from the saved file.
TEST(FormOptions, SimultaneousConversionsDefaultToTheProcessorsAndAreSavedWhenChanged) {
    test::ScopedAppData app_data;
    TAVConfiguration config;
    config.SetOutputFolder(app_data.Path("out"));
    // Clamped to at least 1, which is the value the box is expected to show by default.
    const int processors = std::max(1, QThread::idealThreadCount());
    {
        // Accepting with the box untouched must leave the stored value at 0, even though the box
        // showed the processor count.
        TFormOptions form(config, nullptr);
        EXPECT_EQ(form.SimultaneousBox()->value(), processors);
        EXPECT_EQ(form.SimultaneousBox()->minimum(), 1);
        EXPECT_EQ(form.SimultaneousBox()->maximum(), processors * 2);
        form.OkButton()->click();
        EXPECT_EQ(config.PerformanceOptions()->SimultaneousConversions(), 0); // untouched: unset
    }
    {
        TFormOptions form(config, nullptr);
        form.SimultaneousBox()->setValue(1);
        form.OkButton()->click();
        EXPECT_EQ(config.PerformanceOptions()->SimultaneousConversions(), 1);
        TAVConfiguration stored;
        stored.LoadFromFile(TAVConfiguration::GetConfigFile());
        EXPECT_EQ(stored.PerformanceOptions()->SimultaneousConversions(), 1);
    }
    TFormOptions form(config, nullptr);
    // A new form now shows the stored 1 instead of the processor count.
    EXPECT_EQ(form.SimultaneousBox()->value(), 1);

    // The number a session runs at once: the pool's size while unset, else the setting, at most
    // twice the processors.
    struct Case {
        int configured, slot_count, want;
    };
    // Cases: unset with a pool of 3 gives 3; unset with a pool of 0 gives DefaultSlotCount(); a
    // setting of 1 wins over a pool of 4; 5 is capped at processors × 2; 999 with no pool gives
    // processors × 2.
    for (const Case c : {Case{0, 3, 3}, Case{0, 0, DefaultSlotCount()}, Case{1, 4, 1},
                         Case{5, 2, std::min(5, processors * 2)}, Case{999, 0, processors * 2}})
        EXPECT_EQ(SimultaneousConversionsLimit(c.configured, c.slot_count), c.want)
            << c.configured << " " << c.slot_count;
}

TEST(FormOptions, AnEmptyOutputFolderIsRefusedAndNothingIsSaved) {
    test::ScopedAppData app_data;
    test::RecordingMessageSink sink;
    TAVConfiguration config;
    config.SetOutputFolder(app_data.Path("kept"));
    TFormOptions form(config, nullptr);
    form.show();
    // Blanks trim to an empty folder, so Ok does not accept the dialog, reports the text through
    // the sink, and keeps both the folder and the absent file as they were.
    form.OutputFolderEdit()->setText("   ");
    form.OkButton()->click();
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_TRUE(sink.Contains("请填写输出路径"));
    EXPECT_EQ(config.OutputFolder(), app_data.Path("kept"));
    EXPECT_FALSE(QFile::exists(TAVConfiguration::GetConfigFile()));
}

// A level the system refuses (raising the priority without the privilege) is not taken: the slider
// keeps the level that applies, a note next to it says why, and Ok saves the level that applies.
TEST(FormOptions, APriorityTheSystemRefusesIsSaidNextToTheSliderAndNotTaken) {
    test::ScopedAppData app_data;
    test::RecordingMessageSink sink;
    TAVConfiguration config;
    config.SetOutputFolder(app_data.Path("out"));
    config.PerformanceOptions()->SetThreadPrority(1);
    TFormOptions form(config, nullptr);
    QList<int> asked;
    // Records every level the check is asked about and allows 0 to 2, so 4 and 5 are refused and 2
    // is taken.
    form.SetPriorityCheck([&](int level) {
        asked << level;
        return level <= 2;
    });
    form.show();
    EXPECT_TRUE(form.PriorityNote()->isHidden());

    form.PrioritySlider()->setValue(4);
    // 4 is refused, so the slider returns to the level that still applies, 1, while the note names
    // the refused and the kept level and the tooltip follows the kept one.
    EXPECT_EQ(form.PrioritySlider()->value(), 1);
    EXPECT_FALSE(form.PriorityNote()->isHidden());
    EXPECT_EQ(form.PriorityNote()->text(), "系统不允许“高”：提高优先级需要管理员权限。仍为“低于标准”。");
    EXPECT_EQ(form.PrioritySlider()->toolTip(), "低于标准");

    // An allowed level is taken and clears the note; a refusal then keeps that one.
    form.PrioritySlider()->setValue(2);
    EXPECT_EQ(form.PrioritySlider()->value(), 2);
    EXPECT_TRUE(form.PriorityNote()->isHidden());
    form.PrioritySlider()->setValue(5);
    EXPECT_EQ(form.PrioritySlider()->value(), 2);
    EXPECT_NE(form.PriorityNote()->text().indexOf("仍为“标准”"), -1);
    // Neither the opening level nor the returns to 1 and 2 reach the check; it is asked only about
    // 4, 2 and 5.
    EXPECT_EQ(asked, QList<int>({4, 2, 5}));
    // Ok saves the level the slider holds, 2, not the refused 5.
    form.OkButton()->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(config.PerformanceOptions()->ThreadPrority(), 2);
    EXPECT_TRUE(sink.Texts().empty()); // a note, not a box
}

// The platform's answer without changing anything: a level at or below the current priority is
// always allowed; one above is allowed exactly when setpriority would take it.
TEST(FormOptions, ThePlatformSaysWhichLevelsTheProcessMayTake) {
    // Levels outside 0 to 5 are refused.
    EXPECT_FALSE(PriorityLevelAllowed(-1));
    EXPECT_FALSE(PriorityLevelAllowed(6));
    const int nice = CurrentNiceValue();
    for (int level = 0; level <= 5; ++level) {
        SCOPED_TRACE(level);
        // A nice value no lower than the current one does not raise the priority, so the level
        // must be allowed without a trial.
        if (*NiceValueForPriorityLevel(level) >= nice) {
            EXPECT_TRUE(PriorityLevelAllowed(level));
            continue;
        }
        // Try it on a thread of its own, which then ends: the test process keeps its priority.
        bool taken = false;
        std::thread probe([&] {
            // taken records whether the system accepted that nice value; joining before reading it
            // orders the write before the read.
            taken = setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()),
                                *NiceValueForPriorityLevel(level)) == 0;
        });
        probe.join();
        EXPECT_EQ(PriorityLevelAllowed(level), taken);
    }
}

TEST(FormOptions, NumbersOfAHandEditedFileAreBoundedToTheControls) {
    test::ScopedAppData app_data;
    TAVConfiguration config;
    struct Case {
        int count, priority, shown_count, shown_priority;
    };
    // 99 and 9 are clamped to the top of the list (32) and of the slider (5), and -4 and -1 to 0.
    // Each case sets both values on the same configuration before its form is built.
    for (const Case& c : {Case{99, 9, 32, 5}, Case{-4, -1, 0, 0}}) {
        config.PerformanceOptions()->SetThreadCount(c.count);
        config.PerformanceOptions()->SetThreadPrority(c.priority);
        TFormOptions form(config, nullptr);
        EXPECT_EQ(form.ThreadCountList()->currentIndex(), c.shown_count);
        EXPECT_EQ(form.PrioritySlider()->value(), c.shown_priority);
    }
}

TEST(FormOptions, TheSetupWizardRunsAgainFromThePerformancePage) {
    test::ScopedAppData app_data;
    TAVConfiguration config;
    config.SetFirstRun(false);
    TFormOptions form(config, nullptr);
    form.show();
    ASSERT_TRUE(form.ShowAlertBox()->isChecked());
    bool wizard_seen = false;
    // Queued before the button is clicked, because the click opens the wizard modally and returns
    // only once the action closes it.
    test::WhenModalOpens<TFormSetupWizard>([&](TFormSetupWizard* wizard) {
        wizard_seen = true;
        wizard->ShowAlertBox()->setChecked(false);
        wizard->MultiCoreBox()->setChecked(false);
        wizard->OkButton()->click();
    });
    form.SetupWizardButton()->click();
    EXPECT_TRUE(wizard_seen);
    // The wizard's choices are in the configuration and on the options page.
    EXPECT_FALSE(config.ShowAlert());
    // Unchecking multi-core gives a thread count of 1, and the options form's list moves to index
    // 1 to match.
    EXPECT_EQ(config.PerformanceOptions()->ThreadCount(), 1);
    EXPECT_FALSE(form.ShowAlertBox()->isChecked());
    EXPECT_EQ(form.ThreadCountList()->currentIndex(), 1);
    EXPECT_TRUE(form.isVisible());
}

} // namespace
} // namespace vc::gui
