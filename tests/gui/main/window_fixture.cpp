/*
 * Gives each window test its own surroundings: the constructor points the data folder, QSettings,
 * the slot pool name and its size at this test, and turns off alerts, shutdown when done and the
 * first-run state, and the destructor undoes the shared parts after closing every window.
 * MakeWindow builds the main window on the recording shutdown. The request helpers describe an
 * endless lavfi conversion or a stream copy of a clip. The Store helpers write tasks straight into
 * a store, and SelectRows, Task and Rows drive and read the list, so they need MakeWindow first.
 */
#include "window_fixture.h"

#include "gui/main/frame_list.h"
#include "gui/models/task_list_model.h"
#include "model/settings/configuration.h"
#include "platform/thread_sem.h"
#include "support/gui_test.h"
#include "tasks/av_task.h"

#include <QApplication>
#include <QDir>
#include <QItemSelectionModel>
#include <QSettings>
#include <unistd.h>

namespace vc::test {

// The pid and the test name make the pool name distinct per process and per test, as in
// "vc-test-gui-1234-SomeTest".
WindowTest::WindowTest()
    : pool_name_("vc-test-gui-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    qputenv("XDG_DATA_HOME", QString::fromStdString((dir_ / "xdg").string()).toUtf8());
    // The remembered window layout and list positions of this test, not the user's.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString((dir_ / "config").string()));
    // Four slots, matching the four conversions the load test runs at once.
    qputenv("VCONV_SLOT_POOL", QByteArray::fromStdString(pool_name_));
    qputenv("VCONV_SLOTS", "4");
    // Drops any semaphore left under this name by an earlier run.
    RemoveNamedSemaphore(pool_name_);
    AVConfiguration().SetShowAlert(false);
    AVConfiguration().SetShutdownWhenDone(false);
    AVConfiguration().SetFirstRun(false);
    // The launcher that was installed before is kept so the destructor can put it back.
    previous_shell_ = InstallShellLauncher(&shell_);
}

WindowTest::~WindowTest() {
    // Windows close first, while the pool and launcher they may use still exist.
    CloseTopLevels();
    window_.reset();
    RemoveNamedSemaphore(pool_name_);
    InstallShellLauncher(previous_shell_);
    // Cleared again, so a test that ticked the option leaves it off for the next.
    AVConfiguration().SetShutdownWhenDone(false);
}

QString WindowTest::AppFolder() const {
    return TAVConfiguration::GetAppDataFolder();
}

std::unique_ptr<TPersistentManager> WindowTest::OpenStore() const {
    return std::make_unique<TPersistentManager>(AppFolder(), QString::fromStdString((dir_ / "out").string()));
}

void WindowTest::MakeWindow() {
    window_ = std::make_unique<gui::TFormMain>(&shutdown_);
    window_->resize(1000, 600);
    window_->show();
    // Lets the show and the first layout be handled before the test acts.
    QApplication::processEvents();
}

std::unique_ptr<TConversionSettings> WindowTest::EndlessRequest(const QString& name) const {
    auto s = std::make_unique<TConversionSettings>();
    // The lavfi test source has no end, so the conversion runs until it is stopped.
    s->SetSourceFiles({"testsrc=size=96x64:rate=25"});
    s->ConvertOptions()->SetInputFormat("lavfi");
    s->SetTargetFile(QString::fromStdString((dir_ / "out").string()) + "/" + name + ".avi");
    s->SetProfile("AVI");
    s->SetCategoryId(1);
    return s;
}

std::unique_ptr<TConversionSettings> WindowTest::CopyRequest(int category, const QString& name) const {
    auto s = std::make_unique<TConversionSettings>();
    s->SetSourceFiles({QString::fromStdString(Media("h264_aac.mp4").string())});
    s->SetTargetFile(QString::fromStdString((dir_ / "out").string()) + "/" + name + ".mkv");
    s->SetProfile("MKV copy");
    s->SetCategoryId(category);
    s->ConvertOptions()->VideoOptions()->SetVideoStreamCopy(true);
    s->ConvertOptions()->AudioOptions()->SetAudioStreamCopy(true);
    return s;
}

std::int64_t WindowTest::StoreUnfinished(TPersistentManager& store, const QString& source) const {
    TConversionSettings s;
    s.SetSourceFiles({source});
    s.SetTargetFile(QString::fromStdString((dir_ / "out").string()) + "/restored.mkv");
    s.SetProfile("MKV copy");
    // Stored but never finished; the returned id is the task's row in the store.
    return store.NewDbTask(TPersistentManager::GetConvertSettings(s));
}

std::int64_t WindowTest::StoreFinished(TPersistentManager& store, int category, const QString& target,
                                       const QDateTime& finished) const {
    TConversionSettings s;
    s.SetSourceFiles({QString::fromStdString(Media("h264_aac.mp4").string())});
    s.SetTargetFile(target);
    s.SetProfile("MKV copy");
    const auto id = store.NewDbTask(TPersistentManager::GetConvertSettings(s));
    // Finished with a one-line log, in the given category and at the given time.
    store.FinishDbTask(id, TPersistentManager::GetConvertSettings(s), category, "line 1\r\n", finished);
    return id;
}

void WindowTest::SelectRows(const QList<int>& rows) {
    gui::TFrameList* list = window_->List();
    list->selectionModel()->clear();
    for (int i = 0; i < rows.size(); ++i) {
        const QModelIndex index = list->model()->index(rows[i], 0);
        const auto flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
        // The first row becomes the current index as well as selected, the others are only added
        // to the selection.
        if (i == 0)
            list->selectionModel()->setCurrentIndex(index, flags);
        else
            list->selectionModel()->select(index, flags);
    }
    // Lets the window react to the selection before the test checks it.
    QApplication::processEvents();
}

TAVTask* WindowTest::Task(int row) const {
    return window_->TaskAt(row);
}

int WindowTest::Rows() const {
    return window_->List()->model()->rowCount();
}

} // namespace vc::test
