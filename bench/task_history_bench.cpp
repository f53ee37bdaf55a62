// The history at scale: 100,000 finished tasks in 20 categories. Prints the time to list one
// category of 5,000 tasks (store rows, then task objects with their stored requests read) and of
// 1,000 tasks for the per-row slope, and the time to record and finish one more task.
// Usage: bench_task_history [FOLDER]  (a fresh temporary folder when none is given)
#include "model/settings/conversion_settings.h"
#include "store/persistent_manager.h"
#include "tasks/av_task.h"
#include "tasks/node_object.h"
#include "tasks/task_tree.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

using Clock = std::chrono::steady_clock;
// Wall time in microseconds since the given point, read from the steady clock so that a change to
// the system clock cannot skew a run.
double Micros(Clock::time_point since) {
    return std::chrono::duration<double, std::micro>(Clock::now() - since).count();
}
// CPU time of the process in microseconds: on a busy machine wall time measures the neighbours.
double CpuMicros() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    // Seconds and nanoseconds are folded into one microsecond count. For example, 2 s and 500,000
    // ns give 2,000,500 us.
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

// 100,000 tasks dealt out in turn over 20 categories leave exactly 5,000 in each, which is the row
// count the "5000 rows" figures divide by.
constexpr int kCategories = 20;
constexpr int kTasks = 100000;

struct Timing {
    // Both start huge so that the first run's numbers always win the std::min in Best.
    double wall_us = 1e18;
    double cpu_us = 1e18;
};

// The best of a few runs.
template <typename F> Timing Best(int runs, F&& f) {
    // Wall and CPU minimums are kept apart, so the two printed figures may come from different
    // runs.
    Timing best;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        const double c0 = CpuMicros();
        f();
        best.cpu_us = std::min(best.cpu_us, CpuMicros() - c0);
        best.wall_us = std::min(best.wall_us, Micros(t0));
    }
    return best;
}

// Totals are divided by the row counts the fixture guarantees, 5,000 and 1,000. For example,
// 150,000 us over 5,000 rows prints 30.0 us/row.
void PrintRows(const char* what, Timing big, Timing small) {
    std::printf("%-16s 5000 rows: %7.0f us wall %5.1f us/row, CPU %5.1f us/row | 1000 rows: %6.0f us wall "
                "%5.1f us/row, CPU %5.1f us/row\n",
                what, big.wall_us, big.wall_us / 5000, big.cpu_us / 5000, small.wall_us, small.wall_us / 1000,
                small.cpu_us / 1000);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The temporary folder exists for the whole of main; a folder given as the first argument is
    // used instead, as it stands.
    QTemporaryDir temp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    try {
        // The categories below are created through this store, and their ids become the CategoryId
        // of every fixture row.
        vc::TPersistentManager store(folder, "/v/out");

        // A request as the wizard leaves it: sources, target, profile and converter options.
        vc::TConversionSettings request;
        request.SetSourceFiles({"/home/user/Videos/holiday 2026/clip-0001.mov"});
        request.SetTargetFile("/home/user/Conversion/clip-0001.mp4");
        request.SetProfile("MP4 H.264 720p");
        request.SetDuration(183.4);
        request.SetSourceFileSize(48'123'456);
        request.ConvertOptions()->SetOutputFormat("mp4");
        request.ConvertOptions()->VideoOptions()->SetEncoderVideoCodecName("libx264");
        request.ConvertOptions()->VideoOptions()->SetFrameWidth(1280);
        request.ConvertOptions()->VideoOptions()->SetFrameHeight(720);
        request.ConvertOptions()->AudioOptions()->SetEncoderAudioCodecName("aac");
        // The request is serialised once, and the same text goes into every row, so each listed
        // task reads back the same settings.
        const QString xml = vc::TPersistentManager::GetConvertSettings(request);

        std::vector<int> categories;
        for (int c = 0; c < kCategories; ++c)
            categories.push_back(store.NewCategory(QString("Category %1").arg(c), "/v/c", 1));
        // A separate category gets only 1,000 rows, so comparing it with a 5,000-row listing gives
        // the per-row slope.
        const int small = store.NewCategory("Small", "/v/s", 1);

        // Filled through a second connection in one transaction: building the fixture is not
        // what is measured.
        auto fill_start = Clock::now();
        {
            vc::SqliteDb db(vc::TPersistentManager::DatabasePath(folder).toStdString());
            // One transaction around all 101,000 inserts, so the fixture is committed once rather
            // than row by row.
            vc::SqliteTransaction transaction(db);
            auto& insert = db.Prepare("insert into Conversions (Converting, ConvertSettings, ConvertedDate, "
                                      "CategoryId, Log) values (0, ?, ?, ?, ?)");
            // Dates start 400 days back and advance one minute per row. The 101,000 rows span
            // about 70 days, so every row lies in the past.
            const QDateTime base = QDateTime::currentDateTime().addDays(-400);
            auto add = [&](int i, int category) {
                // The one prepared statement is reset and rebound for each row rather than
                // prepared again.
                insert.Reset()
                    .Bind(1, xml)
                    .Bind(2, vc::TPersistentManager::DateToStored(base.addSecs(i * 60)))
                    .Bind(3, category)
                    .Bind(4, QStringLiteral("[mp4 @ 0x1] line one\r\n[aac @ 0x2] line two\r\n"));
                insert.Run();
            };
            for (int i = 0; i < kTasks; ++i)
                add(i, categories[i % kCategories]);
            for (int i = 0; i < 1000; ++i)
                add(kTasks + i, small);
            transaction.Commit();
        }
        std::printf("fixture: %d finished tasks in %d categories (+1000) written in %.1f s\n", kTasks,
                    kCategories, Micros(fill_start) / 1e6);

        // Any of the twenty categories holds 5,000 rows; the seventh is simply the one measured.
        const int big = categories[7];
        // Only the store's row loading is timed here, without building task objects.
        PrintRows("store rows", Best(5, [&] { (void)store.LoadConvertedTask(big); }),
                  Best(5, [&] { (void)store.LoadConvertedTask(small); }));

        vc::TTaskEvents view;
        // The tree reads from the same store. LoadCategories must run before FindCategory can
        // return the nodes.
        vc::TTaskTree tree(store, view);
        tree.LoadCategories();
        vc::TConvertedNode* big_node = tree.FindCategory(big);
        vc::TConvertedNode* small_node = tree.FindCategory(small);
        // This result is kept because the 40 us target below is judged on the 5,000-row listing.
        const Timing list_big = Best(3, [&] { big_node->LoadTasks(); });
        PrintRows("category listed", list_big, Best(3, [&] { small_node->LoadTasks(); }));
        // The timing only counts if the listing really produced all 5,000 tasks and their stored
        // request parsed back to the profile set above.
        if (big_node->Tasks().size() != 5000 ||
            big_node->Tasks()[0]->Settings().Profile() != "MP4 H.264 720p") {
            std::fprintf(stderr, "listing went wrong\n");
            return 1;
        }

        const Timing finish = Best(5, [&] {
            // Each run adds a finished task to the big category. This happens after the listings,
            // so they still saw exactly 5,000 rows.
            const auto id = store.NewDbTask(xml);
            store.FinishDbTask(id, xml, big, "done\r\n");
        });
        std::printf("one more task recorded and finished: %.0f us wall, %.0f us CPU\n", finish.wall_us,
                    finish.cpu_us);
        // Both wall and CPU time per listed row are compared with 40 us, so a busy machine can
        // miss on wall time alone.
        std::printf("target: under 40 us per listed row -> %s (wall), %s (CPU)\n",
                    list_big.wall_us / 5000 < 40 ? "met" : "NOT met",
                    list_big.cpu_us / 5000 < 40 ? "met" : "NOT met");
    } catch (const std::exception& e) {
        // A store or database failure ends the benchmark with exit code 1.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
