/*
 * Opens the store on files that are damaged, foreign, locked or impossible to create, and checks
 * what ends up on disk, in memory and in the log. Each broken-file case writes its bytes at the
 * store's path, lets a Preferences open there, and then compares the file that was moved aside
 * with those bytes. Further tests cover the companion log files, name collisions, unreadable rows
 * and failed writes that are saved later. The inner blocks close a store before its file is opened
 * again.
 */
#include "platform/Preferences.h"

#include "PrefsTestSupport.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>

namespace dino {
namespace {

namespace fs = std::filesystem;

// The log is written to a directory of its own, apart from the data dir under test, and TearDown
// closes it before the two temporary directories are destroyed.
class PreferencesRecoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        ASSERT_TRUE(Log::OpenFile(logDir.path));
    }
    void TearDown() override {
        Log::CloseFile();
        Log::SetQuiet(false);
    }

    fs::path StoreFile() const { return dir.path / "preferences.sqlite"; }

    test::TempDir dir;
    test::TempDir logDir;
};

// A real store with enough rows to span many pages, so that cutting it short loses some of them.
std::string BytesOfALargeStore(const fs::path& scratch) {
    {
        // 400 values of 200 bytes come to 80,000 bytes, about 20 pages of 4096. The block closes
        // the store before the file is read, because rows may sit in the write-ahead log until the
        // last connection closes.
        Preferences store(scratch);
        for (int i = 0; i < 400; ++i) {
            store.SetString("key" + std::to_string(i), std::string(200, static_cast<char>('a' + i % 26)));
        }
    }
    return test::ReadBytes(scratch / "preferences.sqlite");
}

// Builds a broken file at `file` and returns its bytes as they stand before the store opens it.
struct BrokenFileCase {
    const char* name;
    // `scratch` is a second directory in which a case can build a real store without leaving
    // anything beside `file`.
    std::string (*make)(const fs::path& file, const fs::path& scratch);
};

std::string Write(const fs::path& file, const std::string& bytes) {
    test::WriteBytes(file, bytes);
    return bytes;
}

std::string MakeGarbage(const fs::path& file, const fs::path&) {
    std::string bytes;
    for (int i = 0; i < 8192; ++i) {
        // The bytes are the same on each run: i = 0 gives 13, i = 1 gives 7932 % 251 = 151. The
        // first byte already differs from the 'S' that starts an SQLite file.
        bytes += static_cast<char>((i * 7919 + 13) % 251);
    }
    return Write(file, bytes);
}

std::string MakeTextFile(const fs::path& file, const fs::path&) {
    // 14 bytes, shorter than an SQLite header. It names a key that the test reads, but the 100
    // must not turn up as its value.
    return Write(file, "HighScore=100\n");
}

std::string MakeTruncatedStore(const fs::path& file, const fs::path& scratch) {
    const std::string whole = BytesOfALargeStore(scratch);
    // The header stays whole and still describes the full file, so the damage does not show in the
    // first bytes.
    return Write(file, whole.substr(0, whole.size() / 2));
}

std::string MakeTruncatedHeader(const fs::path& file, const fs::path& scratch) {
    // An SQLite header is 100 bytes long. The first 50 keep the magic text at the start but lose
    // the application_id and user_version that follow.
    return Write(file, BytesOfALargeStore(scratch).substr(0, 50));
}

std::string MakeStoreWithAZeroedPage(const fs::path& file, const fs::path& scratch) {
    std::string bytes = BytesOfALargeStore(scratch);
    // Blanks bytes 12288 to 16383, the fourth page when pages are 4096 bytes. The length and the
    // header stay right, so the fault lies inside the database. The 80,000 bytes of values make
    // the file long enough for this offset.
    bytes.replace(4096 * 3, 4096, std::string(4096, '\0'));
    return Write(file, bytes);
}

std::string MakeForeignDatabase(const fs::path& file, const fs::path&) {
    // A healthy database that simply is not a store: it has no marker and no preference table.
    test::RunSql(file, "CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT); INSERT INTO users VALUES (1, 'ann');");
    return test::ReadBytes(file);
}

std::string MakeUnmarkedLookAlike(const fs::path& file, const fs::path&) {
    // Has a preference table with a HighScore of 99 but leaves application_id at 0. The test
    // expects -1, not 99, so a matching table alone must not pass for a store.
    test::RunSql(file, "CREATE TABLE preference (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)"
                       " WITHOUT ROWID; INSERT INTO preference VALUES ('HighScore', 1, 99);");
    return test::ReadBytes(file);
}

std::string MakeOtherProgramsMarker(const fs::path& file, const fs::path&) {
    // Here a marker is set, but to a value other than the store's.
    test::RunSql(file, "PRAGMA application_id = 1234; CREATE TABLE t (x);");
    return test::ReadBytes(file);
}

std::string MakeNewerStoreVersion(const fs::path& file, const fs::path& scratch) {
    // Called for its side effect, the finished store in `scratch`; the returned bytes are dropped
    // because the version is changed afterwards. The store itself writes version 1, so 2 stands
    // for a later layout.
    BytesOfALargeStore(scratch);
    test::RunSql(scratch / "preferences.sqlite", "PRAGMA user_version = 2;");
    return Write(file, test::ReadBytes(scratch / "preferences.sqlite"));
}

std::string MakeWrongTableLayout(const fs::path& file, const fs::path&) {
    // The marker is the store's own (0x44696E6F in decimal) and so is the version. The table is
    // what differs: it has no kind column.
    test::RunSql(file, "PRAGMA application_id = 1147760239; PRAGMA user_version = 1;"
                       " CREATE TABLE preference (key TEXT, value TEXT);");
    return test::ReadBytes(file);
}

class BrokenFileTest : public PreferencesRecoveryTest, public ::testing::WithParamInterface<BrokenFileCase> {};

// Runs once per broken file. The bytes are taken before the store opens, so the comparison with
// the moved file shows that opening changed nothing in it.
TEST_P(BrokenFileTest, StoreMovesTheFileAsideUntouchedAndStartsFresh) {
    test::TempDir scratch;
    const std::string original = GetParam().make(StoreFile(), scratch.path);
    {
        Preferences store(dir.path);
        // In the cases cut from a real store key1 held 200 letters 'b'. Reading the default shows
        // that the fresh store does not salvage rows from the broken file.
        EXPECT_EQ(store.GetInt("HighScore", -1), -1);
        EXPECT_EQ(store.GetString("key1", "none"), "none");
        store.SetInt("HighScore", 42);
        EXPECT_EQ(store.GetInt("HighScore"), 42);
    }
    const auto movedAside = test::SetAsideFiles(dir.path);
    ASSERT_EQ(movedAside.size(), 1u);
    EXPECT_EQ(test::ReadBytes(movedAside[0]), original);

    const auto logged = test::LogLinesWith(logDir.path, "preferences:");
    ASSERT_EQ(logged.size(), 1u);
    // The single log line has to give the path of the moved file, so that a user can find it.
    EXPECT_NE(logged[0].find(movedAside[0].string()), std::string::npos) << logged[0];

    const Preferences reopened(dir.path);
    EXPECT_EQ(reopened.GetInt("HighScore"), 42);
    // Still one file: the second open accepted the replacement store instead of setting it aside
    // too.
    EXPECT_EQ(test::SetAsideFiles(dir.path).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenFileTest,
                         ::testing::Values(BrokenFileCase{"Garbage", MakeGarbage},
                                           BrokenFileCase{"TextFile", MakeTextFile},
                                           BrokenFileCase{"TruncatedStore", MakeTruncatedStore},
                                           BrokenFileCase{"TruncatedHeader", MakeTruncatedHeader},
                                           BrokenFileCase{"ZeroedPage", MakeStoreWithAZeroedPage},
                                           BrokenFileCase{"ForeignDatabase", MakeForeignDatabase},
                                           BrokenFileCase{"UnmarkedLookAlike", MakeUnmarkedLookAlike},
                                           BrokenFileCase{"OtherProgramsMarker", MakeOtherProgramsMarker},
                                           BrokenFileCase{"NewerStoreVersion", MakeNewerStoreVersion},
                                           BrokenFileCase{"WrongTableLayout", MakeWrongTableLayout}),
                         [](const auto& info) { return std::string(info.param.name); });

// SQLite finds a log by the database's name plus "-wal". A log left behind would lie beside the
// fresh store, and the moved database would be parted from any writes held there, so all three
// files take the same new name.
TEST_F(PreferencesRecoveryTest, LogFilesBesideABrokenStoreMoveWithIt) {
    const std::string garbage(5000, 'g');
    const std::string staleLog(33000, 'w');
    test::WriteBytes(StoreFile(), garbage);
    test::WriteBytes(dir.path / "preferences.sqlite-wal", staleLog);
    test::WriteBytes(dir.path / "preferences.sqlite-shm", "shm");
    {
        Preferences store(dir.path);
        store.SetInt("HighScore", 5);
    }
    const auto main = test::SetAsideFiles(dir.path);
    ASSERT_EQ(main.size(), 1u);
    EXPECT_EQ(test::ReadBytes(main[0]), garbage);
    EXPECT_EQ(test::ReadBytes(main[0].string() + "-wal"), staleLog);
    EXPECT_EQ(test::ReadBytes(main[0].string() + "-shm"), "shm");
    EXPECT_EQ(Preferences(dir.path).GetInt("HighScore"), 5);
}

TEST_F(PreferencesRecoveryTest, ForeignDatabaseWithAWriteAheadLogIsNotChangedByLookingAtIt) {
    // A reader that stays open while another connection writes keeps that write in the -wal file
    // only, as another program's database often is when it is found.
    test::RunSql(StoreFile(), "PRAGMA journal_mode = WAL; CREATE TABLE t (x);");
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(StoreFile().c_str(), &reader), SQLITE_OK);
    // Without this setting, closing the last connection would copy the log into the main file and
    // delete it.
    sqlite3_db_config(reader, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // sqlite3_open does not read the file yet; this query makes the reader really join the
    // database. Since it stays connected, the connection that does the insert is not the last to
    // close and leaves its row in the log.
    ASSERT_EQ(sqlite3_exec(reader, "SELECT * FROM t", nullptr, nullptr, nullptr), SQLITE_OK);
    test::RunSql(StoreFile(), "INSERT INTO t VALUES (1);");
    sqlite3_close(reader);
    const std::string mainBefore = test::ReadBytes(StoreFile());
    const std::string logBefore = test::ReadBytes(dir.path / "preferences.sqlite-wal");
    ASSERT_FALSE(logBefore.empty());

    { const Preferences store(dir.path); }

    const auto main = test::SetAsideFiles(dir.path);
    ASSERT_EQ(main.size(), 1u);
    EXPECT_EQ(test::ReadBytes(main[0]), mainBefore);
    EXPECT_EQ(test::ReadBytes(main[0].string() + "-wal"), logBefore);
    // The row is in the log alone, so finding it shows that the moved pair still fits together.
    // This query comes last because opening the files with SQLite may change them after the byte
    // comparisons.
    EXPECT_EQ(test::QuerySql(main[0], "SELECT count(*) FROM t"), "1");
}

// Local time to the second, as year, month, day, a dash, then hours, minutes and seconds: 15
// characters, well within the buffer.
std::string StampAt(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

TEST_F(PreferencesRecoveryTest, EarlierSetAsideFilesAreNeverOverwritten) {
    const std::time_t now = std::time(nullptr);
    std::vector<fs::path> earlier;
    for (int second = 0; second < 3; ++second) {
        // Takes the names for this second and the next two, so that a clock that ticks before the
        // store opens still meets a name in use.
        earlier.push_back(dir.path / ("preferences.sqlite.corrupt-" + StampAt(now + second)));
        test::WriteBytes(earlier.back(), "earlier " + std::to_string(second));
    }
    test::WriteBytes(StoreFile(), "not a database at all, but long enough to have a header........");

    { const Preferences store(dir.path); }

    // The three earlier files plus the one just moved aside under a name that was still free.
    EXPECT_EQ(test::SetAsideFiles(dir.path).size(), 4u);
    for (int second = 0; second < 3; ++second) {
        EXPECT_EQ(test::ReadBytes(earlier[static_cast<std::size_t>(second)]), "earlier " + std::to_string(second));
    }
}

// SQLite reads a file of zero bytes as an empty database, and there is no content to preserve, so
// nothing is moved.
TEST_F(PreferencesRecoveryTest, EmptyFileBecomesAStoreWithoutBeingMovedAside) {
    test::WriteBytes(StoreFile(), "");
    {
        Preferences store(dir.path);
        store.SetFloat("MusicVolume", 0.25f);
    }
    EXPECT_TRUE(test::SetAsideFiles(dir.path).empty());
    EXPECT_EQ(Preferences(dir.path).GetFloat("MusicVolume"), 0.25f);
}

TEST_F(PreferencesRecoveryTest, RowsOfAnUnknownKindAreSkippedAndTheRestIsKept) {
    { Preferences(dir.path).SetInt("HighScore", 7); }
    // One row has a kind the store does not know. The other two claim kind 1 but hold a text and a
    // number above the int maximum of 2147483647. Bad rows do not condemn the file: each reads as
    // absent, and one log line counts all three.
    test::RunSql(StoreFile(), "INSERT INTO preference VALUES ('future', 9, x'00'), ('bad int', 1, 'text'),"
                              " ('too big', 1, 5000000000)");
    const Preferences store(dir.path);
    EXPECT_EQ(store.GetInt("HighScore"), 7);
    EXPECT_EQ(store.GetInt("bad int", -1), -1);
    EXPECT_EQ(store.GetInt("too big", -1), -1);
    EXPECT_TRUE(test::SetAsideFiles(dir.path).empty());
    EXPECT_EQ(test::LogLinesWith(logDir.path, "ignored 3 stored values").size(), 1u);
}

TEST_F(PreferencesRecoveryTest, UnwritableDataDirKeepsSettingsInMemoryForTheRun) {
    // A regular file where a folder should be: nothing can be created below it, even by root.
    test::WriteBytes(dir.path / "blocker", "file");
    const fs::path dataDir = dir.path / "blocker" / "data";
    {
        Preferences store(dataDir);
        EXPECT_EQ(store.GetInt("QualityLevelPreset", 2), 2);
        store.SetInt("QualityLevelPreset", 1);
        store.SetString("PlayerUsername", "player12345678");
        EXPECT_EQ(store.GetInt("QualityLevelPreset", 2), 1);
        EXPECT_EQ(store.GetString("PlayerUsername"), "player12345678");
        // The path is still reported although no file could be created there.
        EXPECT_EQ(store.File(), dataDir / "preferences.sqlite");
    }
    // One line for the whole run, not one per set. It is counted before the next store opens on
    // the same path, since that one may log as well.
    EXPECT_EQ(test::LogLinesWith(logDir.path, "preferences:").size(), 1u);
    // A new store reads the default again, so the 1 set above lived in memory only.
    EXPECT_EQ(Preferences(dataDir).GetInt("QualityLevelPreset", 2), 2);
}

// A directory cannot be opened as a database. It is expected to stay where it is while the values
// are kept in memory.
TEST_F(PreferencesRecoveryTest, DataDirThatIsADirectoryNamedLikeTheFileKeepsWorkingInMemory) {
    fs::create_directories(StoreFile());
    Preferences store(dir.path);
    store.SetInt("ShowFPS", 1);
    EXPECT_EQ(store.GetInt("ShowFPS"), 1);
    EXPECT_TRUE(fs::is_directory(StoreFile()));
}

// Holds the write lock of the store file from another connection, as a second game instance
// stuck in a long write would, so that every commit of the store under test fails.
class WriteLock {
public:
    explicit WriteLock(const fs::path& file) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        // IMMEDIATE takes the write lock at once; a plain BEGIN would wait until the first write
        // and block nobody.
        EXPECT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~WriteLock() { Release(); }
    // Clearing `db` makes a second call do nothing, so the destructor can follow an explicit
    // release.
    void Release() {
        if (db != nullptr) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            db = nullptr;
        }
    }

private:
    sqlite3* db = nullptr;
};

TEST_F(PreferencesRecoveryTest, FailedWriteKeepsTheValueAndSavesItWithTheNextChange) {
    {
        Preferences store(dir.path);
        WriteLock lock(store.File());
        // This set and the next both fail to reach the file, yet together they may log just one
        // line.
        store.SetInt("HighScore", 300);
        store.SetInt("StatPlayMatches", 1);
        EXPECT_EQ(store.GetInt("HighScore"), 300);
        lock.Release();
        store.SetInt("StatLevelUp", 2);
        EXPECT_EQ(test::LogLinesWith(logDir.path, "could not save").size(), 1u);
        EXPECT_EQ(test::LogLinesWith(logDir.path, "works again").size(), 1u);
        // Two values that waited plus the new one make 3 rows. The count is taken while the store
        // is open, so it was the set that saved them and not the close.
        EXPECT_EQ(test::QuerySql(store.File(), "SELECT count(*) FROM preference"), "3");
    }
    const Preferences reopened(dir.path);
    EXPECT_EQ(reopened.GetInt("HighScore"), 300);
    EXPECT_EQ(reopened.GetInt("StatPlayMatches"), 1);
    EXPECT_EQ(reopened.GetInt("StatLevelUp"), 2);
}

// No set follows the release, which leaves the closing of the store as the one chance to write the
// value.
TEST_F(PreferencesRecoveryTest, ValuesWhoseWriteFailedAreSavedWhenTheStoreCloses) {
    {
        Preferences store(dir.path);
        WriteLock lock(store.File());
        store.SetString("PlayerUsername", "rex");
        lock.Release();
    }
    EXPECT_EQ(Preferences(dir.path).GetString("PlayerUsername"), "rex");
}

} // namespace
} // namespace dino
