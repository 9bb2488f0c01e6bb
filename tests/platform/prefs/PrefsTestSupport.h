#pragma once
// Helpers shared by the preference store tests: a throw-away data dir, raw file access and a
// plain SQLite connection for building files the store did not write itself.

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace dino::test {

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "dino-prefs-XXXXXX").string();
        const char* made = mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr) << "cannot create a temp dir";
        path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::filesystem::path path;
};

inline std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// Every file in `dir` whose name is preferences.sqlite.corrupt-<yyyymmdd>-<hhmmss>[-n]<suffix>.
inline std::vector<std::filesystem::path> SetAsideFiles(const std::filesystem::path& dir,
                                                        const std::string& suffix = "") {
    const std::regex name(R"(preferences\.sqlite\.corrupt-\d{8}-\d{6}(-\d+)?)" + suffix);
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (std::regex_match(entry.path().filename().string(), name)) {
            found.push_back(entry.path());
        }
    }
    return found;
}

/// Runs `sql` on `file` through a connection of its own; fails the test on an SQLite error.
inline void RunSql(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    const std::string message = error != nullptr ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

/// The first cell of `sql` run on `file`, as text.
inline std::string QuerySql(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string cell = "<error>";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(statement, 0);
            cell = text != nullptr ? reinterpret_cast<const char*>(text) : "<null>";
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return cell;
}

/// Lines of the platform log file in `dir` that contain `fragment`.
inline std::vector<std::string> LogLinesWith(const std::filesystem::path& dir, const std::string& fragment) {
    std::ifstream in(dir / "log.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (line.find(fragment) != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

} // namespace dino::test
