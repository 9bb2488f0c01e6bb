/*
 * Wraps an SQLite connection and its prepared statements so that handles are released by
 * destructors and failures become StoreUnavailable. A statement is prepared once, then bound,
 * stepped while rows come, and reset before its next use. Statements borrow the connection's
 * handle and must be destroyed before it.
 */
#include "server/SqliteConnection.h"

#include <sqlite3.h>

#include <mutex>

#include "server/LeaderboardStore.h"

namespace dino::server {
namespace {

[[noreturn]] void Fail(sqlite3* db, std::string_view what) {
    throw StoreUnavailable(std::string(what) + ": " + (db != nullptr ? sqlite3_errmsg(db) : "out of memory"));
}

// SQLite's memory statistics take one process-wide mutex on every allocation, which every
// connection's thread then queues on. Nothing here reads them. The setting only takes before the
// library is first used; later it is refused and changes nothing, which is harmless.
void ConfigureLibraryOnce() {
    static std::once_flag configured;
    std::call_once(configured, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

} // namespace

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : db(db) {
    if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                           nullptr) != SQLITE_OK) {
        Fail(db, "preparing a statement");
    }
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(statement);
}

// Parameter indexes start at 1, while the column readers count from 0. Returning the statement
// lets binds be chained.
SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(statement, index, value) != SQLITE_OK) {
        Fail(db, "binding a value");
    }
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go away before Step.
    if (sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK) {
        Fail(db, "binding a text");
    }
    return *this;
}

bool SqliteStatement::Step() {
    const int result = sqlite3_step(statement);
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result == SQLITE_DONE) {
        return false;
    }
    // Resetting ends the failed run, so the statement does not stay active after the exception.
    sqlite3_reset(statement);
    Fail(db, "running a statement");
}

std::int64_t SqliteStatement::ColumnInt(int column) const {
    return sqlite3_column_int64(statement, column);
}

std::string SqliteStatement::ColumnText(int column) const {
    // The text is fetched before its length because this call may convert the value, and the byte
    // count must describe the converted form. SQL NULL gives a null pointer and becomes an empty
    // string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text != nullptr ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
                           : std::string();
}

void SqliteStatement::Reset() {
    sqlite3_reset(statement);
    // A reset alone keeps the old bindings, so they are cleared separately.
    sqlite3_clear_bindings(statement);
}

SqliteConnection::SqliteConnection(const std::filesystem::path& file, bool create) {
    // Must come before the open call, which initialises the library.
    ConfigureLibraryOnce();
    // NOMUTEX leaves out SQLite's own locking of the connection, so only one thread may use it at
    // a time.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        // A failed open can still leave a handle, which holds the message and must be closed; the
        // message is copied first.
        const std::string message = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        db = nullptr;
        throw StoreUnavailable("cannot open " + file.string() + ": " + message);
    }
    // Waits up to five seconds for another connection's lock before reporting busy.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_extended_result_codes(db, 1);
}

SqliteConnection::~SqliteConnection() {
    sqlite3_close(db);
}

void SqliteConnection::Execute(std::string_view sql) {
    // sqlite3_exec needs a terminated string, which a view does not promise.
    const std::string text(sql);
    if (sqlite3_exec(db, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        Fail(db, "running " + text.substr(0, text.find(' ')));
    }
}

} // namespace dino::server
