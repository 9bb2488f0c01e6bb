#pragma once
// Thin RAII over the SQLite C API for the embedded store: a connection and prepared statements.
// Failures throw StoreUnavailable with SQLite's own message; no SQL text is ever built from input.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace dino::server {

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    /// Binds parameter `index` (1-based). The text is copied.
    SqliteStatement& Bind(int index, std::int64_t value);
    SqliteStatement& Bind(int index, std::string_view text);
    /// Steps once: true while a row is there, false when done. Throws on failure.
    bool Step();
    std::int64_t ColumnInt(int column) const;
    std::string ColumnText(int column) const;
    /// Clears bindings and rewinds, ready for the next use.
    void Reset();

private:
    sqlite3* db;
    sqlite3_stmt* statement = nullptr;
};

class SqliteConnection {
public:
    /// Opens (creating when `create`) the file; busy timeout set, WAL and synchronous=FULL asked for.
    SqliteConnection(const std::filesystem::path& file, bool create);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    sqlite3* Handle() const { return db; }
    /// Runs statements without parameters (schema, pragmas, transaction control).
    void Execute(std::string_view sql);

private:
    sqlite3* db = nullptr;
};

} // namespace dino::server
