#include "platform/Preferences.h"

#include "platform/Log.h"
#include "platform/internal/prefs/PreferenceDatabase.h"
#include "platform/internal/prefs/SetAside.h"
#include "platform/internal/prefs/StoredValue.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>
#include <utility>

// Design note. The whole store lives in a hash map that is filled once at open; gets never touch
// the disk. A set updates the map first, so the value is visible whatever happens next, then
// commits one row. When a commit fails (disk full, another instance holding the lock) the key is
// remembered as unsaved and written again, together with every other unsaved key, in the
// transaction of the next set and once more when the store closes. The log gets one line when
// saving starts failing and one when it works again, not one per set.

namespace dino {
namespace {

namespace fs = std::filesystem;
using prefs::OpenOutcome;
using prefs::OpenResult;
using prefs::StoredValue;

constexpr const char* kFileName = "preferences.sqlite";
constexpr std::size_t kMaxLoggedKeyLength = 60;

// Keys may hold any bytes; the log line must stay one readable line.
std::string Printable(std::string_view key) {
    std::string shown;
    for (const char c : key.substr(0, kMaxLoggedKeyLength)) {
        const auto byte = static_cast<unsigned char>(c);
        shown += byte < 0x20 || byte == 0x7f ? '?' : c;
    }
    return key.size() > kMaxLoggedKeyLength ? shown + "..." : shown;
}

// Reasons from SQLite (an integrity report lists one problem per line) and paths may carry line
// breaks; each event must stay one line of the log.
std::string OneLine(std::string line) {
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return line;
}

void LogError(const std::string& line) {
    Log::Error(OneLine(line));
}

void LogInfo(const std::string& line) {
    Log::Info(OneLine(line));
}

} // namespace

struct Preferences::Impl {
    explicit Impl(const fs::path& dataDir);
    ~Impl();

    template <typename T>
    const T* Find(std::string_view key) const;
    void Store(std::string_view key, StoredValue value);

    fs::path file;

private:
    void Open(const fs::path& dataDir);
    OpenResult ReplaceBrokenFile(const OpenResult& broken);
    void Persist(const std::string& key, const StoredValue& value);
    bool Reopen();
    void ReportSaved(const std::string& key, bool saved);

    prefs::ValueMap values;
    prefs::KeySet unsaved;
    prefs::PreferenceDatabase database;
    bool savingFails = false;
    // The file could not be opened for writing (full disk, read-only folder): each set tries
    // again, so that the run's changes are saved as soon as the disk allows.
    bool reopenLater = false;
};

Preferences::Impl::Impl(const fs::path& dataDir) : file(dataDir / kFileName) {
    Open(dataDir);
}

Preferences::Impl::~Impl() {
    if (!unsaved.empty() && database.IsOpen() && !database.WriteAll(unsaved, values)) {
        LogError(fmt::format("preferences: {} changed values could not be saved to {} ({})", unsaved.size(),
                             file.string(), database.LastError()));
    }
    database.Close();
}

template <typename T>
const T* Preferences::Impl::Find(std::string_view key) const {
    const auto found = values.find(key);
    return found != values.end() ? std::get_if<T>(&found->second) : nullptr;
}

void Preferences::Impl::Store(std::string_view key, StoredValue value) {
    auto found = values.find(key);
    if (found == values.end()) {
        found = values.emplace(std::string(key), std::move(value)).first;
    } else {
        found->second = std::move(value);
    }
    Persist(found->first, found->second);
}

void Preferences::Impl::Open(const fs::path& dataDir) {
    std::error_code failed;
    if (!dataDir.empty()) {
        fs::create_directories(dataDir, failed);
    }
    if (failed) {
        LogError(fmt::format("preferences: cannot create the data folder {} ({}); settings are kept in memory for "
                             "this run only",
                             dataDir.string(), failed.message()));
        return;
    }
    OpenResult result = database.Open(file, values);
    if (result.outcome == OpenOutcome::NotOurs) {
        result = ReplaceBrokenFile(result);
    }
    if (result.outcome != OpenOutcome::Ready) {
        // A read-only data dir (a copied folder, a full or locked-down disk) still has the player's
        // settings in it: play with them, and say once that changes will not last.
        reopenLater = result.outcome == OpenOutcome::Unavailable;
        const OpenResult read = database.ReadOnly(file, values);
        if (read.outcome == OpenOutcome::Ready) {
            LogError(fmt::format("preferences: cannot write {} ({}); playing with the {} settings read from it, but "
                                 "settings will not be saved this run",
                                 file.string(), result.reason, values.size()));
            return;
        }
        LogError(fmt::format("preferences: cannot use {} ({}); settings are kept in memory for this run only and "
                             "will not be saved",
                             file.string(), result.reason));
        return;
    }
    if (!result.reason.empty()) {
        LogInfo(fmt::format("preferences: {}: {}", file.string(), result.reason));
    }
    if (result.skippedRows > 0) {
        LogError(fmt::format("preferences: ignored {} stored values of an unknown kind in {}", result.skippedRows,
                             file.string()));
    }
}

OpenResult Preferences::Impl::ReplaceBrokenFile(const OpenResult& broken) {
    std::string error;
    const fs::path movedTo = prefs::SetAside(file, error);
    if (movedTo.empty()) {
        return {OpenOutcome::Unavailable, fmt::format("{}, and it could not be moved aside: {}", broken.reason, error),
                0};
    }
    LogError(fmt::format("preferences: {} is not a usable preference store ({}); moved it to {} and started with "
                         "default settings",
                         file.string(), broken.reason, movedTo.string()));
    OpenResult fresh = database.Open(file, values);
    if (fresh.outcome == OpenOutcome::NotOurs) {
        fresh.outcome = OpenOutcome::Unavailable;
    }
    return fresh;
}

void Preferences::Impl::Persist(const std::string& key, const StoredValue& value) {
    if (!database.IsOpen()) {
        if (reopenLater) {
            unsaved.insert(key);
            Reopen();
        }
        return;
    }
    if (unsaved.empty()) {
        ReportSaved(key, database.Write(key, value));
        return;
    }
    unsaved.insert(key);
    ReportSaved(key, database.WriteAll(unsaved, values));
}

bool Preferences::Impl::Reopen() {
    prefs::ValueMap stored;
    if (database.Open(file, stored).outcome != OpenOutcome::Ready) {
        return false; // said once at start; the next set tries again
    }
    reopenLater = false;
    // What this run set wins; what only the file holds (it may have been unreadable at start) joins.
    for (auto& [storedKey, storedValue] : stored) {
        values.try_emplace(storedKey, std::move(storedValue));
    }
    if (!database.WriteAll(unsaved, values)) {
        savingFails = true;
        LogError(fmt::format("preferences: {} can be opened again but not written ({}); changed values are kept for "
                             "this run",
                             file.string(), database.LastError()));
        return false;
    }
    LogInfo(fmt::format("preferences: {} can be written again; every changed value is stored", file.string()));
    unsaved.clear();
    return true;
}

void Preferences::Impl::ReportSaved(const std::string& key, bool saved) {
    if (saved) {
        if (savingFails) {
            LogInfo(fmt::format("preferences: saving to {} works again; every changed value is stored", file.string()));
        }
        unsaved.clear();
        savingFails = false;
        return;
    }
    unsaved.insert(key);
    if (!savingFails) {
        LogError(fmt::format("preferences: could not save \"{}\" to {} ({}); the value is kept for this run and "
                             "saved again with the next change",
                             Printable(key), file.string(), database.LastError()));
    }
    savingFails = true;
}

Preferences::Preferences(const fs::path& dataDir) : impl(std::make_unique<Impl>(dataDir)) {}

Preferences::~Preferences() = default;

int Preferences::GetInt(std::string_view key, int defaultValue) const {
    const auto* value = impl->Find<std::int32_t>(key);
    return value != nullptr ? *value : defaultValue;
}

float Preferences::GetFloat(std::string_view key, float defaultValue) const {
    const auto* value = impl->Find<float>(key);
    return value != nullptr ? *value : defaultValue;
}

std::string Preferences::GetString(std::string_view key, std::string_view defaultValue) const {
    const auto* value = impl->Find<std::string>(key);
    return value != nullptr ? *value : std::string(defaultValue);
}

const fs::path& Preferences::File() const {
    return impl->file;
}

void Preferences::SetInt(std::string_view key, int value) {
    impl->Store(key, static_cast<std::int32_t>(value));
}

void Preferences::SetFloat(std::string_view key, float value) {
    impl->Store(key, value);
}

void Preferences::SetString(std::string_view key, std::string_view value) {
    impl->Store(key, std::string(value));
}

} // namespace dino
