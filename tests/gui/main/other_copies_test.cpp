// The task list follows the conversions that other running copies (vconv here) run on the same
// store: they appear with that copy's figures and log, cannot be paused or stopped from here, and
// leave for their history category when they finish; a copy killed mid-run leaves a failed task
// that this window can start again.
#include "gui/main/frame_explorer.h"
#include "gui/main/frame_list.h"
#include "gui/models/category_tree_model.h"
#include "support/gui_test.h"
#include "tasks/av_task.h"
#include "tasks/node_object.h"
#include "tasks/run_figures.h"
#include "tasks/task_session.h"
#include "window_fixture.h"

#include <QAction>
#include <QProcess>

#include <csignal>

namespace vc::test {
namespace {

using namespace std::chrono_literals;
using St = TConversionSettings;

// A vconv conversion of a clip of `seconds`, long enough to be watched for a while.
void StartVconv(QProcess& p, const std::filesystem::path& folder, const std::string& name, int seconds) {
    const auto clip = folder / (name + "-source.mp4");
    const ProcessResult made =
        RunProcess("ffmpeg", {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                              "testsrc2=size=640x480:rate=25:duration=" + std::to_string(seconds), "-c:v",
                              "libx264", "-preset", "ultrafast", clip.string()});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QString::fromStdString(VconvPath().string()),
            {"convert", QString::fromStdString(clip.string()), "-o",
             QString::fromStdString((folder / (name + ".mp4")).string()), "--vcodec", "libx264",
             "--codec-option", "preset=medium", "--threads", "1"});
    ASSERT_TRUE(p.waitForStarted());
}

TEST_F(WindowTest, AConversionOfVconvOnTheSameStoreShowsHereWhileItRunsAndThenInItsHistory) {
    MakeWindow();
    ASSERT_EQ(Rows(), 0);
    QProcess vconv;
    std::filesystem::create_directories(dir_ / "out");
    StartVconv(vconv, dir_ / "out", "other", 20);

    // It joins the task list, with vconv's figures, while it converts.
    ASSERT_TRUE(RunEventsUntil([&] { return Rows() == 1 && Task(0)->RunsElsewhere(); }, 20s));
    ASSERT_TRUE(RunEventsUntil(
        [&] {
            if (Rows() != 1)
                return false;
            const auto& f = Task(0)->Elsewhere();
            return f && f->state == RunFigures::State::Running && f->progress > 0 && f->elapsed_s >= 0;
        },
        30s))
        << "no progress of the other copy";
    EXPECT_EQ(Task(0)->Status(), St::stRunning);
    EXPECT_EQ(Task(0)->GetCaption(2), "other.mp4");
    EXPECT_TRUE(Task(0)->GetCaption(6).endsWith('%'));
    EXPECT_EQ(Task(0)->Elsewhere()->pid, vconv.processId());
    // Paused, stopped and started only by the copy that converts it; this window's close
    // question leaves it out.
    SelectRows({0});
    EXPECT_FALSE(window_->actPauseTask->isEnabled());
    EXPECT_FALSE(window_->actStopTask->isEnabled());
    EXPECT_FALSE(window_->actStartTask->isEnabled());
    EXPECT_TRUE(window_->Session().Session()->Converting().ActiveTasks().empty());

    // The root category is shown when vconv finishes: the task leaves the list and its row joins
    // the history on screen.
    window_->Explorer()->setCurrentIndex(window_->TreeModel()->CategoryIndex(1));
    ASSERT_EQ(Rows(), 0);
    ASSERT_TRUE(vconv.waitForFinished(120000));
    EXPECT_EQ(vconv.exitCode(), 0);
    ASSERT_TRUE(RunEventsUntil([&] { return Rows() == 1; }, 10s))
        << "the finished task is not in the history";
    EXPECT_EQ(Task(0)->Status(), St::stFinished);
    window_->Explorer()->setCurrentIndex(window_->TreeModel()->TaskListIndex());
    EXPECT_EQ(Rows(), 0);
}

TEST_F(WindowTest, ATaskOfACopyThatWasKilledStaysHereFailedWithItsLogAndStartsAgain) {
    MakeWindow();
    QProcess vconv;
    std::filesystem::create_directories(dir_ / "out");
    StartVconv(vconv, dir_ / "out", "killed", 60);
    ASSERT_TRUE(RunEventsUntil(
        [&] { return Rows() == 1 && Task(0)->RunsElsewhere() && Task(0)->Elsewhere()->progress > 0; }, 30s));
    ::kill(static_cast<pid_t>(vconv.processId()), SIGKILL);
    ASSERT_TRUE(vconv.waitForFinished(30000));

    // The lock went with the process; the figures it left behind are not believed.
    ASSERT_TRUE(RunEventsUntil([&] { return Rows() == 1 && !Task(0)->RunsElsewhere(); }, 10s));
    TAVTask* task = Task(0);
    EXPECT_EQ(task->Status(), St::stError);
    EXPECT_FALSE(task->Log().isEmpty());
    EXPECT_EQ(task->GetCaption(8), QStringLiteral("\u2014")); // no time left for a task that does not run
    SelectRows({0});
    EXPECT_TRUE(window_->actStartTask->isEnabled());
    window_->actStopTask->trigger(); // nothing to stop: it stays as it is
    EXPECT_EQ(Rows(), 1);
}

} // namespace
} // namespace vc::test
