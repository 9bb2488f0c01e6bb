#pragma once
// The SQLite side of the preference store: opens and checks the file, reads every row once and
// writes single values. It knows nothing of logging or of what to do with a bad file; it reports
// what it found and the caller decides.

#include "platform/internal/prefs/StoredValue.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace dino::prefs {

enum class OpenOutcome : std::int32_t {
    Ready = 0,       // ours and intact (or freshly created); values are loaded
    NotOurs = 1,     // unreadable, damaged or another program's file; nothing was written to it
    Unavailable = 2, // could not be opened for writing at all (permissions, locks, I/O)
};

struct OpenResult {
    OpenOutcome outcome = OpenOutcome::Unavailable;
    std::string reason;  // why, for the log; empty when Ready
    int skippedRows = 0; // rows of an unknown kind or a value that does not fit its kind
};

class PreferenceDatabase {
public:
    PreferenceDatabase() = default;
    ~PreferenceDatabase();
    PreferenceDatabase(const PreferenceDatabase&) = delete;
    PreferenceDatabase& operator=(const PreferenceDatabase&) = delete;

    /// Opens `file`, creating an empty store when the file is new or empty, checks that it is ours and
    /// intact and reads every row into `values`. On anything but Ready the file is closed again.
    OpenResult Open(const std::filesystem::path& file, ValueMap& values);
    /// Reads the values of a store that cannot be opened for writing (a read-only file or data
    /// dir): only a file that is ours and intact is read, nothing is written, the file is closed
    /// again. Ready with the values, or why not.
    OpenResult ReadOnly(const std::filesystem::path& file, ValueMap& values);
    /// True between a Ready open and Close.
    bool IsOpen() const { return db != nullptr; }
    /// The last SQLite error of this connection, for the log.
    std::string LastError() const;

    /// Writes one value and commits it (durable when this returns true).
    bool Write(std::string_view key, const StoredValue& value);
    /// Writes every key of `keys` with its value from `values` in one transaction; all or nothing.
    bool WriteAll(const KeySet& keys, const ValueMap& values);
    /// Closes the file; the last connection folds the journal back into it.
    void Close();

private:
    struct Identity;

    OpenResult Inspect(ValueMap& values);
    OpenResult ReadIdentity(Identity& identity);
    OpenResult Create();
    OpenResult CheckIdentity(const Identity& identity);
    OpenResult CheckIntegrity();
    OpenResult Configure();
    OpenResult Load(ValueMap& values);
    OpenResult Failure(int code, std::string_view doing);
    void Remember(int code);
    bool Execute(const char* sql);
    void RollBack();
    bool Bind(std::string_view key, const StoredValue& value);
    int BindValue(const StoredValue& value);

    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    std::string lastError;
};

} // namespace dino::prefs
