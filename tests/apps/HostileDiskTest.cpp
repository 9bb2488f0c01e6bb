// The game on a data dir it cannot write (a full disk: every file write fails): it starts, plays
// with the settings it could read, says once that they will not be saved, and leaves the store
// as it found it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <string>
#include <sys/wait.h>

#include "GameTestSupport.h"
#include "platform/Preferences.h"

namespace dino::test {
namespace {

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t CountLines(const std::string& text, const std::string& piece) {
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
        ++count;
    }
    return count;
}

TEST(HostileDisk, AFullDiskStillPlaysWithTheStoredSettingsAndSaysOnceTheyWillNotBeSaved) {
    const std::filesystem::path scratch = FreshDataDir();
    const std::filesystem::path data = scratch / "data";
    {
        Preferences store(data);
        store.SetInt("HighScore", 4321);
    }
    // Ignoring the signal makes writes past the limit fail with an error, as on a full disk.
    // Output goes through pipes, which the limit does not touch; the exit code comes back as the
    // last line of the error output.
    const std::string game = "sh -c \"trap '' XFSZ; ulimit -f 0; " + std::string(DINOGROVE_GAME_BINARY) +
                             " --headless --scene Game --bot --frames 600 --seed 3 --data-dir " + data.string() +
                             "; echo exit=\\$? >&2\"";
    const std::string command =
        "( " + game + " | cat > " + (scratch / "out").string() + " ) 2>&1 | cat > " + (scratch / "err").string();
    const int status = std::system(command.c_str());
    const std::string err = ReadText(scratch / "err");
    ASSERT_EQ(status, 0);
    EXPECT_NE(err.find("exit=0"), std::string::npos) << err;
    const auto summary = nlohmann::json::parse(ReadText(scratch / "out"));
    EXPECT_EQ(summary["frames"], 600);
    EXPECT_EQ(summary["high_score"], 4321) << "the stored settings were read";
    EXPECT_EQ(CountLines(err, "preferences:"), 1u) << err;
    EXPECT_EQ(CountLines(err, "will not be saved"), 1u) << err;

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((data / "preferences.sqlite").c_str(), &db), SQLITE_OK);
    std::string verdict;
    sqlite3_exec(
        db, "PRAGMA integrity_check",
        [](void* out, int, char** values, char**) {
            *static_cast<std::string*>(out) = values[0] != nullptr ? values[0] : "";
            return 0;
        },
        &verdict, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(verdict, "ok");
    EXPECT_EQ(Preferences(data).GetInt("HighScore"), 4321);
    std::filesystem::remove_all(scratch);
}

} // namespace
} // namespace dino::test
