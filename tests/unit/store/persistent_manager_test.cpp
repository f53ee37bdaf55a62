/*
 * Exercises TPersistentManager against a real SQLite file in a temporary folder. Opening creates
 * the file, its tables and a single root category. Tasks move from the converting set into a
 * category's history, categories are deleted with their rows, and damaged rows or files still
 * open. A HistoryList listing is kept in step with Conversions and paged through indexes, stored
 * requests round-trip, and several processes write one file at once. The fixture opens the store
 * at a fixed folder under its TempDir, and a second raw SqliteDb connection checks what is really
 * stored, apart from the manager's own reads.
 */
#include "store/persistent_manager.h"

#include "model/persistence/omni_xml_persistent.h"
#include "model/settings/conversion_settings.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QTimeZone>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace vc {

namespace {

class StoreTest : public ::testing::Test {
protected:
    // The folder is "<temp>/data/app", which does not exist before the first Open; the first test
    // finds the database file made inside it.
    QString Folder() const { return QString::fromStdString((dir_.path() / "data" / "app").string()); }
    std::unique_ptr<TPersistentManager> Open() {
        // The second argument becomes the root category's path, which the first test reads back as
        // the top-level node's Path.
        return std::make_unique<TPersistentManager>(Folder(), QStringLiteral("/home/u/Conversion"));
    }
    // A second, raw connection to look at what is really stored.
    std::unique_ptr<SqliteDb> Raw() {
        // DatabasePath gives the file that the manager uses for this folder, so the raw connection
        // reads and writes the same database without opening a manager.
        return std::make_unique<SqliteDb>(TPersistentManager::DatabasePath(Folder()).toStdString());
    }
    // Runs a query whose single result column is aliased "v" and returns the first row's text, or
    // "<no row>" so an empty result fails the comparison visibly; each call opens and drops its
    // own connection.
    std::string Scalar(const std::string& sql) {
        auto raw = Raw();
        auto& q = raw->Prepare(sql);
        return q.Step() ? q.Text("v").toStdString() : "<no row>";
    }

    // Every path in a test is built inside this folder, and gtest makes a new fixture for each
    // test, so no file carries over between tests.
    test::TempDir dir_;
};

} // namespace

TEST_F(StoreTest, CreatesTheFileTablesAndRootOnceAndUsesWal) {
    {
        // The first store lives only in this scope, so the second Open below meets a file that
        // already exists.
        auto store = Open();
        EXPECT_TRUE(store->Path().endsWith("/data/app/av.cfg"));
    }
    auto store = Open(); // a second start must not add a second root
    // kTopLevelParent selects the categories with no parent; exactly one row means reopening did
    // not insert a second root.
    const auto top = store->LoadConvertedNodes(TPersistentManager::kTopLevelParent);
    ASSERT_EQ(top.size(), 1u);
    // The root gets ID 1, the id the other tests use as the fallback category.
    EXPECT_EQ(top[0].ID, 1);
    EXPECT_EQ(top[0].Category, QStringLiteral("默认分类"));
    EXPECT_EQ(top[0].Path, QStringLiteral("/home/u/Conversion"));
    // The journal mode is read through the raw connection, so it shows what the file itself holds
    // and not a setting of the manager's connection.
    EXPECT_EQ(Scalar("select journal_mode as v from pragma_journal_mode"), "wal");
    EXPECT_TRUE(store->LoadConvertingTask().empty());
}

TEST_F(StoreTest, TaskLifecycleFromInsertToHistory) {
    auto store = Open();
    // NewCategory takes a name, a path and a parent id and returns the new category's id; parent 1
    // is the root.
    const int films = store->NewCategory("Films", "/v/films", 1);
    // Each NewDbTask adds a converting row holding the settings text and returns its id; a later
    // insert gets the larger id.
    const auto a = store->NewDbTask("<a/>");
    const auto b = store->NewDbTask("<b/>");
    EXPECT_GT(b, a);
    auto converting = store->LoadConvertingTask();
    ASSERT_EQ(converting.size(), 2u);
    EXPECT_EQ(converting[0].ID, a);
    EXPECT_TRUE(converting[0].Converting);
    EXPECT_EQ(converting[0].ConvertSettings, "<a/>");
    EXPECT_FALSE(converting[0].ConvertedDate.isValid());

    // a finishes later in time but with a "smaller" local clock text: order must follow time.
    const QDateTime early(QDate(2026, 3, 29), QTime(8, 0), QTimeZone::utc());
    // As text, the later 10:30 would sort above 08:00, but at +05:00 it is 05:30 UTC, so a is the
    // newer of the two.
    const QDateTime later(QDate(2026, 3, 29), QTime(10, 30), QTimeZone(5 * 3600)); // 05:30 UTC
    // FinishDbTask returns the category the task was really filed under; films exists, so it is
    // returned unchanged.
    EXPECT_EQ(store->FinishDbTask(b, "<b2/>", films, "line 1\r\nline 2\r\n", later), films);
    EXPECT_EQ(store->FinishDbTask(a, "<a2/>", films, "", early), films);
    // Finishing moves both rows out of the converting set.
    EXPECT_TRUE(store->LoadConvertingTask().empty());
    const auto history = store->LoadConvertedTask(films);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].ID, a); // 08:00 UTC is newer than 05:30 UTC
    EXPECT_EQ(history[1].ID, b);
    EXPECT_EQ(history[1].ConvertedDate, later);
    // The CR LF line ends come back byte for byte.
    EXPECT_EQ(history[1].Log, "line 1\r\nline 2\r\n");
    EXPECT_EQ(history[1].ConvertSettings, "<b2/>");
    EXPECT_EQ(history[1].CategoryId, films);

    // ClearLog leaves SQL NULL in the Log column, not empty text, as the "is null" query shows.
    store->ClearLog(b);
    EXPECT_EQ(Scalar("select Log is null as v from Conversions where ID=" + std::to_string(b)), "1");
    store->DeleteTask(a);
    EXPECT_FALSE(store->LoadTask(a).has_value());
    // Only b is left in the films history.
    EXPECT_EQ(store->LoadConvertedTask(films).size(), 1u);
}

TEST_F(StoreTest, TaskOfADeletedCategoryIsFiledUnderTheRoot) {
    auto store = Open();
    const int gone = store->NewCategory("Gone", "/v/gone", 1);
    const auto task = store->NewDbTask("<x/>");
    store->DeleteCategory(gone);
    // The category no longer exists, so the task is filed under the root and FinishDbTask returns
    // 1.
    EXPECT_EQ(store->FinishDbTask(task, "<x/>", gone, ""), 1);
    EXPECT_EQ(store->LoadConvertedTask(1).size(), 1u);
    // A restored task has category 0, which never exists.
    const auto restored = store->NewDbTask("<y/>");
    EXPECT_EQ(store->FinishDbTask(restored, "<y/>", 0, ""), 1);
    // Ids of deleted categories are not handed out again, so a running task can't land in a stranger's.
    EXPECT_GT(store->NewCategory("New", "/v/new", 1), gone);
}

TEST_F(StoreTest, DeletingACategoryRemovesItsRowsButNoFilesAndNeverTheRoot) {
    auto store = Open();
    const int parent = store->NewCategory("Parent", "/v/p", 1);
    const int child = store->NewCategory("Child", "/v/c", parent);
    const int same = store->NewCategory("Child", "/v/c", parent); // same name and path is allowed
    EXPECT_NE(same, child);
    // A real file on disk that no category deletion may touch.
    const auto output = dir_ / "out.mp4";
    std::ofstream(output) << "x";
    // Each of the three categories gets one finished task.
    for (int category : {parent, child, same}) {
        const auto id = store->NewDbTask("<t/>");
        store->FinishDbTask(id, "<t/>", category, "");
    }
    // A converting task belongs to no history, so deleting categories must leave it in place.
    const auto running = store->NewDbTask("<running/>");

    // DeleteCategory removes only the named category and its history: 'same' still lists under the
    // deleted parent's id and keeps its task, so taking away a whole subtree is left to the
    // caller.
    store->DeleteCategory(child);
    store->DeleteCategory(parent);
    EXPECT_TRUE(store->LoadConvertedTask(parent).empty());
    EXPECT_TRUE(store->LoadConvertedTask(child).empty());
    EXPECT_EQ(store->LoadConvertedTask(same).size(), 1u);
    ASSERT_EQ(store->LoadConvertedNodes(parent).size(), 1u);
    EXPECT_EQ(store->LoadConvertingTask().size(), 1u);
    EXPECT_EQ(store->LoadConvertingTask()[0].ID, running);
    EXPECT_TRUE(std::filesystem::exists(output));

    // The root cannot be deleted: the call throws Error and the root row is still there
    // afterwards.
    EXPECT_THROW(store->DeleteCategory(1), Error);
    EXPECT_TRUE(store->LoadCategory(1).has_value());
    // UpdateCategory rewrites both the name and the path of an existing category.
    store->UpdateCategory(same, "Renamed", "/v/r");
    EXPECT_EQ(store->LoadCategory(same)->Category, "Renamed");
    EXPECT_EQ(store->LoadCategory(same)->Path, "/v/r");
}

TEST_F(StoreTest, RowsWithNullColumnsAndDamagedDatesLoadAsEmptyValues) {
    // The first Open only creates the schema; the raw inserts below then write rows that the
    // manager never writes itself.
    Open();
    // Row 50 is converting with every nullable column NULL; 51 has a date that does not parse; 52
    // has a valid date in stored text form.
    Raw()->Exec("insert into Conversions (ID, Converting, ConvertSettings, ConvertedDate, CategoryId, Log) "
                "values (50, 1, NULL, NULL, NULL, NULL);"
                "insert into Conversions (ID, Converting, ConvertedDate, CategoryId) "
                "values (51, 0, 'not a date', 1), (52, 0, '2025-01-02 03:04:05', 1)");
    auto store = Open();
    const auto converting = store->LoadConvertingTask();
    ASSERT_EQ(converting.size(), 1u);
    EXPECT_TRUE(converting[0].ConvertSettings.isEmpty());
    // A NULL CategoryId loads as 0.
    EXPECT_EQ(converting[0].CategoryId, 0);
    const auto history = store->LoadConvertedTask(1);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].ID, 51); // text sorts above digits; it still loads
    EXPECT_FALSE(history[0].ConvertedDate.isValid());
    // The stored text carries no offset and loads as that local time.
    EXPECT_EQ(history[1].ConvertedDate, QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)));
}

TEST_F(StoreTest, AFileThatIsNotADatabaseIsSetAsideAndOneThatCannotBeOpenedIsLeftAlone) {
    std::filesystem::create_directories(Folder().toStdString());
    const auto path = TPersistentManager::DatabasePath(Folder()).toStdString();
    // 4096 bytes of 'g' cannot begin a SQLite database, so opening finds the file is not one.
    const std::string garbage(4096, 'g');
    std::ofstream(path) << garbage;
    {
        auto store = Open();
        // RecoveryWords names the place the damaged file was moved to, "<path>.bad"; the stream
        // text shows the words when the check fails.
        EXPECT_NE(store->RecoveryWords().find(path + ".bad"), std::string::npos) << store->RecoveryWords();
        EXPECT_TRUE(store->LoadConvertingTask().empty());
        // A fresh file is made in its place, with the root again at Parent -1.
        EXPECT_EQ(store->LoadCategory(TPersistentManager::kRootCategoryId)->Parent, -1);
    }
    std::ifstream in(path + ".bad");
    // The set-aside file holds the garbage unchanged.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage);

    // A store that cannot be opened at all (here a folder in its place) is no damage: nothing moves.
    std::filesystem::remove(path);
    // A directory at the database path cannot be opened at all, which is a different case from a
    // damaged file.
    std::filesystem::create_directory(path);
    try {
        Open();
        FAIL() << "opened a folder";
    } catch (const Error& e) {
        // rfind with position 0 only matches at the start, so this checks that the message begins
        // with "Can not open Database <path>: ".
        EXPECT_EQ(std::string(e.what()).rfind("Can not open Database " + path + ": ", 0), 0u) << e.what();
    }
    EXPECT_TRUE(std::filesystem::is_directory(path));
    // The name ".bad" is already taken by the first set-aside; no ".bad.2" shows that this failure
    // moved nothing.
    EXPECT_FALSE(std::filesystem::exists(path + ".bad.2"));
}

TEST_F(StoreTest, HistoryReadsUseTheIndexWithoutSorting) {
    Open();
    auto raw = Raw();
    // Collects the detail column of every EXPLAIN QUERY PLAN row, one per line.
    const auto plan_of = [&](const std::string& sql) {
        auto& plan = raw->Prepare("explain query plan " + sql);
        std::string details;
        while (plan.Step())
            details += plan.Text("detail").toStdString() + "\n";
        return details;
    };
    const std::string whole = plan_of("select * from Conversions where Converting=0 and CategoryId=? "
                                      "order by ConvertedDate desc, ID desc");
    // The history query must use the ConversionsByCategory index; SQLite reports "TEMP B-TREE"
    // when it has to sort rows itself, and that must not appear.
    EXPECT_NE(whole.find("ConversionsByCategory"), std::string::npos) << whole;
    EXPECT_EQ(whole.find("TEMP B-TREE"), std::string::npos) << whole;
    // A page of the listing in every order, after a row of the page before: a range of an index.
    for (const char* key :
         {"SourceName", "SourceFileSize", "TargetName", "Profile", "Duration", "ConvertedDate"})
        for (const char* way : {"<", ">"}) {
            // '<' pairs with a descending order, so the page continues below the last row seen;
            // '>' pairs with an ascending order.
            const std::string direction = *way == '<' ? " desc" : "";
            // The row-value comparison (key, ID) against (?, ?) is keyset paging: ID breaks ties
            // between equal keys, so no row is skipped or repeated between pages.
            const std::string page =
                plan_of(std::string("select ID from HistoryList where CategoryId=? and (") + key + ", ID) " +
                        way + " (?, ?) order by " + key + direction + ", ID" + direction + " limit 500");
            EXPECT_EQ(page.find("TEMP B-TREE"), std::string::npos) << page;
            // The plan's detail must show the key followed by '<' or '>', which means the
            // comparison is used as a range on the index.
            EXPECT_TRUE(page.find(std::string(key) + ">") != std::string::npos ||
                        page.find(std::string(key) + "<") != std::string::npos)
                << page;
        }
}

// The listed rows follow the tasks: finishing, deleting, deleting a category. Rows an older
// program finished, moved or deleted without the listing are caught up when the category is
// listed.
TEST_F(StoreTest, TheListingFollowsTheHistoryAndCatchesUpWithOtherWriters) {
    auto store = Open();
    const int films = store->NewCategory("Films", "/v/films", 1);
    // Builds settings whose source, target, profile and duration become listed fields, stores them
    // through NewDbTask and FinishDbTask, and returns the task id.
    const auto finish = [&](const QString& source, int category, const QDateTime& when) {
        TConversionSettings s;
        s.SetSourceFiles({source});
        // section('/', -1) takes the file name, so "/in/b.mp4" gives the target
        // "/v/out/b.mp4.mkv".
        s.SetTargetFile("/v/out/" + source.section('/', -1) + ".mkv");
        s.SetProfile("MKV");
        s.SetDuration(12.5);
        const QString xml = TPersistentManager::GetConvertSettings(s);
        const auto id = store->NewDbTask(xml);
        store->FinishDbTask(id, xml, category, "log\r\n", when);
        return id;
    };
    // Syncs the listing of one category before reading a single page of up to 100 rows by
    // ConvertedDate; with true, b comes before a, so the newest row is first.
    const auto page = [&](int category) {
        store->SyncHistoryList(category);
        std::vector<std::int64_t> ids;
        for (const TListedTask& row :
             store->LoadHistoryPage({category, THistoryOrder::ConvertedDate, true, nullptr, 100}))
            ids.push_back(row.ID);
        return ids;
    };
    const QDateTime start = QDateTime::currentDateTime().addDays(-1);
    const auto a = finish("/in/a.mp4", films, start);
    const auto b = finish("/in/b.mp4", films, start.addSecs(1));
    // A task that never finished must not appear in the listing.
    const auto unfinished = store->NewDbTask("<data/>");
    // b finished one second after a, so it comes first.
    EXPECT_EQ(page(films), (std::vector<std::int64_t>{b, a}));
    const auto listed = store->LoadListedTask(b);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->Fields.SourceName, "b.mp4");
    EXPECT_EQ(listed->Fields.TargetFile, "/v/out/b.mp4.mkv");
    EXPECT_EQ(listed->Fields.Profile, "MKV");
    EXPECT_EQ(listed->Fields.Duration, 12.5);
    EXPECT_FALSE(store->LoadListedTask(unfinished));
    // Deleting a task also removes its listed row.
    store->DeleteTask(a);
    EXPECT_EQ(page(films), (std::vector<std::int64_t>{b}));

    // An older program on the same file: it finishes, moves and deletes rows in Conversions only.
    std::int64_t old_finished = 0;
    {
        // The raw connection stands for an older program: it changes Conversions and never touches
        // HistoryList.
        auto raw = Raw();
        // The source name holds an escaped ampersand, which the listing must read back decoded.
        raw->Prepare("insert into Conversions (Converting, ConvertSettings, ConvertedDate, CategoryId, Log) "
                     "values (0, ?, ?, ?, '')")
            .Bind(1,
                  QString("<data PropFormat=\"node\"><TConversionSettings><SourceFiles Count=\"1\"><l0>/in/"
                          "old &amp; new.avi</l0></SourceFiles></TConversionSettings></data>"))
            .Bind(2, TPersistentManager::DateToStored(start.addSecs(5)))
            .Bind(3, films)
            .Run();
        old_finished = raw->LastInsertRowId();
        // Moves b to the root without telling the listing.
        raw->Prepare("update Conversions set CategoryId=1 where ID=?").Bind(1, b).Run();
    }
    // After the sync, films lists only the new row: b has gone to the root and a was already
    // deleted.
    EXPECT_EQ(page(films), (std::vector<std::int64_t>{old_finished}));
    EXPECT_EQ(store->LoadListedTask(old_finished)->Fields.SourceName, "old & new.avi");
    EXPECT_EQ(page(1), (std::vector<std::int64_t>{b}));
    // A row deleted behind the manager's back drops out of the listing at the next sync.
    Raw()->Prepare("delete from Conversions where ID=?").Bind(1, old_finished).Run();
    EXPECT_TRUE(page(films).empty());

    finish("/in/c.mp4", films, start);
    store->DeleteCategory(films);
    // Deleting the category also clears its listed rows.
    EXPECT_EQ(Scalar("select count(*) as v from HistoryList where CategoryId=" + std::to_string(films)), "0");
}

TEST_F(StoreTest, StoredRequestsRoundTripAndAreReadWholeOrNotAtAll) {
    TConversionSettings settings;
    settings.SetSourceFiles({"/v/a.mp4", "/v/b.mp4"});
    settings.SetTargetFolder("/out");
    settings.SetCategoryId(7);
    settings.SetDuration(12.5);
    // Deep nested options are set so that the round trip covers more than the top-level fields.
    settings.ConvertOptions()->AudioOptions()->SetAudioVolume(300);
    settings.ConvertOptions()->FilterOptions()->SetVideoFilters("hflip");
    const QString xml = TPersistentManager::GetConvertSettings(settings);
    TConversionSettings back;
    TPersistentManager::ReadConvertSettings(back, xml);
    EXPECT_EQ(back.SourceFiles(), settings.SourceFiles());
    EXPECT_EQ(back.TargetFolder(), "/out");
    EXPECT_EQ(back.CategoryId(), 7);
    EXPECT_DOUBLE_EQ(back.Duration(), 12.5);

    // A bad value anywhere refuses the whole request, naming the field and its value; what was
    // read before it does not leak into the settings.
    QString bad_volume = xml;
    // Puts text where a number must be, deep inside an otherwise valid request.
    bad_volume.replace("<AudioVolume>300<", "<AudioVolume>loud<");
    // Guards against the replacement matching nothing, which would leave a valid request.
    ASSERT_NE(bad_volume, xml);
    const struct {
        QString text;
        std::string words;
    } bad[] = {
        {bad_volume, "AudioVolume: 'loud' is not a number"},
        {QString(), "empty"},
        {QStringLiteral("   "), "empty"},
        {QStringLiteral("not xml <<"), "Not an XML document"},
        {QStringLiteral("<a><b>1</b></a>"), "holds no TConversionSettings"},
    };
    for (const auto& row : bad) {
        // kept starts with one source and no target folder; after each refused read both must be
        // unchanged, so a read either fills everything or nothing.
        TConversionSettings kept;
        kept.SetSourceFiles({"/kept.mp4"});
        try {
            TPersistentManager::ReadConvertSettings(kept, row.text);
            ADD_FAILURE() << "read: " << row.text.toStdString();
        } catch (const EOmniXMLPersistent& e) {
            // Each error message must contain the words listed for its case, such as the field and
            // the value.
            EXPECT_NE(std::string(e.what()).find(row.words), std::string::npos) << e.what();
        }
        EXPECT_EQ(kept.SourceFiles(), QStringList{"/kept.mp4"}) << row.text.toStdString();
        EXPECT_TRUE(kept.TargetFolder().isEmpty());
    }
}

TEST_F(StoreTest, TwoProcessesWriteTheSameFileWithoutLockFailures) {
    // The parent opens first, so the file and its tables exist before any child starts.
    Open();
    constexpr int kProcesses = 3;
    constexpr int kTasksEach = 80;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        // Each child opens its own store, and so its own connection to the same file.
        const pid_t pid = fork();
        ASSERT_NE(pid, -1);
        if (pid == 0) {
            try {
                auto store = Open();
                for (int i = 0; i < kTasksEach; ++i) {
                    const auto id = store->NewDbTask(QString("<p%1/>").arg(p));
                    store->FinishDbTask(id, "<done/>", 1, "log\r\n");
                    // Every tenth task a history read is mixed in among the writes.
                    if (i % 10 == 0)
                        store->LoadConvertedTask(1);
                }
                // _exit leaves the child without running the test framework's teardown or static
                // destructors copied from the parent.
                _exit(0);
            } catch (const std::exception& e) {
                fprintf(stderr, "child %d: %s\n", p, e.what());
                _exit(1);
            }
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        // Each child must exit normally with status 0, which means none of its writes threw, a
        // lock failure included.
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // 3 processes × 80 tasks = 240 finished rows in the root.
    EXPECT_EQ(Open()->LoadConvertedTask(1).size(), static_cast<size_t>(kProcesses * kTasksEach));
    // The count is 1 only when the integrity check returns its single 'ok' row.
    EXPECT_EQ(Scalar("select value as v from (select count(*) as value from pragma_integrity_check where "
                     "integrity_check='ok')"),
              "1");
}

} // namespace vc

namespace vc {

// A store whose listing an earlier version made (no warnings) opens with the column added and
// lists its rows as before; a run's warning is then kept with its row.
TEST_F(StoreTest, AListingWithoutWarningsGetsTheColumnAndKeepsItsRows) {
    std::int64_t old_row = 0;
    {
        auto store = Open();
        const QString xml = "<data/>";
        // A finished row that has a listed row in the current layout.
        old_row = store->NewDbTask(xml);
        store->FinishDbTask(old_row, xml, 1, "log\r\n");
    }
    {
        auto raw = Raw();
        // Rebuilds HistoryList with every column but Warning by copying it, dropping the original
        // and renaming the copy, which gives the layout of a listing without warnings.
        raw->Exec("CREATE TABLE Old AS SELECT ID, CategoryId, ConvertedDate, SourceName, SourceFileSize, "
                  "TargetFile, TargetName, Profile, Duration FROM HistoryList");
        raw->Exec("DROP TABLE HistoryList");
        raw->Exec("ALTER TABLE Old RENAME TO HistoryList");
    }
    // Reopening must add the missing column and keep the rows it already had.
    auto store = Open();
    const auto listed = store->LoadListedTask(old_row);
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->Warning.isEmpty());
    const auto warned = store->NewDbTask("<data/>");
    // This FinishDbTask call passes a warning text as its last argument, and the listing keeps it
    // with the row.
    store->FinishDbTask(warned, "<data/>", 1, "log\r\n",
                        QStringLiteral("the source ended at 0:00:00.840 of 0:00:08.300"));
    EXPECT_EQ(store->LoadListedTask(warned)->Warning, "the source ended at 0:00:00.840 of 0:00:08.300");
    // Both the old row and the warned row are listed.
    EXPECT_EQ(store->LoadHistoryPage({1, THistoryOrder::ConvertedDate, true, nullptr, 10}).size(), 2u);
}

} // namespace vc
