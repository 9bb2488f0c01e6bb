#pragma once
// The preference store: a small persistent map from a key to an integer, a float or a text,
// kept in preferences.sqlite in the data dir. Gets are answered from memory; every set is
// committed before it returns, so a killed process loses no completed set (a power cut may undo
// the last few sets, but never damages the file).
// A broken or foreign file is moved aside and replaced, an unwritable data dir degrades to
// memory only; neither stops the game. Frame thread only: an instance is not thread-safe.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace dino {

class Preferences {
public:
    /// Opens or creates the store in `dataDir` (file preferences.sqlite); creates dataDir if needed.
    /// Never fails: a file that is unreadable or not a preference store is renamed to
    /// preferences.sqlite.corrupt-<yyyymmdd>-<hhmmss> (its -wal/-shm files along with it) and a fresh
    /// store starts; when nothing can be written the store keeps its values in memory for this run.
    /// Each case is logged with one line.
    explicit Preferences(const std::filesystem::path& dataDir);
    /// Closes the database; values whose write failed are tried once more first.
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    /// The integer stored under `key`, or `defaultValue` when the key is absent or holds another type.
    /// Never allocates.
    int GetInt(std::string_view key, int defaultValue = 0) const;
    /// The float stored under `key`, or `defaultValue` when the key is absent or holds another type.
    /// Never allocates.
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    /// The text stored under `key`, or `defaultValue` when the key is absent or holds another type.
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    /// The database file, `dataDir`/preferences.sqlite (also when the store runs in memory only).
    const std::filesystem::path& File() const;

    /// Stores an integer under `key` (any bytes, case-sensitive), replacing any value of any type.
    /// Visible to the next get at once and committed when this returns; a failed write is logged, the
    /// value stays in memory and is written again with the next set that reaches the disk.
    void SetInt(std::string_view key, int value);
    /// Stores a float under `key`; same guarantees as SetInt.
    void SetFloat(std::string_view key, float value);
    /// Stores a text under `key`; same guarantees as SetInt.
    void SetString(std::string_view key, std::string_view value);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace dino
