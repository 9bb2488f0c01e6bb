// The store on a disk that fills up or cannot be written at all: the values it could read stay,
// the run goes on in memory, the log says so once, the file is never left damaged, and once the
// disk has room again the next set saves everything that waited.
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "PrefsTestSupport.h"
#include "platform/Log.h"
#include "platform/Preferences.h"

namespace dino {
namespace {

namespace fs = std::filesystem;

const std::string kBig(256 * 1024, 'x'); // far more than the room left on the "disk"

std::uintmax_t BytesIn(const fs::path& dir) {
    std::uintmax_t total = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        total += entry.is_regular_file() ? entry.file_size() : 0;
    }
    return total;
}

/// Runs `body` in a child process whose files may not grow past `limit` bytes (a full disk: writes
/// fail with an error instead of the signal); returns the child's exit code, -1 for a signal.
template <class F>
int WithFileSizeLimit(rlim_t limit, F body) {
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit cap{};
        getrlimit(RLIMIT_FSIZE, &cap);
        cap.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &cap);
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class PreferencesFailingDisk : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        ASSERT_TRUE(Log::OpenFile(logDir.path));
        Preferences store(dir.path);
        store.SetInt("HighScore", 300);
        store.SetString("PlayerUsername", "rex");
    }
    void TearDown() override {
        Log::CloseFile();
        Log::SetQuiet(false);
    }
    void ExpectIntact() const {
        EXPECT_EQ(test::QuerySql(dir.path / "preferences.sqlite", "PRAGMA integrity_check"), "ok");
    }
    test::TempDir dir;
    test::TempDir logDir;
};

TEST_F(PreferencesFailingDisk, AFullDiskKeepsTheRunGoingAndTheNextSetWithRoomSavesAll) {
    const rlim_t room = BytesIn(dir.path) + 4096;
    const int code = WithFileSizeLimit(room, [&] {
        Preferences store(dir.path);
        if (store.GetInt("HighScore") != 300) {
            return 10; // what was on the disk is read
        }
        store.SetString("Big", kBig);
        store.SetInt("HighScore", 400);
        if (store.GetString("Big") != kBig || store.GetInt("HighScore") != 400) {
            return 11; // the run goes on with what it set
        }
        if (test::LogLinesWith(logDir.path, "could not save").size() > 1) {
            return 12; // one line, not one per set
        }
        rlimit cap{};
        getrlimit(RLIMIT_FSIZE, &cap);
        cap.rlim_cur = cap.rlim_max; // the disk has room again
        setrlimit(RLIMIT_FSIZE, &cap);
        store.SetInt("StatLevelUp", 1);
        return 0;
    });
    ASSERT_EQ(code, 0);
    ExpectIntact();
    const Preferences reopened(dir.path);
    EXPECT_TRUE(reopened.GetString("Big") == kBig);
    EXPECT_EQ(reopened.GetInt("HighScore"), 400);
    EXPECT_EQ(reopened.GetInt("StatLevelUp"), 1);
    EXPECT_EQ(reopened.GetString("PlayerUsername"), "rex");
}

TEST_F(PreferencesFailingDisk, ADiskThatStaysFullLeavesTheFileAsItWas) {
    const rlim_t room = BytesIn(dir.path) + 4096;
    const int code = WithFileSizeLimit(room, [&] {
        Preferences store(dir.path);
        for (int i = 0; i < 20; ++i) {
            store.SetString("Big" + std::to_string(i), kBig);
        }
        return store.GetString("Big19") == kBig ? 0 : 10;
    }); // closes under the limit: the last try at saving fails too
    ASSERT_EQ(code, 0);
    ExpectIntact();
    const Preferences reopened(dir.path);
    EXPECT_EQ(reopened.GetInt("HighScore"), 300);
    EXPECT_EQ(reopened.GetString("PlayerUsername"), "rex");
}

TEST_F(PreferencesFailingDisk, NothingCanBeWrittenAtAllFromTheStart) {
    test::TempDir fresh;
    const int code = WithFileSizeLimit(0, [&] {
        Preferences store(fresh.path);
        store.SetInt("HighScore", 5);
        store.SetInt("HighScore", 6);
        return store.GetInt("HighScore") == 6 ? 0 : 10;
    });
    ASSERT_EQ(code, 0);
    EXPECT_EQ(Preferences(fresh.path).GetInt("HighScore", -1), -1) << "nothing half-written is read back";
}

// A file system that opens every file read-only, as a read-only data dir does (the tests may run
// as root, whom permissions do not stop).
sqlite3_vfs* realVfs = nullptr;
sqlite3_vfs readOnlyVfs;

int OpenReadOnly(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    flags &= ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    flags |= SQLITE_OPEN_READONLY;
    return realVfs->xOpen(realVfs, name, file, flags, outFlags);
}

class ReadOnlyDisk {
public:
    ReadOnlyDisk() {
        realVfs = sqlite3_vfs_find(nullptr);
        readOnlyVfs = *realVfs;
        readOnlyVfs.zName = "dino-read-only";
        readOnlyVfs.xOpen = &OpenReadOnly;
        sqlite3_vfs_register(&readOnlyVfs, 1);
    }
    ~ReadOnlyDisk() {
        sqlite3_vfs_unregister(&readOnlyVfs);
        sqlite3_vfs_register(realVfs, 1);
    }
};

TEST_F(PreferencesFailingDisk, AReadOnlyDataDirPlaysWithTheStoredSettingsAndSaysOnceTheyWillNotBeSaved) {
    {
        const ReadOnlyDisk readOnly;
        Preferences store(dir.path);
        EXPECT_EQ(store.GetInt("HighScore"), 300);
        EXPECT_EQ(store.GetString("PlayerUsername"), "rex");
        store.SetInt("HighScore", 999);
        store.SetInt("StatLevelUp", 3);
        EXPECT_EQ(store.GetInt("HighScore"), 999);
    }
    const auto lines = test::LogLinesWith(logDir.path, "preferences:");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("will not be saved"), std::string::npos) << lines[0];
    ExpectIntact();
    const Preferences reopened(dir.path);
    EXPECT_EQ(reopened.GetInt("HighScore"), 300) << "the file is as it was";
    EXPECT_EQ(reopened.GetInt("StatLevelUp", -1), -1);
}

} // namespace
} // namespace dino
