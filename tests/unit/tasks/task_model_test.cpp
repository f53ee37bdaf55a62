/*
 * Tests the task layer over a real store in a temporary folder: the text of each kind of cell,
 * output paths, log trimming, history categories and the converting node, deleting tasks and their
 * files, clearing logs, deleting category subtrees, refusing a stale DVD start, locks held by
 * another copy, and history pages that must match the fully loaded node. The fixture builds a
 * TPersistentManager and a TTaskTree over it, with RecordingEvents catching the calls the tree
 * makes. Tests seed rows through the store, then load them through the tree and compare what the
 * tasks show. Members are built in declaration order, dir_, store_, events_, tree_, and each takes
 * the ones before it.
 */
#include "model/settings/conversion_settings.h"
#include "store/persistent_manager.h"
#include "support/test_env.h"
#include "tasks/av_task.h"
#include "tasks/cell_text.h"
#include "tasks/history_rows.h"
#include "tasks/node_object.h"
#include "tasks/task_locks.h"
#include "tasks/task_tree.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <fstream>
#include <functional>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vc {

namespace {

// Records what the task layer tells its front ends, by id.
struct RecordingEvents : TTaskEvents {
    // Ids are kept in the order the calls arrive, so tests compare whole sequences.
    std::vector<std::int64_t> added, removed, log_changed;
    std::vector<int> categories_removed;

    void TaskAdded(std::int64_t id) override { added.push_back(id); }
    void TaskRemoved(std::int64_t id) override { removed.push_back(id); }
    void TaskLogChanged(std::int64_t id) override { log_changed.push_back(id); }
    void CategoryRemoved(int id) override { categories_removed.push_back(id); }
};

// The tasks of a node, in its order.
std::vector<TAVTask*> Rows(const TNodeObject& node) {
    // The pointers are not owned; they stay valid only while the node keeps those tasks.
    std::vector<TAVTask*> rows;
    for (const auto& task : node.Tasks())
        rows.push_back(task.get());
    return rows;
}

// A minimal request: one source, one target, the profile "MP4 Video" that shows in the profile
// cell, and the root as the default category.
std::unique_ptr<TConversionSettings> Request(const QString& source, const QString& target, int category = 1) {
    auto s = std::make_unique<TConversionSettings>();
    s->SetSourceFiles({source});
    s->SetTargetFile(target);
    s->SetProfile("MP4 Video");
    s->SetCategoryId(category);
    return s;
}

class TaskModelTest : public ::testing::Test {
protected:
    // The store lives in "<temp>/app", and "/v/out" becomes the root category's path.
    TaskModelTest()
        : store_(QString::fromStdString((dir_ / "app").string()), "/v/out"), tree_(store_, events_) {}

    // A finished history row, as the runner leaves it.
    std::int64_t Finished(const TConversionSettings& s, int category, const QDateTime& when) {
        // The same XML is stored at insert and as the finished settings; the log "a\r\nb\r\n"
        // loads as the lines {"a", "b"}.
        const auto id = store_.NewDbTask(TPersistentManager::GetConvertSettings(s));
        store_.FinishDbTask(id, TPersistentManager::GetConvertSettings(s), category, "a\r\nb\r\n", when);
        return id;
    }
    // Writes the bytes ("x" by default) to a file in the temp folder and returns its path, so a
    // file's size on disk can be set, for example 3000 bytes showing as "3 KB".
    QString File(const std::string& name, const std::string& bytes = "x") {
        std::ofstream(dir_ / name) << bytes;
        return QString::fromStdString((dir_ / name).string());
    }

    test::TempDir dir_;
    TPersistentManager store_;
    RecordingEvents events_;
    TTaskTree tree_;
};

} // namespace

// One rule per kind of figure; "—" where a figure is not known.
TEST(CellText, OneRulePerKindOfFigure) {
    // U+2014, the em dash, is the text for any unknown figure.
    const QString unknown = QStringLiteral("\u2014");
    // Halves go to the even second: 3725.5 gives 3726 s, shown as 1:02:06, and 3724.5 gives 3724
    // s, shown as 1:02:04. Hours do not wrap, so 362439 s is 100:40:39, while negative and NaN
    // durations are unknown.
    const std::vector<std::pair<double, QString>> durations{
        {3725.5, "1:02:06"}, {3724.5, "1:02:04"}, {0, "0:00:00"},         {362439, "100:40:39"},
        {59.4, "0:00:59"},   {-1, unknown},       {std::nan(""), unknown}};
    for (const auto& [seconds, text] : durations)
        EXPECT_EQ(DurationText(seconds), text) << seconds;
    // Rates of zero or below are unknown; others round to whole kb/s, so 0.6 gives "1" and 1319.8
    // gives "1320".
    const std::vector<std::pair<double, QString>> rates{{0, unknown},          {-3, unknown},    {0.6, "1"},
                                                        {339.36, "339"},       {1319.8, "1320"}, {96, "96"},
                                                        {1234567.8, "1234568"}};
    for (const auto& [rate, text] : rates)
        EXPECT_EQ(BitrateText(rate), text) << rate;
    // Below 1 MiB a size is rounded KB, so 2047 bytes give "2 KB"; from 1 MiB it is MB with one
    // decimal, as in 3040870 / 1048576 ≈ 2.9; 1536 MiB gives "1.5 GB"; -1 is unknown.
    const std::vector<std::pair<std::int64_t, QString>> sizes{{0, "0 KB"},
                                                              {2047, "2 KB"},
                                                              {1023 * 1024, "1023 KB"},
                                                              {1024 * 1024, "1.0 MB"},
                                                              {3040870, "2.9 MB"},
                                                              {1536LL << 20, "1.5 GB"},
                                                              {-1, unknown}};
    for (const auto& [bytes, text] : sizes)
        EXPECT_EQ(SizeText(bytes), text) << bytes;

    // A DVD source is named from its volume and title; the stream name in SourceFiles is not used.
    TConversionSettings dvd;
    dvd.SetSourceType(TConversionSettings::stDvd);
    dvd.SetDvdVolume("MOVIE");
    dvd.SetDvdTitle(3);
    dvd.SetSourceFiles({"stream:4"});
    EXPECT_EQ(SourceNameText(dvd), "dvd[MOVIE:title3]");
    // A file source shows only its file name.
    EXPECT_EQ(SourceNameText(*Request("/v/in/clip.mov", "")), "clip.mov");
}

TEST(RunSummary, ARunByQualityGivesItsFactorInsteadOfABitRate) {
    TConversionSettings s;
    TVideoOptions* v = s.ConvertOptions()->VideoOptions();
    v->SetEncoderVideoCodecName("libx265");
    // 900000 is shown as "900 kb/s".
    v->SetBitrate(900000);
    EXPECT_TRUE(RunSummary(s).contains("Video: libx265, the source's picture size, 900 kb/s"));
    // With no bit rate and a constant rate factor set, the summary names the quality factor in
    // place of a rate.
    v->SetBitrate(0);
    v->SetConstantRateFactor(26);
    EXPECT_TRUE(RunSummary(s).contains(
        "Video: libx265, the source's picture size, quality (constant rate factor 26)"))
        << RunSummary(s).join('|').toStdString();
}

TEST(ResolveOutputPath, FolderSourceNameAndExtension) {
    struct Case {
        const char* folder;
        const char* source;
        const char* target;
        const char* expected;
    };
    // The folder is trimmed and loses its trailing slash; a target that is only an extension
    // replaces the source's last suffix, so "a.b.c.avi" keeps its inner dots; an empty folder
    // leaves the target as the full path.
    const Case cases[] = {
        {"/out", "/v/clip.mov", ".mp4", "/out/clip.mp4"},
        {" /out/ ", "/v/clip.mov", ".mp4", "/out/clip.mp4"},
        {"/out", "/v/noext", ".mkv", "/out/noext.mkv"},
        {"/out", "/v/a.b.c.avi", ".flv", "/out/a.b.c.flv"},
        {"", "/v/clip.mov", "/elsewhere/x.mp4", "/elsewhere/x.mp4"},
    };
    for (const Case& c : cases) {
        auto s = Request(c.source, c.target);
        s->SetTargetFolder(c.folder);
        EXPECT_EQ(TAVTask::ResolveOutputPath(*s), c.expected) << c.folder << " " << c.source;
    }
}

TEST_F(TaskModelTest, LogKeepsTheLast51TrimmedLines) {
    TConvertingTask task(&tree_, *Request("/v/a.mp4", "/o/a.mkv"));
    for (int i = 0; i < 60; ++i)
        task.AddLogLine(QString("  line %1\n").arg(i));
    const QStringList log = task.Log();
    ASSERT_EQ(log.size(), 51);
    EXPECT_EQ(log.first(), "line 9");
    EXPECT_EQ(log.last(), "line 59");
    // LogText ends every line with CR LF.
    EXPECT_TRUE(task.LogText().endsWith("line 59\r\n"));
}

TEST_F(TaskModelTest, HistoryCategoryListsNewestFirstAndIsRebuiltOnEverySelection) {
    const int films = store_.NewCategory("Films", "/v/films", 1);
    const QString kept = File("kept.mp4", std::string(3000, 'k'));
    auto s1 = Request("/v/one.mov", kept, films);
    // 10 × 1024 + 5 bytes show as "10 KB".
    s1->SetSourceFileSize(10 * 1024 + 5);
    s1->SetDuration(3725.5);
    const auto older = Finished(*s1, films, QDateTime(QDate(2026, 1, 1), QTime(9, 0)));
    // This target file is never created, so its size on disk is unknown and the output is not
    // valid.
    const auto newer = Finished(*Request("/v/two.mov", "/v/gone.mp4", films), films,
                                QDateTime(QDate(2026, 1, 2), QTime(9, 0)));

    // LoadCategories builds the category nodes from the store, and FindCategory looks one up by
    // id.
    tree_.LoadCategories();
    TConvertedNode* node = tree_.FindCategory(films);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Parent(), tree_.FindCategory(1));
    node->LoadTasks();
    // Seven columns in all, so caption 7 lies outside them and is empty.
    EXPECT_EQ(TConvertedNode::Columns().size(), 7u);
    std::vector<TAVTask*> rows = Rows(*node);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->ID(), newer);
    TAVTask* first = rows[1];
    EXPECT_EQ(first->ID(), older);
    EXPECT_EQ(first->Status(), TConversionSettings::stFinished);
    EXPECT_EQ(first->GetImageIndex(), 3);
    EXPECT_EQ(first->Log(), (QStringList{"a", "b"}));
    // The cells are source name, source size, target name, target size on disk (3000 bytes, "3
    // KB"), profile and duration.
    const std::vector<QString> cells{"one.mov", "10 KB", "kept.mp4", "3 KB", "MP4 Video", "1:02:06"};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(first->GetCaption(c), cells[c]) << c;
    EXPECT_EQ(first->GetCaption(6), DateText(QDateTime(QDate(2026, 1, 1), QTime(9, 0))));
    // The date is given back in local time.
    EXPECT_EQ(first->Date().timeSpec(), Qt::LocalTime);
    EXPECT_TRUE(first->GetCaption(7).isEmpty());
    EXPECT_TRUE(first->ConvertedIsValid());
    // The output of the newer one was deleted from disk.
    EXPECT_EQ(rows[0]->GetCaption(3), QStringLiteral("\u2014"));
    EXPECT_FALSE(rows[0]->ConvertedIsValid());

    // A second LoadTasks replaces the rows instead of adding to them.
    node->LoadTasks();
    EXPECT_EQ(node->Tasks().size(), 2u); // rebuilt, not added to
    // One task opened alone is read from the store once, and only from its own category.
    TAVTask* opened = node->OpenTask(older);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetCaption(0), "one.mov");
    EXPECT_EQ(node->OpenTask(older), opened);
    EXPECT_EQ(tree_.FindCategory(1)->OpenTask(older), nullptr);
}

TEST_F(TaskModelTest, UnfinishedRowsComeBackOnceAsFailedAndADamagedOneStillLoads) {
    // A task the last run stopped: its source, its playable partial output and its log remain.
    auto stopped = Request(File("a.mov", std::string(4096, 's')), File("a.mp4", std::string(3072, 't')), 7);
    stopped->SetDuration(3725);
    const auto stopped_id = store_.NewDbTask(TPersistentManager::GetConvertSettings(*stopped));
    // SaveConvertingLog stores a log on a row that is still converting.
    store_.SaveConvertingLog(stopped_id, "opened a.mov\r\nstopped at 0:0:2\r\n");
    // A DvdTitle that is not a number makes this row fail to read, yet the task still loads.
    store_.NewDbTask("<data PropFormat=\"node\"><TConversionSettings><DvdTitle>abc</DvdTitle>"
                     "</TConversionSettings></data>");
    // An empty settings text still gives a task, with no sources.
    store_.NewDbTask("");
    TConvertingNode& node = tree_.ConvertingNode();
    node.Load();
    std::vector<TAVTask*> rows = Rows(node);
    ASSERT_EQ(rows.size(), 3u);
    TAVTask* restored = rows[0];
    // Every row left converting by the last run comes back as stError.
    EXPECT_EQ(restored->Status(), TConversionSettings::stError);
    EXPECT_EQ(restored->CategoryId(), 0); // not taken from the settings
    EXPECT_EQ(restored->Settings().TargetFile(), stopped->TargetFile());
    EXPECT_EQ(restored->Category(), &node);
    // What the store and the files on disk tell; what only a run measures is not known.
    const QString unknown = QStringLiteral("\u2014");
    // 4096 bytes give "4 KB", 3072 give "3 KB", and 3725 s gives 1:02:05; the last four cells are
    // figures only a run measures.
    const QStringList cells = {"a.mov",   "4 KB",  "a.mp4", "3 KB",  "MP4 Video",
                               "1:02:05", unknown, unknown, unknown, unknown};
    for (int column = 0; column < static_cast<int>(cells.size()); ++column)
        EXPECT_EQ(restored->GetCaption(column), cells[column]) << column;
    EXPECT_EQ(restored->Log(), (QStringList{"opened a.mov", "stopped at 0:0:2"}));
    EXPECT_EQ(rows[1]->Status(), TConversionSettings::stError);
    EXPECT_EQ(rows[1]->Log().size(), 1); // the reader's message
    EXPECT_TRUE(rows[2]->Settings().SourceFiles().isEmpty());

    // A second Load adds no more tasks.
    node.Load();
    EXPECT_EQ(node.Tasks().size(), 3u);     // read once per run
    EXPECT_FALSE(restored->HasConverter()); // listing made no converter
}

TEST_F(TaskModelTest, DeleteRemovesTheRowAndOnlyTheFilesAskedFor) {
    const QString source = File("src.mov");
    const QString target = File("dst.mp4");
    // Two converting tasks share one source file and one target file.
    store_.NewDbTask(TPersistentManager::GetConvertSettings(*Request(source, target)));
    store_.NewDbTask(TPersistentManager::GetConvertSettings(*Request(source, target)));
    TConvertingNode& node = tree_.ConvertingNode();
    node.Load();
    ASSERT_EQ(node.Tasks().size(), 2u);
    const auto first_id = node.Tasks()[0]->ID();

    // The first flag deletes the source file and the second the output, as the three calls in this
    // test show; with both false the files stay.
    node.Tasks()[0]->Delete(false, false);
    EXPECT_FALSE(store_.LoadTask(first_id).has_value());
    // TaskRemoved is sent once, with the deleted id.
    EXPECT_EQ(events_.removed, std::vector<std::int64_t>{first_id});
    EXPECT_EQ(node.Tasks().size(), 1u);
    EXPECT_TRUE(QFile::exists(source));
    EXPECT_TRUE(QFile::exists(target));
    // The remaining task's source still exists, so it can be opened.
    EXPECT_TRUE(node.Tasks()[0]->CanOpenSource());

    // An unfinished task never wrote the file at its target: it stays.
    node.Tasks()[0]->Delete(true, true);
    EXPECT_TRUE(node.Tasks().empty());
    EXPECT_FALSE(QFile::exists(source));
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_TRUE(store_.LoadConvertingTask().empty());

    // A finished task's output is its own.
    Finished(*Request(File("src2.mov"), target), 1, QDateTime::currentDateTime());
    tree_.LoadCategories();
    TConvertedNode* root = tree_.FindCategory(1);
    root->LoadTasks();
    ASSERT_EQ(root->Tasks().size(), 1u);
    root->Tasks()[0]->Delete(false, true);
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(TaskModelTest, ClearLogEmptiesTheShownLogAndTheStoredOne) {
    const auto id = Finished(*Request("/v/a.mov", "/o/a.mp4"), 1, QDateTime::currentDateTime());
    tree_.LoadCategories();
    TConvertedNode* root = tree_.FindCategory(1);
    // OpenTask reads this single task without LoadTasks being called first.
    TAVTask* task = root->OpenTask(id);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->Log(), (QStringList{"a", "b"}));
    // ClearLog empties both the shown log and the stored one, and sends TaskLogChanged once.
    task->ClearLog();
    EXPECT_TRUE(task->Log().isEmpty());
    EXPECT_EQ(events_.log_changed, std::vector<std::int64_t>{id});
    EXPECT_TRUE(store_.LoadTask(id)->Log.isEmpty());
}

TEST_F(TaskModelTest, DeletingACategorySubtreeRemovesItsHistoryButNotTheRoot) {
    const int parent = store_.NewCategory("P", "/v/p", 1);
    const int child = store_.NewCategory("C", "/v/c", parent);
    const int grandchild = store_.NewCategory("G", "/v/g", child);
    const int sibling = store_.NewCategory("S", "/v/s", 1);
    // One history row per category, the root included.
    for (int category : {parent, child, grandchild, sibling, 1})
        Finished(*Request("/v/a.mov", "/o/a.mp4"), category, QDateTime::currentDateTime());
    tree_.LoadCategories();
    TConvertedNode* node = tree_.FindCategory(parent);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(tree_.FindCategory(grandchild), nullptr);
    // Made through the tree: in the store and in the tree at once, and deleted with the subtree.
    TConvertedNode* added = tree_.AddCategory("Added", "/v/added", tree_.FindCategory(grandchild));
    EXPECT_EQ(store_.LoadCategory(added->CategoryId())->Parent, grandchild);
    tree_.UpdateCategory(added, "Renamed", "/v/renamed");
    EXPECT_EQ(store_.LoadCategory(added->CategoryId())->Category, "Renamed");
    const int added_id = added->CategoryId();
    // Unlike the store's DeleteCategory, the tree removes the whole subtree and the history of
    // every category in it.
    tree_.DeleteCategory(node);
    EXPECT_EQ(tree_.FindCategory(child), nullptr);
    // The front ends hear of every category that went, the lowest first.
    EXPECT_EQ(events_.categories_removed, (std::vector<int>{added_id, grandchild, child, parent}));
    EXPECT_FALSE(store_.LoadCategory(added_id).has_value());
    for (int gone : {parent, child, grandchild})
        EXPECT_FALSE(store_.LoadCategory(gone).has_value()) << gone;
    EXPECT_TRUE(store_.LoadConvertedTask(grandchild).empty());
    // A sibling and the root keep their history.
    EXPECT_EQ(store_.LoadConvertedTask(sibling).size(), 1u);
    EXPECT_EQ(store_.LoadConvertedTask(1).size(), 1u);
    // DeleteChildrens on the root throws Error.
    EXPECT_THROW(tree_.FindCategory(1)->DeleteChildrens(), Error);
}

TEST_F(TaskModelTest, ARestoredDvdTaskWithoutItsDiscIsRefusedBeforeAnythingChanges) {
    // "stream:1" is a DVD stream name, and the drive path given does not exist.
    auto dvd = Request("stream:1", "/o/movie.mpg");
    dvd->SetSourceType(TConversionSettings::stDvd);
    dvd->SetDvdDriver(QString::fromStdString((dir_ / "no-such-drive").string()));
    dvd->SetDvdVolume("MOVIE");
    store_.NewDbTask(TPersistentManager::GetConvertSettings(*dvd));
    TConvertingNode& node = tree_.ConvertingNode();
    node.Load();
    ASSERT_EQ(node.Tasks().size(), 1u);
    TAVTask* task = node.Tasks()[0].get();
    // A log line written before the start, which the refused start must keep.
    task->AddLogLine("kept");
    try {
        // Start must throw an Error naming the disc's volume, set the task to stError, and leave
        // its sources and log as they were.
        task->Start(nullptr);
        FAIL() << "a stale stream: name was started";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("MOVIE"), std::string::npos) << e.what();
    }
    EXPECT_EQ(task->Status(), TConversionSettings::stError);
    EXPECT_EQ(task->Settings().SourceFiles(), QStringList{"stream:1"});
    EXPECT_EQ(task->Log(), QStringList{"kept"});
}

// Another running copy holds a task's lock file the way TaskLocks does (flock conflicts between
// separate opens even inside one process, so an open of our own stands in for the other copy).
TEST_F(TaskModelTest, ATaskConvertingElsewhereCannotBeStartedOrDeletedThroughTheTree) {
    const QString folder = QString::fromStdString((dir_ / "running").string());
    // TaskLocks keeps its lock files in the "running" folder, and SetLocks gives the tree those
    // locks.
    TaskLocks locks(folder);
    tree_.SetLocks(&locks);
    const QString source = File("src.mov");
    const auto id = store_.NewDbTask(TPersistentManager::GetConvertSettings(*Request(source, "/o/a.mp4")));
    TConvertingNode& node = tree_.ConvertingNode();
    node.Load();
    ASSERT_EQ(node.Tasks().size(), 1u);
    TAVTask* task = node.Tasks()[0].get();

    // The lock file is "<folder>/<id>.lock".
    const std::string lock_file = (dir_ / "running" / (std::to_string(id) + ".lock")).string();
    std::filesystem::create_directories(dir_ / "running");
    // A separate open followed by an exclusive, non-blocking flock; flock locks belong to an open
    // file description, so this conflicts with TaskLocks' own open within this process.
    const int other = ::open(lock_file.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_TRUE(locks.LockedElsewhere(id));

    // Start and Delete both throw TaskBusyElsewhere, and nothing changes: no converter, the row,
    // the source file and the task itself all remain.
    EXPECT_THROW(task->Start(nullptr), TaskBusyElsewhere);
    EXPECT_FALSE(task->HasConverter());
    EXPECT_THROW(task->Delete(true, false), TaskBusyElsewhere);
    EXPECT_EQ(node.Tasks().size(), 1u);
    EXPECT_TRUE(store_.LoadTask(id).has_value());
    EXPECT_TRUE(QFile::exists(source));

    // Once the other copy lets go (it ended, or it was killed), the task is this copy's to delete.
    ::close(other);
    EXPECT_FALSE(locks.LockedElsewhere(id));
    task->Delete(false, false);
    EXPECT_TRUE(node.Tasks().empty());
    EXPECT_FALSE(store_.LoadTask(id).has_value());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(lock_file))); // gone with the task
}

} // namespace vc

namespace vc {

// A history listing reads only the shown fields of each stored request, a page at a time; every
// cell must read as the loaded task's own, for files, DVD titles, awkward text and damaged rows.
TEST_F(TaskModelTest, HistoryPagesShowWhatTheLoadedTasksShow) {
    const int films = store_.NewCategory("Films", "/films", 1);
    // The source name holds '&' and '<', which the listing must show unescaped, the same as the
    // loaded task.
    auto file = Request("/v/in/a & <b>.mp4", File("out.mp4", std::string(5000, 'x')), films);
    file->SetSourceFileSize(123456789);
    file->SetDuration(3725.5);
    // This target does not exist on disk, so its output size is unknown.
    auto dvd = Request("stream:7", "/gone/dvd.mkv", films);
    dvd->SetSourceType(TConversionSettings::stDvd);
    dvd->SetDvdVolume("MY_DISC");
    dvd->SetDvdTitle(3);
    // A request with every field left at its default.
    auto bare = std::make_unique<TConversionSettings>();
    const QDateTime start = QDateTime::currentDateTime().addDays(-1);
    // Five rounds of three requests, each finishing at its own second, so newest first is one
    // fixed order.
    for (int i = 0; i < 5; ++i) {
        Finished(*file, films, start.addSecs(4 * i));
        Finished(*dvd, films, start.addSecs(4 * i + 1));
        Finished(*bare, films, start.addSecs(4 * i + 2));
    }
    // Truncated XML that cannot be read.
    const auto damaged = store_.NewDbTask("<data><TConversionSettings><SourceFiles");
    store_.FinishDbTask(damaged, "<data><TConversionSettings><SourceFiles", films, "", start.addSecs(100));

    tree_.LoadCategories();
    TConvertedNode* node = tree_.FindCategory(films);
    ASSERT_NE(node, nullptr);
    node->LoadTasks();
    const std::vector<TAVTask*> rows = Rows(*node);
    // 15 + 1 = 16 rows.
    ASSERT_EQ(rows.size(), 16U);
    // The pager starts from its default order; pages of 3 are read until AtEnd, which takes six
    // calls for 16 rows.
    THistoryPager pager(store_, films);
    std::vector<TListedTask> paged;
    while (!pager.AtEnd()) {
        const auto page = pager.Next(3);
        paged.insert(paged.end(), page.begin(), page.end());
    }
    ASSERT_EQ(paged.size(), rows.size());
    for (std::size_t i = 0; i < paged.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(paged[i].ID, rows[i]->ID());
        // Every column's caption from the listed row must equal the loaded task's caption.
        for (int column = 0; column < static_cast<int>(TConvertedNode::Columns().size()); ++column)
            EXPECT_EQ(HistoryCaption(paged[i], column), rows[i]->GetCaption(column)) << column;
    }
    // Newest first: the damaged row, then the bare, DVD and file requests of the last round.
    EXPECT_EQ(HistoryCaption(paged[3], 0), "a & <b>.mp4");
    EXPECT_EQ(HistoryCaption(paged[2], 0), "dvd[MY_DISC:title3]");
}

// Every order a column header gives, both ways, read in pages that split runs of equal keys: the
// rows come once each, in the order of the key and then the ID.
TEST_F(TaskModelTest, HistoryPagesFollowEveryColumnsOrderAcrossEqualKeys) {
    const int films = store_.NewCategory("Films", "/films", 1);
    const QDateTime start = QDateTime::currentDateTime().addDays(-1);
    struct Row {
        std::int64_t id;
        QString source, target, profile;
        std::int64_t size;
        double duration;
        QDateTime when;
    };
    std::vector<Row> rows;
    // Sources cycle through "B", "a" and "c" to test ordering without regard to case; targets
    // repeat every 4, sizes every 5, durations every 3, times every 6, and profiles alternate
    // between "MKV" and "avi".
    for (int i = 0; i < 23; ++i) {
        // Few distinct values per column, letter case mixed: long runs of equal keys.
        auto s = Request(QString("/in/%1clip.mp4").arg(i % 3 == 0 ? "B" : (i % 3 == 1 ? "a" : "c")),
                         QString("/out/%1.mkv").arg(i % 4), films);
        s->SetProfile(i % 2 ? "MKV" : "avi");
        s->SetSourceFileSize((i % 5) * 1000);
        s->SetDuration((i % 3) * 1.5);
        const QDateTime when = start.addSecs(i % 6); // equal finishing times too
        rows.push_back({Finished(*s, films, when), QFileInfo(s->SourceFiles().first()).fileName(),
                        QString("%1.mkv").arg(i % 4), s->Profile(), s->SourceFileSize(), s->Duration(),
                        when});
    }
    // A row in another category, which must never appear in this category's pages.
    Finished(*Request("/in/other.mp4", "/out/other.mkv", 1), 1, start); // another category

    struct Case {
        THistoryOrder order;
        std::function<bool(const Row&, const Row&)> less; // by key only
    };
    const auto nocase = [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    };
    const std::vector<Case> cases = {
        {THistoryOrder::SourceName, [&](const Row& a, const Row& b) { return nocase(a.source, b.source); }},
        {THistoryOrder::SourceFileSize, [](const Row& a, const Row& b) { return a.size < b.size; }},
        {THistoryOrder::TargetName, [&](const Row& a, const Row& b) { return nocase(a.target, b.target); }},
        {THistoryOrder::Profile, [&](const Row& a, const Row& b) { return nocase(a.profile, b.profile); }},
        {THistoryOrder::Duration, [](const Row& a, const Row& b) { return a.duration < b.duration; }},
        {THistoryOrder::ConvertedDate, [](const Row& a, const Row& b) { return a.when < b.when; }},
    };
    for (const Case& c : cases) {
        for (const bool descending : {false, true}) {
            // order × 2 + descending gives each case its own trace number.
            SCOPED_TRACE(static_cast<int>(c.order) * 2 + descending);
            std::vector<Row> expected = rows;
            // Orders by key when the keys differ, and otherwise by id in the same direction, the
            // (key, ID) order the pager follows.
            std::sort(expected.begin(), expected.end(), [&](const Row& a, const Row& b) {
                if (c.less(a, b) || c.less(b, a))
                    return descending ? c.less(b, a) : c.less(a, b);
                return descending ? a.id > b.id : a.id < b.id;
            });
            // Pages of 4 over 23 rows split the runs of equal keys across page edges.
            THistoryPager pager(store_, films, c.order, descending);
            std::vector<std::int64_t> ids;
            while (!pager.AtEnd())
                for (const TListedTask& row : pager.Next(4))
                    ids.push_back(row.ID);
            std::vector<std::int64_t> expected_ids;
            for (const Row& row : expected)
                expected_ids.push_back(row.id);
            EXPECT_EQ(ids, expected_ids);
        }
    }
    // HistoryOrderOf maps a column index to its stored order: column 3 has none, and column 6
    // orders by ConvertedDate.
    EXPECT_FALSE(HistoryOrderOf(3)); // the output's size on disk has no stored order
    EXPECT_EQ(HistoryOrderOf(6), THistoryOrder::ConvertedDate);
}

} // namespace vc
