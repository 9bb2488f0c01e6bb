#include "platform/internal/prefs/PreferenceDatabase.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>

// Design note. The file is a single WITHOUT ROWID table keyed by the preference key, with the
// value's kind in its own column so that a get can tell "absent" from "another type" without
// guessing from SQLite's dynamic types. The file is marked with an application id and a store
// version; anything else is reported as not ours and left untouched: while we only look at a file
// the connection is told not to checkpoint on close, so not even a foreign write-ahead log gets
// folded into it. Every value goes through bound parameters; no SQL is built from data.

namespace dino::prefs {
namespace {

constexpr std::int32_t kApplicationId = 0x44696E6F; // "Dino"
constexpr std::int32_t kStoreVersion = 1;
// Another instance of the game may hold the write lock for the length of one commit, which takes
// well under a millisecond; waiting longer than this would stall the frame for nothing.
constexpr int kBusyTimeoutMs = 100;
constexpr const char* kExpectedColumns = "key:1,kind:0,value:0";
// Log pages (about one per set) after which a commit also folds the log back into the file.
constexpr int kCheckpointPages = 100;

class Query {
public:
    Query(sqlite3* db, const char* sql) { prepared = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr); }
    ~Query() { sqlite3_finalize(statement); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    int Step() { return prepared == SQLITE_OK ? sqlite3_step(statement) : prepared; }
    sqlite3_stmt* Row() const { return statement; }

private:
    sqlite3_stmt* statement = nullptr;
    int prepared = SQLITE_OK;
};

// Reading the header ourselves keeps SQLite away from a file that is no database at all: SQLite
// would first rebuild the -shm index beside it and only then notice, and the set-aside copy is
// meant to be exactly what was found. Absent or empty files, and ones we cannot read (SQLite
// reports those itself), pass.
std::optional<std::string> NotADatabase(const std::filesystem::path& file) {
    constexpr std::string_view kMagic("SQLite format 3\0", 16);
    std::error_code failed;
    if (!std::filesystem::is_regular_file(file, failed) || std::filesystem::file_size(file, failed) == 0 || failed) {
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in.is_open()) {
        return std::nullopt;
    }
    std::array<char, 100> header{};
    in.read(header.data(), header.size());
    if (in.gcount() < static_cast<std::streamsize>(header.size())) {
        return in.bad() ? std::nullopt
                        : std::optional<std::string>(
                              fmt::format("it is too short to be a database ({} bytes)", in.gcount()));
    }
    if (std::memcmp(header.data(), kMagic.data(), kMagic.size()) != 0) {
        return "it is not an SQLite database";
    }
    return std::nullopt;
}

// This SQLite reads a name that begins with "file:" as a URI whose options (mode=memory, vfs=...)
// would change where the values go; "./" in front of a relative path keeps it a plain file name.
std::string NameForSqlite(const std::filesystem::path& file) {
    return file.is_absolute() ? file.string() : "./" + file.string();
}

OpenResult Ready() {
    return {OpenOutcome::Ready, {}, 0};
}
OpenResult NotOurs(std::string reason) {
    return {OpenOutcome::NotOurs, std::move(reason), 0};
}

std::string ColumnBytes(sqlite3_stmt* row, int column) {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(row, column));
    const int size = sqlite3_column_bytes(row, column);
    return bytes != nullptr ? std::string(bytes, static_cast<std::size_t>(size)) : std::string();
}

std::optional<StoredValue> ReadValue(sqlite3_stmt* row) {
    if (sqlite3_column_type(row, 1) != SQLITE_INTEGER) {
        return std::nullopt;
    }
    const auto kind = static_cast<ValueKind>(sqlite3_column_int64(row, 1));
    const int type = sqlite3_column_type(row, 2);
    if (kind == ValueKind::Int && type == SQLITE_INTEGER) {
        const std::int64_t value = sqlite3_column_int64(row, 2);
        if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max()) {
            return static_cast<std::int32_t>(value);
        }
    }
    if (kind == ValueKind::Float && type == SQLITE_FLOAT) {
        return static_cast<float>(sqlite3_column_double(row, 2));
    }
    // SQLite cannot hold a NaN; binding one stores NULL, so NULL is how a stored NaN reads back.
    if (kind == ValueKind::Float && type == SQLITE_NULL) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    if (kind == ValueKind::Text && type == SQLITE_TEXT) {
        return ColumnBytes(row, 2);
    }
    return std::nullopt;
}

// An empty view may carry a null pointer, which SQLite would store as NULL instead of "".
const char* TextPointer(std::string_view text) {
    return text.data() != nullptr ? text.data() : "";
}

bool FitsSqliteLength(std::string_view text) {
    return text.size() <= static_cast<std::size_t>(INT32_MAX);
}

} // namespace

struct PreferenceDatabase::Identity {
    std::int64_t applicationId = 0;
    std::int64_t storeVersion = 0;
    std::int64_t schemaObjects = 0;

    bool IsBlank() const { return applicationId == 0 && storeVersion == 0 && schemaObjects == 0; }
};

PreferenceDatabase::~PreferenceDatabase() {
    Close();
}

OpenResult PreferenceDatabase::Open(const std::filesystem::path& file, ValueMap& values) {
    Close();
    values.clear();
    if (std::optional<std::string> reason = NotADatabase(file)) {
        return NotOurs(std::move(*reason));
    }
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int opened = sqlite3_open_v2(NameForSqlite(file).c_str(), &db, flags, nullptr);
    OpenResult result = opened == SQLITE_OK ? Ready() : Failure(opened, "opening it");
    if (opened == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        result = sqlite3_db_readonly(db, "main") == 1 ? OpenResult{OpenOutcome::Unavailable, "the file is read-only", 0}
                                                      : Inspect(values);
    }
    if (result.outcome != OpenOutcome::Ready) {
        Close();
        values.clear();
    }
    return result;
}

OpenResult PreferenceDatabase::ReadOnly(const std::filesystem::path& file, ValueMap& values) {
    Close();
    values.clear();
    std::error_code failed;
    if (!std::filesystem::is_regular_file(file, failed) || NotADatabase(file)) {
        return {OpenOutcome::Unavailable, "there is no store to read", 0};
    }
    // A write-ahead-logged file needs its index beside it, which a read-only folder cannot take;
    // then it is read as it stands (the game folds the log in on every close, so that is all of it).
    int opened = sqlite3_open_v2(NameForSqlite(file).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    Identity identity;
    OpenResult result = opened == SQLITE_OK ? ReadIdentity(identity) : Failure(opened, "opening it");
    if (result.outcome != OpenOutcome::Ready) {
        Close();
        std::string uri = "file:";
        for (const unsigned char c : std::filesystem::absolute(file, failed).string()) {
            const bool plain = std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_';
            uri += plain ? std::string(1, static_cast<char>(c)) : fmt::format("%{:02X}", c);
        }
        uri += "?immutable=1";
        opened =
            sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
        result = opened == SQLITE_OK ? ReadIdentity(identity) : Failure(opened, "opening it");
    }
    if (result.outcome == OpenOutcome::Ready) {
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        result = identity.IsBlank() ? OpenResult{OpenOutcome::Unavailable, "it holds no store yet", 0}
                                    : CheckIdentity(identity);
    }
    if (result.outcome == OpenOutcome::Ready) {
        result = CheckIntegrity();
    }
    if (result.outcome == OpenOutcome::Ready) {
        result = Load(values);
    }
    if (result.outcome != OpenOutcome::Ready) {
        values.clear();
    }
    Close();
    return result;
}

std::string PreferenceDatabase::LastError() const {
    return lastError;
}

bool PreferenceDatabase::Write(std::string_view key, const StoredValue& value) {
    if (upsert == nullptr) {
        lastError = "the store is closed";
        return false;
    }
    bool written = Bind(key, value);
    if (written && sqlite3_step(upsert) != SQLITE_DONE) {
        Remember(sqlite3_extended_errcode(db));
        written = false;
    }
    sqlite3_reset(upsert);
    sqlite3_clear_bindings(upsert);
    return written;
}

bool PreferenceDatabase::WriteAll(const KeySet& keys, const ValueMap& values) {
    if (upsert == nullptr || !Execute("BEGIN IMMEDIATE")) {
        return false;
    }
    for (const std::string& key : keys) {
        const auto found = values.find(key);
        if (found != values.end() && !Write(key, found->second)) {
            RollBack();
            return false;
        }
    }
    if (!Execute("COMMIT")) {
        RollBack();
        return false;
    }
    return true;
}

void PreferenceDatabase::Close() {
    sqlite3_finalize(upsert);
    upsert = nullptr;
    sqlite3_close_v2(db);
    db = nullptr;
}

OpenResult PreferenceDatabase::Inspect(ValueMap& values) {
    Identity identity;
    OpenResult result = ReadIdentity(identity);
    if (result.outcome == OpenOutcome::Ready) {
        result = identity.IsBlank() ? Create() : CheckIdentity(identity);
    }
    if (result.outcome == OpenOutcome::Ready) {
        result = CheckIntegrity();
    }
    if (result.outcome == OpenOutcome::Ready) {
        result = Configure();
    }
    return result.outcome == OpenOutcome::Ready ? Load(values) : result;
}

OpenResult PreferenceDatabase::ReadIdentity(Identity& identity) {
    Query query(db, "SELECT (SELECT application_id FROM pragma_application_id),"
                    " (SELECT user_version FROM pragma_user_version), (SELECT count(*) FROM sqlite_schema)");
    const int stepped = query.Step();
    if (stepped != SQLITE_ROW) {
        return Failure(stepped, "reading its header");
    }
    identity.applicationId = sqlite3_column_int64(query.Row(), 0);
    identity.storeVersion = sqlite3_column_int64(query.Row(), 1);
    identity.schemaObjects = sqlite3_column_int64(query.Row(), 2);
    return Ready();
}

OpenResult PreferenceDatabase::Create() {
    // The mode must change outside a transaction; the rest appears all at once or not at all, so a
    // kill half-way leaves a blank file that the next start simply creates again.
    const std::string markers =
        fmt::format("PRAGMA application_id = {}; PRAGMA user_version = {};", kApplicationId, kStoreVersion);
    const bool created =
        Execute("PRAGMA journal_mode = WAL") && Execute("BEGIN IMMEDIATE") &&
        Execute("CREATE TABLE IF NOT EXISTS preference (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)"
                " WITHOUT ROWID") &&
        Execute(markers.c_str()) && Execute("COMMIT");
    if (!created) {
        const int code = sqlite3_extended_errcode(db);
        RollBack();
        return Failure(code, "creating the store");
    }
    return Ready();
}

OpenResult PreferenceDatabase::CheckIdentity(const Identity& identity) {
    if (identity.applicationId != kApplicationId) {
        return NotOurs(identity.applicationId == 0 ? std::string("it is a database of another program")
                                                   : fmt::format("it belongs to another program (application id {:#x})",
                                                                 identity.applicationId));
    }
    if (identity.storeVersion != kStoreVersion) {
        return NotOurs(
            fmt::format("it has store version {}, this game reads version {}", identity.storeVersion, kStoreVersion));
    }
    Query query(db, "SELECT group_concat(name || ':' || pk, ',') FROM"
                    " (SELECT name, pk FROM pragma_table_info('preference') ORDER BY cid)");
    const int stepped = query.Step();
    if (stepped != SQLITE_ROW) {
        return Failure(stepped, "reading its table layout");
    }
    const std::string columns = ColumnBytes(query.Row(), 0);
    return columns == kExpectedColumns ? Ready() : NotOurs("its preference table has an unexpected layout");
}

OpenResult PreferenceDatabase::CheckIntegrity() {
    Query query(db, "PRAGMA quick_check(1)");
    const int stepped = query.Step();
    if (stepped != SQLITE_ROW) {
        return Failure(stepped, "checking it");
    }
    const std::string verdict = ColumnBytes(query.Row(), 0);
    return verdict == "ok" ? Ready() : NotOurs(fmt::format("it is damaged: {}", verdict));
}

OpenResult PreferenceDatabase::Configure() {
    // NORMAL: a commit has written its frames to the log with write() before it returns, so they
    // sit in the kernel's page cache and a killed process cannot lose them; only a power cut or a
    // kernel crash can drop the last few sets, never corrupt the file. FULL would also fsync the
    // log on every commit, which on phone flash costs milliseconds per eaten food item on the
    // frame thread. The measured figures are in docs/preferences.md.
    OpenResult result = Ready();
    Query mode(db, "PRAGMA journal_mode = WAL");
    const int stepped = mode.Step();
    if (stepped != SQLITE_ROW) {
        return Failure(stepped, "switching to write-ahead logging");
    }
    const std::string journal = ColumnBytes(mode.Row(), 0);
    if (journal != "wal") {
        result.reason = fmt::format("write-ahead logging is not available here; using the {} journal", journal);
    }
    if (!Execute("PRAGMA synchronous = NORMAL")) {
        return Failure(sqlite3_extended_errcode(db), "setting durability");
    }
    // Folding the log back into the file is the one step that waits for the disk, and it runs
    // inside whichever set crosses the limit; a short log keeps that wait below a millisecond or
    // two instead of a whole frame.
    const std::string checkpoint = fmt::format("PRAGMA wal_autocheckpoint = {}", kCheckpointPages);
    if (!Execute(checkpoint.c_str())) {
        return Failure(sqlite3_extended_errcode(db), "setting the log limit");
    }
    const char* sql = "INSERT INTO preference (key, kind, value) VALUES (?1, ?2, ?3)"
                      " ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
    const int prepared = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &upsert, nullptr);
    if (prepared != SQLITE_OK) {
        return Failure(prepared, "preparing the write");
    }
    // From here on the file is known to be ours: let the last connection fold the log back in.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return result;
}

OpenResult PreferenceDatabase::Load(ValueMap& values) {
    OpenResult result = Ready();
    Query query(db, "SELECT key, kind, value FROM preference");
    int stepped = SQLITE_OK;
    while ((stepped = query.Step()) == SQLITE_ROW) {
        std::optional<StoredValue> value = ReadValue(query.Row());
        if (value) {
            values.insert_or_assign(ColumnBytes(query.Row(), 0), std::move(*value));
        } else {
            ++result.skippedRows;
        }
    }
    if (stepped != SQLITE_DONE) {
        return Failure(stepped, "reading its values");
    }
    return result;
}

OpenResult PreferenceDatabase::Failure(int code, std::string_view doing) {
    Remember(code);
    const int primary = code & 0xff;
    const bool unreadable = primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
    return {unreadable ? OpenOutcome::NotOurs : OpenOutcome::Unavailable, fmt::format("{}: {}", doing, lastError), 0};
}

void PreferenceDatabase::Remember(int code) {
    const char* message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    lastError = fmt::format("{} (code {})", message, code);
}

bool PreferenceDatabase::Execute(const char* sql) {
    const int executed = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (executed != SQLITE_OK) {
        Remember(sqlite3_extended_errcode(db));
    }
    return executed == SQLITE_OK;
}

void PreferenceDatabase::RollBack() {
    if (db != nullptr && sqlite3_get_autocommit(db) == 0) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

bool PreferenceDatabase::Bind(std::string_view key, const StoredValue& value) {
    const auto* text = std::get_if<std::string>(&value);
    if (!FitsSqliteLength(key) || (text != nullptr && !FitsSqliteLength(*text))) {
        lastError = "the key or the text is too long to store";
        return false;
    }
    int bound = sqlite3_bind_text(upsert, 1, TextPointer(key), static_cast<int>(key.size()), SQLITE_STATIC);
    if (bound == SQLITE_OK) {
        bound = sqlite3_bind_int(upsert, 2, static_cast<int>(KindOf(value)));
    }
    if (bound == SQLITE_OK) {
        bound = BindValue(value);
    }
    if (bound != SQLITE_OK) {
        Remember(bound);
    }
    return bound == SQLITE_OK;
}

int PreferenceDatabase::BindValue(const StoredValue& value) {
    if (const auto* number = std::get_if<std::int32_t>(&value)) {
        return sqlite3_bind_int64(upsert, 3, *number);
    }
    if (const auto* real = std::get_if<float>(&value)) {
        return sqlite3_bind_double(upsert, 3, *real);
    }
    const std::string& text = std::get<std::string>(value);
    return sqlite3_bind_text(upsert, 3, text.c_str(), static_cast<int>(text.size()), SQLITE_STATIC);
}

} // namespace dino::prefs
