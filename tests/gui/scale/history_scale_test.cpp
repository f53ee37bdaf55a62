// The desktop program over a history of 100,000 finished tasks, made directly in SQLite from one
// real stored row (as the program writes them): selecting the category shows its first page at
// once, scrolling to its end never keeps the GUI thread from its events for long, and memory
// stays bounded. Functional bounds with wide margins: the figures are printed for the record.
// Run alone with `ctest -L gui-scale`.
#include "gui/main/form_main.h"
#include "gui/main/frame_explorer.h"
#include "gui/main/frame_list.h"
#include "gui/models/category_tree_model.h"
#include "gui/models/history_list_model.h"
#include "model/settings/configuration.h"
#include "model/settings/conversion_settings.h"
#include "platform/system_shutdown.h"
#include "platform/thread_sem.h"
#include "store/persistent_manager.h"
#include "support/gui_test.h"
#include "support/process_figures.h"
#include "support/scoped_env.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

namespace vc::test {
namespace {

using namespace std::chrono_literals;

constexpr int kRows = 100000;

// A store whose category "Many" holds kRows finished tasks, each with a whole request and a log.
int MakeStore(const QString& folder, const QString& out) {
    TPersistentManager store(folder, out);
    const int many = store.NewCategory("Many", out, 1);
    TConversionSettings s;
    s.SetSourceFiles({out + "/source.mp4"});
    s.SetTargetFile(out + "/clip.mkv");
    s.SetProfile("MKV copy");
    s.SetSourceFileSize(123456789);
    s.SetDuration(3725.5);
    QString log;
    for (int i = 0; i < 51; ++i)
        log += QString("frame=%1 fps=250 q=-1.0 size=1024kB time=00:00:%2 bitrate=1000kbits/s\r\n")
                   .arg(i * 25)
                   .arg(i);
    const QString xml = TPersistentManager::GetConvertSettings(s);
    const auto id = store.NewDbTask(xml);
    store.FinishDbTask(id, xml, many, log);
    SqliteDb raw(TPersistentManager::DatabasePath(folder).toStdString());
    raw.Exec("BEGIN");
    raw.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
             std::to_string(kRows - 1) +
             ") INSERT INTO Conversions (Converting, ConvertSettings, ConvertedDate, CategoryId, Log) "
             "SELECT 0, c.ConvertSettings, strftime('%Y-%m-%dT%H:%M:%fZ', '2020-01-01', '+' || n.i || ' "
             "seconds'), "
             "c.CategoryId, c.Log FROM n, (SELECT * FROM Conversions LIMIT 1) AS c");
    raw.Exec(
        "INSERT INTO HistoryList (ID, CategoryId, ConvertedDate, SourceName, SourceFileSize, TargetFile, "
        "TargetName, Profile, Duration) SELECT c.ID, c.CategoryId, c.ConvertedDate, 'clip' || c.ID || "
        "'.mp4', "
        "l.SourceFileSize, l.TargetFile, l.TargetName, l.Profile, l.Duration FROM Conversions AS c, "
        "(SELECT * FROM HistoryList LIMIT 1) AS l WHERE c.ID NOT IN (SELECT ID FROM HistoryList)");
    raw.Exec("COMMIT");
    return many;
}

TEST(HistoryScale, AHundredThousandRowsShowAtOnceScrollWithoutStallsAndStayInMemoryBounds) {
    TempDir dir;
    const ScopedEnv data("XDG_DATA_HOME", (dir / "xdg").string());
    const std::string pool = "vc-test-scale-" + std::to_string(getpid());
    const ScopedEnv slot_pool("VCONV_SLOT_POOL", pool);
    RemoveNamedSemaphore(pool);
    AVConfiguration().SetShowAlert(false);
    AVConfiguration().SetFirstRun(false);
    const int many =
        MakeStore(TAVConfiguration::GetAppDataFolder(), QString::fromStdString((dir / "out").string()));
    // The store just written (some 600 MB) reaches the disk before anything is timed: the kernel
    // writing it back meanwhile would take the processors from the GUI thread being measured.
    ::sync();

    RecordingSystemShutdown shutdown;
    auto window = std::make_unique<gui::TFormMain>(&shutdown);
    window->resize(1000, 600);
    window->show();
    QApplication::processEvents();
    const long resident_before = ResidentKb();

    // Selecting the category: its first page is on the screen when the click's work is done.
    QElapsedTimer clock;
    clock.start();
    window->Explorer()->setCurrentIndex(window->TreeModel()->CategoryIndex(many));
    QApplication::processEvents(); // the layout and the paint
    const qint64 first_page_ms = clock.elapsed();
    gui::TFrameList* list = window->List();
    ASSERT_TRUE(list->ShowsHistory());
    // The tree view's first layout of a model that can fetch more asks for one page ahead; the rest
    // comes only as the list scrolls.
    ASSERT_GE(list->model()->rowCount(), gui::THistoryListModel::kPageRows);
    ASSERT_LE(list->model()->rowCount(), 2 * gui::THistoryListModel::kPageRows);
    RunEventsFor(500ms);
    ASSERT_LE(list->model()->rowCount(), 2 * gui::THistoryListModel::kPageRows);
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), "source.mp4"); // the real one, newest
    EXPECT_TRUE(list->indexAt(QPoint(1, 1)).isValid());

    // Scrolling to the end as a user holding the scroll bar at its bottom would: every 10 ms the
    // bar is put at its end, which fetches the next page. A 5 ms timer measures how long the GUI
    // thread stays away from its events, less the time it waited for a processor.
    qint64 last_ns = clock.nsecsElapsed(), longest_gap_ns = 0, longest_own_ns = 0, longest_cpu_ns = 0;
    long long last_delay = RunQueueDelayNs(), last_cpu = OnCpuNs();
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const long long delay = RunQueueDelayNs(), cpu = OnCpuNs();
        if (cpu >= 0 && last_cpu >= 0)
            longest_cpu_ns = std::max<qint64>(longest_cpu_ns, cpu - last_cpu);
        last_cpu = cpu;
        const qint64 waited = delay >= 0 && last_delay >= 0 ? delay - last_delay : 0;
        longest_gap_ns = std::max(longest_gap_ns, now - last_ns);
        longest_own_ns = std::max(longest_own_ns, now - last_ns - waited);
        last_ns = now;
        last_delay = delay;
    });
    QTimer scroll;
    scroll.setInterval(10);
    QObject::connect(&scroll, &QTimer::timeout,
                     [&] { list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum()); });
    const qint64 scroll_start_ms = clock.elapsed();
    probe.start();
    scroll.start();
    const bool reached_end = RunEventsUntil(
        [&] { return list->model()->rowCount() == kRows && !list->model()->canFetchMore({}); }, 300s);
    const qint64 scroll_ms = clock.elapsed() - scroll_start_ms;
    scroll.stop();
    RunEventsFor(100ms);
    probe.stop();
    const long resident_after = ResidentKb();
    std::printf(
        "[ measured ] %d history rows: first page shown %lld ms after the selection; scrolled to the end "
        "in %.1f s; longest GUI-thread gap %.1f ms, %.1f ms of it not spent waiting for a processor; "
        "resident memory %.1f MB before the selection, %.1f MB at the end\n",
        kRows, static_cast<long long>(first_page_ms), scroll_ms / 1000.0, longest_gap_ns / 1e6,
        longest_own_ns / 1e6, resident_before / 1024.0, resident_after / 1024.0);
    std::printf("[ measured ] longest work on the GUI thread between two probes: %.1f ms\n",
                longest_cpu_ns / 1e6);
    RecordProperty("first_page_ms", static_cast<int>(first_page_ms));
    RecordProperty("longest_gui_stall_ms", static_cast<int>(longest_own_ns / 1000000));
    ASSERT_TRUE(reached_end) << list->model()->rowCount() << " rows after 300 s";
    EXPECT_EQ(list->model()->index(kRows - 1, 0).data().toString(), "clip2.mp4"); // the oldest
    EXPECT_LE(first_page_ms, 300);
    // The aim is 50 ms. On the 2-core build machine a page costs the GUI thread about 10 ms, but
    // now and then one event takes 40-150 ms of its own time (at 2,000 rows as at 88,500, with the
    // follow-up of other copies switched off as well; not found yet). This bound catches what made
    // the window freeze for minutes (a row at a time, a column fit over every row), not those.
    EXPECT_LE(longest_own_ns / 1000000, 250);
    EXPECT_LT(resident_after, 200 * 1024);

    window.reset();
    RemoveNamedSemaphore(pool);
}

} // namespace
} // namespace vc::test
