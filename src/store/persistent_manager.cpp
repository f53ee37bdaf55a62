/*
 * Opens and maintains the SQLite task store. The constructor creates the folder, takes the open
 * lock, opens the file and checks it. It then either builds any missing schema and refreshes the
 * backup, or hands a damaged file to RecoverDamagedStore and reopens the rebuilt one. Every read
 * and write goes through statements cached by SqliteDb::Prepare, so each method binds, steps and
 * resets its own statement before another call prepares the same text. Changes that touch several
 * rows or tables (finishing, refiling, deleting) run inside one immediate transaction, which keeps
 * Conversions and HistoryList in step, and dates go in as fixed-width UTC text through
 * DateToStored.
 */
#include "store/persistent_manager.h"

#include "model/persistence/omni_xml_reader.h"
#include "model/persistence/omni_xml_writer.h"
#include "model/settings/conversion_settings.h"
#include "platform/message_sink.h"
#include "store/store_recovery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include <algorithm>

namespace vc {

namespace {

// AUTOINCREMENT keeps ids from being used twice: a task or category deleted here must not come
// back under the same id while another running copy (or a running task) still refers to it.
const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS Conversions (
    ID integer PRIMARY KEY AUTOINCREMENT,
    Converting Boolean NOT NULL DEFAULT 1,
    ConvertSettings memo,
    ConvertedDate datetime,
    CategoryId integer,
    Log memo);
CREATE TABLE IF NOT EXISTS Categories (
    ID integer PRIMARY KEY AUTOINCREMENT,
    Category varchar(255),
    Path varchar(1024),
    Parent integer);
CREATE INDEX IF NOT EXISTS ConversionsByCategory ON Conversions (Converting, CategoryId, ConvertedDate);
CREATE INDEX IF NOT EXISTS CategoriesByParent ON Categories (Parent);
CREATE TABLE IF NOT EXISTS HistoryList (
    ID integer PRIMARY KEY,
    CategoryId integer NOT NULL,
    ConvertedDate text NOT NULL DEFAULT '',
    SourceName text NOT NULL DEFAULT '' COLLATE NOCASE,
    SourceFileSize integer NOT NULL DEFAULT 0,
    TargetFile text NOT NULL DEFAULT '',
    TargetName text NOT NULL DEFAULT '' COLLATE NOCASE,
    Profile text NOT NULL DEFAULT '' COLLATE NOCASE,
    Duration real NOT NULL DEFAULT 0,
    Warning text NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS HistoryByDate ON HistoryList (CategoryId, ConvertedDate, ID);
CREATE INDEX IF NOT EXISTS HistoryBySource ON HistoryList (CategoryId, SourceName, ID);
CREATE INDEX IF NOT EXISTS HistoryBySourceSize ON HistoryList (CategoryId, SourceFileSize, ID);
CREATE INDEX IF NOT EXISTS HistoryByTarget ON HistoryList (CategoryId, TargetName, ID);
CREATE INDEX IF NOT EXISTS HistoryByProfile ON HistoryList (CategoryId, Profile, ID);
CREATE INDEX IF NOT EXISTS HistoryByDuration ON HistoryList (CategoryId, Duration, ID);
)sql";

} // namespace

// An empty folder gives the bare name "av.cfg", resolved against the working directory; "/data"
// and "/data/" both give "/data/av.cfg".
QString TPersistentManager::DatabasePath(const QString& folder) {
    if (folder.isEmpty())
        return QStringLiteral("av.cfg");
    return folder.endsWith('/') ? folder + "av.cfg" : folder + "/av.cfg";
}

TPersistentManager::TPersistentManager(const QString& folder, const QString& root_folder,
                                       const QString& root_name)
    : path_(DatabasePath(folder)) {
    // Every failure to open ends here, so each thrown message starts with the same "Can not open
    // Database <path>: " prefix.
    const auto fail = [this](const std::string& why) -> void {
        throw Error("Can not open Database " + path_.toStdString() + ": " + why);
    };
    // mkpath also succeeds when the folder already exists; an empty folder skips it, since the
    // file then lies in the working directory.
    if (!folder.isEmpty() && !QDir().mkpath(folder))
        fail("the folder cannot be created");
    // One copy at a time opens, checks and, when needed, rebuilds the store.
    const StoreOpenLock lock(folder);
    // Empty means the store is usable; any text names the damage and sends the store to recovery
    // below.
    std::string damage;
    const QFileInfo file(path_);
    // A 0-byte file is never opened here, so SQLite cannot take it for a new, empty store and skip
    // the recovery that could restore the backup.
    if (file.exists() && file.size() == 0) {
        // SQLite would take an empty file for a new store; a store of ours never shrinks to nothing.
        damage = "the file is empty (0 bytes)";
    } else {
        try {
            OpenFile();
            // Checked before anything is written to it.
            damage = QuickCheckProblem(*db_);
            if (damage.empty())
                CreateSchema(root_name, root_folder);
        } catch (const ESqlite& e) {
            db_.reset();
            // Only corruption or a file that is not a database counts as damage
            // (ESqlite::IsDamage); any other error aborts opening.
            if (!e.IsDamage())
                fail(e.what()); // a full disk, no permission: the file is left as it is
            damage = e.what();
        }
    }
    // On the healthy path a failed backup only warns, since the store itself is usable.
    if (damage.empty()) {
        const std::string backup_failure = RefreshStoreBackup(*db_, path_);
        if (!backup_failure.empty())
            CurrentMessageSink().Show(MessageKind::Warning, "Warning", backup_failure);
        return;
    }
    // The connection is closed before recovery so the damaged file can be set aside.
    db_.reset();
    StoreRecovery recovery;
    try {
        // The callback builds the schema and root category in the new file; after recovery the
        // file is reopened and the schema ensured once more on this connection.
        recovery =
            RecoverDamagedStore(path_, [&](SqliteDb& db) { CreateSchemaIn(db, root_name, root_folder); });
        OpenFile();
        CreateSchema(root_name, root_folder);
    } catch (const Error& e) {
        db_.reset();
        fail(damage + "; " + e.what());
    }
    // Kept for RecoveryWords and shown once as a warning.
    recovery_words_ = recovery.Words(path_, damage);
    CurrentMessageSink().Show(MessageKind::Warning, "Warning", recovery_words_);
}

void TPersistentManager::OpenFile() {
    db_ = std::make_unique<SqliteDb>(QFile::encodeName(path_).toStdString());
    // The busy timeout is set before the first statement, so even the journal-mode change waits up
    // to kBusyTimeoutMs for another running copy instead of failing at once.
    sqlite3_busy_timeout(db_->Handle(), kBusyTimeoutMs);
    // The first statement reads the header, so a file that is not a database fails here,
    // before anything is written to it.
    db_->Exec("PRAGMA journal_mode=WAL");
    db_->Exec("PRAGMA foreign_keys=OFF");
}

void TPersistentManager::CreateSchema(const QString& root_name, const QString& root_folder) {
    CreateSchemaIn(*db_, root_name, root_folder);
}

void TPersistentManager::CreateSchemaIn(SqliteDb& db, const QString& root_name, const QString& root_folder) {
    // Schema, column upgrade and root row commit together, so a failure leaves none of them half
    // made.
    SqliteTransaction transaction(db);
    db.Exec(kSchema);
    // A listing made by an earlier version has no warnings yet.
    bool has_warning = false;
    // CREATE TABLE IF NOT EXISTS leaves an existing HistoryList as it is, so a table made without
    // Warning only gains the column through this check of its columns.
    auto& columns = db.Prepare("PRAGMA table_info(HistoryList)");
    while (columns.Step())
        has_warning = has_warning || columns.Text("name") == QLatin1String("Warning");
    columns.Reset();
    if (!has_warning)
        db.Exec("ALTER TABLE HistoryList ADD COLUMN Warning text NOT NULL DEFAULT ''");
    // Also brings the root back into a file where it was removed by hand.
    db.Prepare("INSERT OR IGNORE INTO Categories (ID, Category, Path, Parent) VALUES (?, ?, ?, ?)")
        .Bind(1, kRootCategoryId)
        .Bind(2, root_name)
        .Bind(3, root_folder)
        .Bind(4, kTopLevelParent)
        .Run();
    transaction.Commit();
}

// Fixed-width UTC text in this pattern compares as a plain string in time order, which the
// ConvertedDate indexes and "order by ConvertedDate" rely on.
QString TPersistentManager::DateToStored(const QDateTime& when) {
    return when.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QDateTime TPersistentManager::DateFromStored(const QString& text) {
    if (text.isEmpty())
        return {};
    // The stored form is tried first; the second pattern, with a space and no zone, is read as
    // local time.
    QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!when.isValid())
        when = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Text matching neither pattern gives an invalid date, the same as empty text.
    return when.isValid() ? when : QDateTime();
}

// Columns are fetched by name; NULL columns read as empty text or zero, so an unfinished row has
// an invalid ConvertedDate and CategoryId 0, and any nonzero Converting counts as true.
TStoredTask TPersistentManager::ReadTask(const SqliteStatement& row) const {
    TStoredTask task;
    task.ID = row.Int64("ID");
    task.Converting = row.Int64("Converting") != 0;
    task.ConvertSettings = row.Text("ConvertSettings");
    task.ConvertedDate = DateFromStored(row.Text("ConvertedDate"));
    task.CategoryId = row.Int("CategoryId");
    task.Log = row.Text("Log");
    return task;
}

std::vector<TStoredTask> TPersistentManager::LoadConvertingTask() {
    // The loop steps to SQLITE_DONE, so the cached statement has finished before the method
    // returns.
    auto& query = db_->Prepare("select * from Conversions where Converting=1 order by ID");
    std::vector<TStoredTask> tasks;
    while (query.Step())
        tasks.push_back(ReadTask(query));
    return tasks;
}

std::vector<TStoredCategory> TPersistentManager::LoadConvertedNodes(int parent) {
    // ID order is creation order, because AUTOINCREMENT ids only grow.
    auto& query = db_->Prepare("select * from Categories where Parent=? order by ID");
    query.Bind(1, parent);
    std::vector<TStoredCategory> nodes;
    while (query.Step())
        nodes.push_back({query.Int("ID"), query.Text("Category"), query.Text("Path"), query.Int("Parent")});
    return nodes;
}

std::vector<TStoredTask> TPersistentManager::LoadConvertedTask(int category_id) {
    // ID breaks ties between tasks finished in the same millisecond; the index gives this order.
    auto& query = db_->Prepare("select * from Conversions where Converting=0 and CategoryId=? "
                               "order by ConvertedDate desc, ID desc");
    query.Bind(1, category_id);
    std::vector<TStoredTask> tasks;
    while (query.Step())
        tasks.push_back(ReadTask(query));
    return tasks;
}

std::optional<TStoredTask> TPersistentManager::LoadTask(std::int64_t id) {
    auto& query = db_->Prepare("select * from Conversions where ID=?");
    query.Bind(1, id);
    std::optional<TStoredTask> task;
    if (query.Step())
        task = ReadTask(query);
    // At most one row matches the ID; Reset releases the statement without stepping to its end.
    query.Reset();
    return task;
}

std::optional<TStoredCategory> TPersistentManager::LoadCategory(int id) {
    auto& query = db_->Prepare("select * from Categories where ID=?");
    query.Bind(1, id);
    std::optional<TStoredCategory> node;
    if (query.Step())
        node =
            TStoredCategory{query.Int("ID"), query.Text("Category"), query.Text("Path"), query.Int("Parent")};
    query.Reset();
    return node;
}

// The task starts with Converting=1 and a NULL date, category and log; LastInsertRowId reports
// this connection's insert, whatever other copies write to the same file.
std::int64_t TPersistentManager::NewDbTask(const QString& settings_xml) {
    db_->Prepare("insert into Conversions (Converting, ConvertSettings) values (1, ?)")
        .Bind(1, settings_xml)
        .Run();
    return db_->LastInsertRowId();
}

int TPersistentManager::FinishDbTask(std::int64_t id, const QString& settings_xml, int category_id,
                                     const QString& log, const QString& warning) {
    // The local time is turned into UTC text by DateToStored, so the machine's zone does not
    // change what is stored.
    return FinishDbTask(id, settings_xml, category_id, log, QDateTime::currentDateTime(), warning);
}

int TPersistentManager::FinishDbTask(std::int64_t id, const QString& settings_xml, int category_id,
                                     const QString& log, const QDateTime& finished, const QString& warning) {
    // The check and the update in one transaction: a category deleted by another running copy in
    // between would otherwise leave the row filed under a category that no longer exists.
    SqliteTransaction transaction(*db_);
    auto& check = db_->Prepare("select ID from Categories where ID=?");
    check.Bind(1, category_id);
    // A category gone since the task began files it under the root: a category_id of 7 that no
    // longer exists makes this method return 1.
    const int filed_under = check.Step() ? category_id : kRootCategoryId;
    check.Reset();
    // Computed once, so Conversions and HistoryList hold the same date text.
    const QString date = DateToStored(finished);
    db_->Prepare(
           "update Conversions set Converting=0, ConvertSettings=?, ConvertedDate=?, CategoryId=?, Log=? "
           "where ID=?")
        .Bind(1, settings_xml)
        .Bind(2, date)
        .Bind(3, filed_under)
        .Bind(4, log)
        .Bind(5, id)
        .Run();
    // Changes is 0 when the task row is gone (deleted by another copy); then no listed row is
    // written, though the chosen category is still returned.
    if (db_->Changes() > 0) {
        // The UTF-8 bytes stay alive in `xml` for as long as the string_view passed to
        // WriteListedRow needs them.
        const QByteArray xml = settings_xml.toUtf8();
        WriteListedRow(id, filed_under, date,
                       std::string_view(xml.constData(), static_cast<size_t>(xml.size())), warning);
    }
    transaction.Commit();
    return filed_under;
}

bool TPersistentManager::RefileTask(std::int64_t id, int category_id, const QString& settings_xml) {
    SqliteTransaction transaction(*db_);
    auto& category = db_->Prepare("select ID from Categories where ID=?");
    category.Bind(1, category_id);
    const bool category_exists = category.Step();
    category.Reset();
    auto& task = db_->Prepare("select ConvertedDate from Conversions where ID=? and Converting=0");
    task.Bind(1, id);
    const bool finished = task.Step();
    // The stored date text is reused unchanged, so the refiled row keeps its place in date order.
    const QString date = finished ? task.Text("ConvertedDate") : QString();
    task.Reset();
    // Returning here lets the transaction's destructor roll back; nothing has been written yet.
    if (!category_exists || !finished)
        return false;
    // What the run warned of stays with the row wherever it is filed.
    auto& listed = db_->Prepare("select Warning from HistoryList where ID=?");
    listed.Bind(1, id);
    // A task without a listed row passes on an empty warning.
    const QString warning = listed.Step() ? listed.Text("Warning") : QString();
    listed.Reset();
    db_->Prepare("update Conversions set CategoryId=?, ConvertSettings=? where ID=?")
        .Bind(1, category_id)
        .Bind(2, settings_xml)
        .Bind(3, id)
        .Run();
    // WriteListedRow replaces the listed row with the new category and the fields read from the
    // new request.
    const QByteArray xml = settings_xml.toUtf8();
    WriteListedRow(id, category_id, date, std::string_view(xml.constData(), static_cast<size_t>(xml.size())),
                   warning);
    transaction.Commit();
    return true;
}

void TPersistentManager::ClearLog(std::int64_t id) {
    // The log reads back as empty afterwards; the row is cleared whether finished or not.
    db_->Prepare("update Conversions set Log=NULL where ID=?").Bind(1, id).Run();
}

void TPersistentManager::SaveConvertingLog(std::int64_t id, const QString& log) {
    // The Converting=1 condition makes a late write arriving after FinishDbTask change nothing.
    db_->Prepare("update Conversions set Log=? where ID=? and Converting=1").Bind(1, log).Bind(2, id).Run();
}

void TPersistentManager::SaveConvertingSettings(std::int64_t id, const QString& settings_xml) {
    db_->Prepare("update Conversions set ConvertSettings=? where ID=? and Converting=1")
        .Bind(1, settings_xml)
        .Bind(2, id)
        .Run();
}

void TPersistentManager::DeleteTask(std::int64_t id) {
    // Both deletions commit together, so no listed row outlives its task.
    SqliteTransaction transaction(*db_);
    db_->Prepare("delete from Conversions where ID=?").Bind(1, id).Run();
    db_->Prepare("delete from HistoryList where ID=?").Bind(1, id).Run();
    transaction.Commit();
}

int TPersistentManager::NewCategory(const QString& category, const QString& folder, int parent) {
    db_->Prepare("insert into Categories (Category, Path, Parent) values (?, ?, ?)")
        .Bind(1, category)
        .Bind(2, folder)
        .Bind(3, parent)
        .Run();
    return static_cast<int>(db_->LastInsertRowId());
}

void TPersistentManager::UpdateCategory(int id, const QString& category, const QString& folder) {
    db_->Prepare("update Categories set Category=?, Path=? where ID=?")
        .Bind(1, category)
        .Bind(2, folder)
        .Bind(3, id)
        .Run();
}

void TPersistentManager::DeleteCategory(int id) {
    // Refused before any transaction begins, so nothing is touched.
    if (id == kRootCategoryId)
        throw Error("The root category cannot be deleted");
    SqliteTransaction transaction(*db_);
    db_->Prepare("delete from Categories where ID=?").Bind(1, id).Run();
    // Unfinished tasks keep their rows: they are filed when they finish.
    db_->Prepare("delete from Conversions where Converting=0 and CategoryId=?").Bind(1, id).Run();
    // Every listed row of the category goes, matching the finished tasks removed above; child
    // categories and their tasks are not touched.
    db_->Prepare("delete from HistoryList where CategoryId=?").Bind(1, id).Run();
    transaction.Commit();
}

void TPersistentManager::ReadConvertSettingsForDisplay(TConversionSettings& settings,
                                                       const QString& xml) noexcept {
    try {
        // Whatever LoadFromString filled in before it threw stays in `settings`.
        TOmniXMLReader::LoadFromString(&settings, xml);
    } catch (const std::exception&) {
        // The reason was already given by ReadConvertSettings; what was read is all there is.
    }
}

QString TPersistentManager::GetConvertSettings(const TConversionSettings& settings) {
    return TOmniXMLWriter::SaveToString(&settings, TPropsFormat::pfNodes);
}

void TPersistentManager::ReadConvertSettings(TConversionSettings& settings, const QString& xml) {
    // Text of only whitespace counts as empty.
    if (xml.trimmed().isEmpty())
        throw EOmniXMLPersistent("the stored request is empty");
    // Read into a copy: a request that does not read whole leaves `settings` as it was, never half
    // filled with defaults after the bad value.
    TConversionSettings read;
    // The copy starts out as `settings`, which is changed only by the final Assign, after the
    // whole text has read.
    read.Assign(&settings);
    const QByteArray utf8 = xml.toUtf8();
    TOmniXMLReader::LoadFromTextWhole(&read,
                                      std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
    settings.Assign(&read);
}

} // namespace vc
