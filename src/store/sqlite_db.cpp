/*
 * Wraps the SQLite C API for the store. SqliteDb owns one connection and caches one prepared
 * SqliteStatement per distinct SQL text. SqliteStatement binds parameters, steps rows and reads
 * columns by case-insensitive name, while SqliteTransaction brackets several statements between
 * BEGIN IMMEDIATE and COMMIT, rolling back if not committed. Every failure throws ESqlite carrying
 * SQLite's message and extended result code, which IsDamage sorts into damage and other errors.
 */
#include "store/sqlite_db.h"

#include <QByteArray>
#include <algorithm>
#include <cctype>
#include <sqlite3.h>

namespace vc {

namespace {
// Column names are matched in lower case; characters pass through unsigned char because tolower on
// a negative char is undefined.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}
} // namespace

void SqliteDb::Close::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

bool ESqlite::IsDamage() const {
    // Masking the low byte of an extended code yields its primary code, so an extended corruption
    // code such as SQLITE_CORRUPT_INDEX counts as SQLITE_CORRUPT.
    return (code_ & 0xff) == SQLITE_CORRUPT || (code_ & 0xff) == SQLITE_NOTADB;
}

SqliteDb::SqliteDb(const std::string& path, OpenMode mode) {
    sqlite3* raw = nullptr;
    const int flags =
        mode == OpenMode::kReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    db_.reset(raw); // closed even when opening failed
    // SQLite may return a handle along with a failure; its message is more specific than the
    // code's generic text, which is used only when there is no handle.
    if (rc != SQLITE_OK)
        throw ESqlite(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc),
                      raw ? sqlite3_extended_errcode(raw) : rc);
    // From here on errors carry extended codes, which ESqlite keeps and IsDamage reads.
    sqlite3_extended_result_codes(raw, 1);
}

SqliteDb::~SqliteDb() {
    // Clearing the statements here finalizes them before the connection closes, whatever order the
    // members are declared in.
    statements_.clear();
}

void SqliteDb::Fail(const std::string& what) const {
    // An empty `what` gives SQLite's message alone; otherwise the text reads "what: message".
    throw ESqlite(what.empty() ? std::string(sqlite3_errmsg(db_.get()))
                               : what + ": " + sqlite3_errmsg(db_.get()),
                  sqlite3_extended_errcode(db_.get()));
}

void SqliteDb::Exec(const std::string& sql) {
    char* message = nullptr;
    // sqlite3_exec runs every statement in the text, which is how the multi-statement schema is
    // applied in one call.
    if (sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errmsg(db_.get());
        sqlite3_free(message);
        throw ESqlite(text, sqlite3_extended_errcode(db_.get()));
    }
}

SqliteStatement& SqliteDb::Prepare(const std::string& sql) {
    // Statements are keyed by exact SQL text; a second Prepare of the same text returns the same
    // object reset and unbound, so a caller still stepping it loses its place.
    auto it = statements_.find(sql);
    if (it == statements_.end())
        it = statements_.emplace(sql, std::make_unique<SqliteStatement>(*this, sql)).first;
    return it->second->Reset();
}

std::int64_t SqliteDb::LastInsertRowId() const {
    return sqlite3_last_insert_rowid(db_.get());
}
int SqliteDb::Changes() const {
    return sqlite3_changes(db_.get());
}

void SqliteStatement::Finalize::operator()(sqlite3_stmt* stmt) const {
    sqlite3_finalize(stmt);
}

SqliteStatement::SqliteStatement(SqliteDb& db, const std::string& sql) : db_(db) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db.Handle(), sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr) !=
        SQLITE_OK)
        db.Fail("");
    stmt_.reset(raw);
    // The name-to-index map is built once at prepare time and serves every later read by name.
    for (int i = 0, n = sqlite3_column_count(raw); i < n; ++i)
        columns_.emplace(Lower(sqlite3_column_name(raw, i)), i);
}

SqliteStatement::~SqliteStatement() = default;

SqliteStatement& SqliteStatement::Reset() {
    sqlite3_reset(stmt_.get());
    // sqlite3_reset keeps earlier bindings, so they are cleared too; a parameter left unbound then
    // reads as NULL.
    sqlite3_clear_bindings(stmt_.get());
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_.get(), index, value) != SQLITE_OK)
        db_.Fail("");
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text, since `utf8` is destroyed when Bind returns.
    if (sqlite3_bind_text(stmt_.get(), index, utf8.constData(), static_cast<int>(utf8.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK)
        db_.Fail("");
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, double value) {
    if (sqlite3_bind_double(stmt_.get(), index, value) != SQLITE_OK)
        db_.Fail("");
    return *this;
}

SqliteStatement& SqliteStatement::BindNull(int index) {
    if (sqlite3_bind_null(stmt_.get(), index) != SQLITE_OK)
        db_.Fail("");
    return *this;
}

int SqliteStatement::ParameterCount() const {
    return sqlite3_bind_parameter_count(stmt_.get());
}

bool SqliteStatement::Step() {
    const int rc = sqlite3_step(stmt_.get());
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Reset so the statement does not keep a read transaction open after the failure.
    std::string message = sqlite3_errmsg(db_.Handle());
    // The message and code are read before sqlite3_reset, which can replace them.
    const int code = sqlite3_extended_errcode(db_.Handle());
    sqlite3_reset(stmt_.get());
    throw ESqlite(message, code);
}

void SqliteStatement::Run() {
    // Stepping to the end runs a statement whatever rows it yields; the reset then releases it.
    while (Step()) {
    }
    sqlite3_reset(stmt_.get());
}

int SqliteStatement::Column(const char* name) const {
    auto it = columns_.find(Lower(name));
    // A misspelt or absent column throws, naming the column and the statement's SQL.
    if (it == columns_.end())
        throw Error(std::string("No column ") + name + " in " + sqlite3_sql(stmt_.get()));
    return it->second;
}

bool SqliteStatement::IsNull(const char* column) const {
    return sqlite3_column_type(stmt_.get(), Column(column)) == SQLITE_NULL;
}

std::int64_t SqliteStatement::Int64(const char* column) const {
    return sqlite3_column_int64(stmt_.get(), Column(column));
}

QString SqliteStatement::Text(const char* column) const {
    return TextAt(Column(column));
}

double SqliteStatement::Double(const char* column) const {
    return DoubleAt(Column(column));
}

std::int64_t SqliteStatement::Int64At(int index) const {
    return sqlite3_column_int64(stmt_.get(), index);
}

double SqliteStatement::DoubleAt(int index) const {
    return sqlite3_column_double(stmt_.get(), index);
}

std::string_view SqliteStatement::Utf8At(int index) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), index));
    if (!text)
        return {};
    // sqlite3_column_text is called before sqlite3_column_bytes so the byte count is that of the
    // UTF-8 text; a NULL column gives an empty view.
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_.get(), index))};
}

QString SqliteStatement::TextAt(int index) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), index));
    if (!text)
        return {};
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt_.get(), index));
}

SqliteTransaction::SqliteTransaction(SqliteDb& db) : db_(db) {
    // IMMEDIATE takes the write lock when the transaction begins, waiting up to the connection's
    // busy timeout, rather than part-way through its statements.
    db_.Exec("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction() {
    if (!done_)
        sqlite3_exec(db_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteTransaction::Commit() {
    db_.Exec("COMMIT");
    // done_ is set only after COMMIT succeeds; if COMMIT throws, the destructor rolls back.
    done_ = true;
}

} // namespace vc
