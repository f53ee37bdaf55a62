/*
 * Tests the delete-confirmation dialog and the task-deletion flow behind it. The first test checks
 * the dialog's default boxes, and checks that its static Ask gives a choice only when Yes is
 * pressed. DeleteFlowTest builds real converting tasks with real source and output files and runs
 * DeleteTasks through the dialog. It checks that running and paused tasks are only stopped, that
 * the other tasks leave the tree and the store, and that files go according to the two boxes.
 * Apply is also tested directly, with no dialog.
 */
#include "dialog_test_support.h"
#include "gui/dialogs/form_delete.h"
#include "store/persistent_manager.h"
#include "tasks/av_task.h"
#include "tasks/task_tree.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <gtest/gtest.h>

namespace vc::gui {
namespace {

TEST(FormDelete, AsksWithTheSourceOffAndTheConvertedFileOn) {
    {
        // Built in its own scope and destroyed before any modal flow is queued, so only the
        // defaults are read here.
        TFormDelete form(nullptr);
        EXPECT_EQ(form.windowTitle(), "是否删除？");
        EXPECT_EQ(form.DeleteSourceBox()->text(), "删除原始文件");
        EXPECT_EQ(form.DeleteTargetBox()->text(), "删除已经转换的文件");
        EXPECT_FALSE(form.DeleteSourceBox()->isChecked());
        EXPECT_TRUE(form.DeleteTargetBox()->isChecked());
    }
    test::WhenModalOpens<TFormDelete>([](TFormDelete* form) {
        form->DeleteSourceBox()->setChecked(true);
        form->NoButton()->click();
    });
    // No gives an empty optional even though a box was changed, so the boxes count only on Yes.
    EXPECT_FALSE(TFormDelete::Ask(nullptr).has_value());

    test::WhenModalOpens<TFormDelete>([](TFormDelete* form) {
        form->DeleteSourceBox()->setChecked(true);
        form->DeleteTargetBox()->setChecked(false);
        form->YesButton()->click();
    });
    // Yes returns exactly what the boxes held: source on, target off.
    const auto choice = TFormDelete::Ask(nullptr);
    ASSERT_TRUE(choice.has_value());
    EXPECT_TRUE(choice->DeleteSource);
    EXPECT_FALSE(choice->DeleteTarget);
}

// A task list with a running, a paused and a failed task, and a finished task in the root
// category; each has its own source and output file.
class DeleteFlowTest : public ::testing::Test {
protected:
    DeleteFlowTest() : store_(app_data_.Path("db"), app_data_.Path("root")), tree_(store_, view_) {
        tree_.LoadCategories();
        running_ = Add(tree_.ConvertingNode(), "running", TConversionSettings::stRunning);
        paused_ = Add(tree_.ConvertingNode(), "paused", TConversionSettings::stPaused);
        failed_ = Add(tree_.ConvertingNode(), "failed", TConversionSettings::stError);
        finished_ = Add(*tree_.FindCategory(TPersistentManager::kRootCategoryId), "finished",
                        TConversionSettings::stFinished);
    }

    // Makes a converting task with one source file (name.avi) and a target (name.mkv), both real
    // one-byte files. It gives the task the id of a new store row, sets its status and category,
    // moves it into the node and returns the pointer that AppendTask gives back.
    TAVTask* Add(TNodeObject& node, const QString& name, TAVTaskStatus status) {
        TConversionSettings settings;
        settings.SetSourceFiles({MakeFile(name + ".avi")});
        settings.SetTargetFile(MakeFile(name + ".mkv"));
        auto task = std::make_unique<TConvertingTask>(&tree_, settings);
        task->SetID(store_.NewDbTask(TPersistentManager::GetConvertSettings(settings)));
        task->SetStatus(status);
        task->SetCategory(&node);
        return node.AppendTask(std::move(task));
    }
    // Writes one byte so the file exists; a failed open counts as a test failure, but the path is
    // still returned.
    QString MakeFile(const QString& name) {
        const QString path = app_data_.Path(name.toStdString());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        return path;
    }
    bool Exists(const QString& name) const { return QFile::exists(app_data_.Path(name.toStdString())); }

    test::ScopedAppData app_data_;
    TPersistentManager store_;
    TTaskEvents view_;
    TTaskTree tree_;
    // Pointers to tasks the nodes hold; those that DeleteTasks removes must not be used
    // afterwards.
    TAVTask* running_ = nullptr;
    TAVTask* paused_ = nullptr;
    TAVTask* failed_ = nullptr;
    TAVTask* finished_ = nullptr;
};

TEST_F(DeleteFlowTest, NoLeavesEverything) {
    test::WhenModalOpens<TFormDelete>([](TFormDelete* form) { form->NoButton()->click(); });
    // No makes DeleteTasks return false. The tasks, their status, their store rows and their files
    // all remain.
    EXPECT_FALSE(TFormDelete::DeleteTasks(nullptr, {running_, failed_, finished_}));
    EXPECT_EQ(tree_.ConvertingNode().Tasks().size(), 3u);
    EXPECT_EQ(running_->Status(), TConversionSettings::stRunning);
    EXPECT_TRUE(store_.LoadTask(finished_->ID()).has_value());
    EXPECT_TRUE(Exists("finished.mkv"));
}

TEST_F(DeleteFlowTest, RunningAndPausedTasksAreStoppedTheOthersDeletedWithTheChosenFiles) {
    // The ids are copied before the call, because it removes failed_ and finished_ together with
    // their store rows.
    const auto stored_running = running_->ID();
    const auto stored_failed = failed_->ID();
    const auto stored_finished = finished_->ID();
    QString sources_named, targets_named, title;
    int title_room = 0;
    test::WhenModalOpens<TFormDelete>([&](TFormDelete* form) {
        // It names what each box would delete: the stopped tasks' files are not among them, nor
        // the failed task's file at its target, which it never wrote.
        sources_named = form->SourceFilesText();
        targets_named = form->TargetFilesText();
        title = form->windowTitle();
        // The width left in the dialog beside the title text at the dialog's font; the check below
        // needs at least 150 pixels.
        title_room = form->width() - form->fontMetrics().horizontalAdvance(title);
        form->DeleteSourceBox()->setChecked(true); // and the converted file, as offered
        form->YesButton()->click();
    });
    // Returns true on Yes. Running and paused tasks are only stopped, so the lists name just the
    // files of the failed and finished tasks, and only finished.mkv as a target.
    EXPECT_TRUE(TFormDelete::DeleteTasks(nullptr, {running_, paused_, failed_, finished_}));
    EXPECT_EQ(sources_named, "failed.avi\nfinished.avi");
    EXPECT_EQ(targets_named, "finished.mkv");
    EXPECT_EQ(title, "是否删除？");
    EXPECT_GE(title_room, 150) << "no room for the title beside the window buttons";

    // Stopped, still listed, files and store row kept.
    ASSERT_EQ(tree_.ConvertingNode().Tasks().size(), 2u);
    EXPECT_EQ(tree_.ConvertingNode().Tasks()[0].get(), running_);
    EXPECT_EQ(tree_.ConvertingNode().Tasks()[1].get(), paused_);
    // Stopping keeps both tasks listed in their original order, now marked stError.
    EXPECT_EQ(running_->Status(), TConversionSettings::stError);
    EXPECT_EQ(paused_->Status(), TConversionSettings::stError);
    EXPECT_TRUE(store_.LoadTask(stored_running).has_value());
    for (const char* name : {"running.avi", "running.mkv", "paused.avi", "paused.mkv"})
        EXPECT_TRUE(Exists(name)) << name;

    // Deleted: rows, tasks and the chosen files the tasks own. A failed task never wrote the file
    // at its target (it was there before): that one stays.
    EXPECT_FALSE(store_.LoadTask(stored_failed).has_value());
    EXPECT_FALSE(store_.LoadTask(stored_finished).has_value());
    EXPECT_TRUE(tree_.FindCategory(TPersistentManager::kRootCategoryId)->Tasks().empty());
    for (const char* name : {"failed.avi", "finished.avi", "finished.mkv"})
        EXPECT_FALSE(Exists(name)) << name;
    // failed.mkv stays even though the target box was left checked.
    EXPECT_TRUE(Exists("failed.mkv"));
}

TEST_F(DeleteFlowTest, EachBoxDecidesItsOwnFile) {
    struct Case {
        bool source, target;
    };
    // One choice per deletable task, applied directly.
    const Case cases[] = {{true, false}, {false, true}};
    // Apply takes the tasks and both flags directly. failed_ gets source only, so failed.avi goes
    // and failed.mkv stays; finished_ gets target only, so finished.avi stays and finished.mkv
    // goes. Each case touches only its own task's files.
    TAVTask* tasks[] = {failed_, finished_};
    const char* names[] = {"failed", "finished"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        TFormDelete::Apply({tasks[i]}, {cases[i].source, cases[i].target});
        EXPECT_EQ(Exists(QString(names[i]) + ".avi"), !cases[i].source);
        EXPECT_EQ(Exists(QString(names[i]) + ".mkv"), !cases[i].target);
    }
}

} // namespace
} // namespace vc::gui
