/*
 * Checks what Preferences returns for ints, floats and texts, usually first from the store that
 * set them and then from a new one on the same folder, so that both memory and file are covered.
 * The writing store sits in an inner block, which closes it before the next one opens. Other tests
 * cover reads of the wrong type, awkward keys and folder names, allocation in numeric gets, two
 * stores on one file, and the marks by which the store knows its file.
 */
#include "platform/Preferences.h"

#include "AllocationCounter.h"
#include "PrefsTestSupport.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace dino {
namespace {

class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override { Log::SetQuiet(true); }
    void TearDown() override { Log::SetQuiet(false); }

    test::TempDir dir;
};

TEST_F(PreferencesTest, FreshStoreAnswersEveryGetWithTheDefaultItIsGiven) {
    // The test does not create the "data" folder. Opening the store has to make both the folder
    // and the file, even though nothing is set.
    const Preferences store(dir.path / "data");

    EXPECT_EQ(store.GetInt("HighScore"), 0);
    EXPECT_EQ(store.GetInt("QualityLevelPreset", 2), 2);
    EXPECT_EQ(store.GetInt("SelectedDino", -1), -1);
    EXPECT_EQ(store.GetFloat("MusicVolume", 0.75f), 0.75f);
    EXPECT_EQ(store.GetFloat("SFXVolume"), 0.0f);
    EXPECT_EQ(store.GetString("PlayerUsername"), "");
    EXPECT_EQ(store.GetString("PlayerUsername", "player1"), "player1");
    EXPECT_EQ(store.File(), dir.path / "data" / "preferences.sqlite");
    EXPECT_TRUE(std::filesystem::exists(store.File()));
}

// What each kind of get returns for a key that holds a given kind of value: its own kind reads the
// value, any other kind reads the default.
struct MismatchCase {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*set)(Preferences&);
    int intRead;
    float floatRead;
    std::string stringRead;
};

class PreferencesMismatchTest : public PreferencesTest, public ::testing::WithParamInterface<MismatchCase> {};

// The defaults -7, -7.0f and "default" differ from every value in the table, so a default can't
// pass for a stored value. For the "Int" case the three reads give 5, -7.0f and "default", and the
// same again after reopening, which shows that the kind is saved along with the value.
TEST_P(PreferencesMismatchTest, GetOfAnotherTypeReturnsTheDefaultBeforeAndAfterReopening) {
    const MismatchCase& c = GetParam();
    {
        Preferences store(dir.path);
        c.set(store);
        EXPECT_EQ(store.GetInt("key", -7), c.intRead);
        EXPECT_EQ(store.GetFloat("key", -7.0f), c.floatRead);
        EXPECT_EQ(store.GetString("key", "default"), c.stringRead);
    }
    const Preferences reopened(dir.path);
    EXPECT_EQ(reopened.GetInt("key", -7), c.intRead);
    EXPECT_EQ(reopened.GetFloat("key", -7.0f), c.floatRead);
    EXPECT_EQ(reopened.GetString("key", "default"), c.stringRead);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PreferencesMismatchTest,
    ::testing::Values(MismatchCase{"Int", [](Preferences& p) { p.SetInt("key", 5); }, 5, -7.0f, "default"},
                      MismatchCase{"Float", [](Preferences& p) { p.SetFloat("key", 5.0f); }, -7, 5.0f, "default"},
                      MismatchCase{"TextThatLooksLikeANumber", [](Preferences& p) { p.SetString("key", "5"); }, -7,
                                   -7.0f, "5"},
                      MismatchCase{"ZeroInt", [](Preferences& p) { p.SetInt("key", 0); }, 0, -7.0f, "default"},
                      MismatchCase{"EmptyText", [](Preferences& p) { p.SetString("key", ""); }, -7, -7.0f, ""},
                      MismatchCase{"IntReplacedByText",
                                   [](Preferences& p) {
                                       // A key holds one value of one kind. The second set
                                       // replaces the 5, so the int read falls back to -7.
                                       p.SetInt("key", 5);
                                       p.SetString("key", "five");
                                   },
                                   -7, -7.0f, "five"},
                      MismatchCase{"TextReplacedByFloat",
                                   [](Preferences& p) {
                                       p.SetString("key", "five");
                                       p.SetFloat("key", 0.5f);
                                   },
                                   -7, 0.5f, "default"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PreferencesTest, ExtremeValuesSurviveReopeningBitForBit) {
    // The explicit length keeps all three bytes; built from the literal alone, the string would
    // end at the NUL and be "a".
    const std::string withNul("a\0b", 3);
    const std::string longText(100000, 'x');
    {
        Preferences store(dir.path);
        store.SetInt("min", std::numeric_limits<int>::min());
        store.SetInt("max", std::numeric_limits<int>::max());
        store.SetFloat("negativeZero", -0.0f);
        // The smallest positive float, which becomes 0 if subnormal values are flushed on the way.
        store.SetFloat("tiny", std::numeric_limits<float>::denorm_min());
        store.SetFloat("largest", std::numeric_limits<float>::max());
        store.SetFloat("infinity", -std::numeric_limits<float>::infinity());
        store.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
        // One third has no finite decimal form, so saving it rounded to a few digits would change
        // it.
        store.SetFloat("third", 1.0f / 3.0f);
        store.SetString("withNul", withNul);
        store.SetString("unicode", "Тиранозавр 🦖 ティラノ");
        store.SetString("long", longText);
    }
    const Preferences store(dir.path);
    EXPECT_EQ(store.GetInt("min"), std::numeric_limits<int>::min());
    EXPECT_EQ(store.GetInt("max"), std::numeric_limits<int>::max());
    // -0.0f equals 0.0f, so the comparison below cannot see a lost sign. The default of 1.0f is
    // positive and not zero, so a missing key would fail both checks.
    EXPECT_TRUE(std::signbit(store.GetFloat("negativeZero", 1.0f)));
    EXPECT_EQ(store.GetFloat("negativeZero", 1.0f), 0.0f);
    EXPECT_EQ(store.GetFloat("tiny"), std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(store.GetFloat("largest"), std::numeric_limits<float>::max());
    EXPECT_EQ(store.GetFloat("infinity"), -std::numeric_limits<float>::infinity());
    // NaN is unequal even to itself and cannot be compared with EXPECT_EQ.
    EXPECT_TRUE(std::isnan(store.GetFloat("nan")));
    EXPECT_EQ(store.GetFloat("third"), 1.0f / 3.0f);
    EXPECT_EQ(store.GetString("withNul"), withNul);
    EXPECT_EQ(store.GetString("unicode"), "Тиранозавр 🦖 ティラノ");
    EXPECT_EQ(store.GetString("long"), longText);
}

TEST_F(PreferencesTest, LatestSetWinsAfterReopening) {
    {
        Preferences store(dir.path);
        for (int i = 1; i <= 50; ++i) {
            // Each step builds on the value just read: the absent key counts as 0, then 1, and so
            // on up to 50. A set that was not visible to the next get would end in a smaller
            // number.
            store.SetInt("StatPickedFood", store.GetInt("StatPickedFood") + 1);
        }
        store.SetString("PlayerUsername", "first");
        store.SetString("PlayerUsername", "second");
    }
    const Preferences store(dir.path);
    EXPECT_EQ(store.GetInt("StatPickedFood"), 50);
    EXPECT_EQ(store.GetString("PlayerUsername"), "second");
}

TEST_F(PreferencesTest, KeysAreCaseSensitive) {
    Preferences store(dir.path);
    store.SetInt("ShowFPS", 1);
    EXPECT_EQ(store.GetInt("showfps", 9), 9);
    EXPECT_EQ(store.GetInt("SHOWFPS", 9), 9);
    EXPECT_EQ(store.GetInt("ShowFPS", 9), 1);
}

// The keys include quotes, SQL fragments, parameter names, wildcards, NUL bytes, an empty key and
// invalid UTF-8. Each must be treated as plain bytes, both as a key and as a text value.
TEST_F(PreferencesTest, HostileKeysAreStoredAsGivenAndKeptApart) {
    const std::vector<std::string> keys = {"'",
                                           "\"",
                                           "''",
                                           "'; DROP TABLE preference; --",
                                           "x'); DELETE FROM preference; --",
                                           "?1",
                                           ":key",
                                           "%",
                                           "_",
                                           "\\",
                                           "key\nwith\nlines",
                                           "ключ",
                                           "🦖🦕",
                                           "",
                                           std::string("a\0b", 3),
                                           "a",
                                           std::string(1, '\0'),
                                           std::string(5000, 'k'),
                                           "\xff\xfe not utf-8"};
    {
        Preferences store(dir.path);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // A different number per key exposes keys that run together. If keys were cut at a
            // NUL, "a\0b" with 114 would be overwritten by "a" with 115.
            store.SetInt(keys[i], static_cast<int>(i) + 100);
            store.SetString(keys[i] + "#text", keys[i]);
        }
    }
    const Preferences store(dir.path);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(store.GetInt(keys[i]), static_cast<int>(i) + 100) << "key #" << i;
        EXPECT_EQ(store.GetString(keys[i] + "#text"), keys[i]) << "key #" << i;
    }
    EXPECT_TRUE(test::SetAsideFiles(dir.path).empty());
    // 19 keys with two rows each make 38. Fewer would mean merged or deleted rows, more would mean
    // stray ones.
    EXPECT_EQ(test::QuerySql(store.File(), "SELECT count(*) FROM preference"), std::to_string(2 * keys.size()));
}

// Runs a test body from inside another working directory.
class WorkingDirectory {
public:
    // The old directory is remembered before the switch. The working directory belongs to the
    // whole process, so it has to be put back for the tests that follow.
    explicit WorkingDirectory(const std::filesystem::path& dir) : previous(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~WorkingDirectory() { std::filesystem::current_path(previous); }
    // A copy would restore the directory a second time when it is destroyed.
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::filesystem::path previous;
};

// With URI names enabled, SQLite would read this as a request for a database in memory and leave
// no file behind.
TEST_F(PreferencesTest, RelativeDataDirThatReadsLikeAUriIsAPlainFolder) {
    const std::filesystem::path dataDir = "file:data?mode=memory";
    {
        // Declared before the store and so destroyed after it: the store closes while its relative
        // path still leads to the same folder.
        const WorkingDirectory inside(dir.path);
        Preferences store(dataDir);
        store.SetInt("HighScore", 77);
    }
    // Checked through the full path after the old directory is back, which proves that the file
    // lies in a folder with exactly this name.
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.path / dataDir / "preferences.sqlite"));
    const WorkingDirectory inside(dir.path);
    EXPECT_EQ(Preferences(dataDir).GetInt("HighScore"), 77);
}

TEST_F(PreferencesTest, EmptyViewIsTheSameKeyAsEmptyText) {
    {
        Preferences store(dir.path);
        // An empty view made this way has a null data pointer, which SQLite's text binding takes
        // as NULL rather than as empty text. Both the key and the value have to end up as "".
        store.SetInt(std::string_view{}, 3);
        store.SetString("name", std::string_view{});
    }
    const Preferences store(dir.path);
    EXPECT_EQ(store.GetInt(""), 3);
    EXPECT_EQ(store.GetString("name", "default"), "");
}

TEST_F(PreferencesTest, NumericGetsDoNotAllocate) {
    Preferences store(dir.path);
    store.SetInt("StatDealDamage", 12);
    store.SetFloat("MusicVolume", 0.5f);
    // A key longer than any small-string buffer: building a std::string from it would allocate.
    const std::string longKey(200, 'k');
    store.SetInt(longKey, 1);

    // Starts after the sets and the long key, which may allocate. Results go into plain locals and
    // the count is read before the first EXPECT, so that the test macros' own allocations stay out
    // of it.
    test::AllocationCounter counter;
    const int damage = store.GetInt("StatDealDamage");
    const float volume = store.GetFloat("MusicVolume");
    // A view of 199 letters 'k', cut without a copy. No such key was set, so the lookup misses and
    // gives 4.
    const int absent = store.GetInt(std::string_view(longKey).substr(1), 4);
    const int present = store.GetInt(longKey);
    const int allocations = counter.Count();

    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(damage, 12);
    EXPECT_EQ(volume, 0.5f);
    EXPECT_EQ(absent, 4);
    EXPECT_EQ(present, 1);
}

TEST_F(PreferencesTest, TwoStoresOnOneFileSeeEachOthersSetsAfterReopening) {
    {
        // Both stores are open before either one sets a value, so neither has loaded the other's.
        // A save that replaced the whole table with one store's own values would lose the other's.
        Preferences first(dir.path);
        Preferences second(dir.path);
        first.SetInt("HighScore", 10);
        second.SetInt("StatLevelUp", 3);
    }
    const Preferences store(dir.path);
    EXPECT_EQ(store.GetInt("HighScore"), 10);
    EXPECT_EQ(store.GetInt("StatLevelUp"), 3);
}

TEST_F(PreferencesTest, FileIsMarkedAsOursAndUsesTheWriteAheadLog) {
    const Preferences store(dir.path);
    EXPECT_EQ(test::QuerySql(store.File(), "PRAGMA journal_mode"), "wal");
    // The same number as the decimal marker in the recovery tests. A file with another marker is
    // set aside on opening, so changing it would put existing settings out of reach.
    EXPECT_EQ(test::QuerySql(store.File(), "PRAGMA application_id"), std::to_string(0x44696E6F));
    // A version of 2 is treated as a newer store and set aside, so a change here also affects
    // files already written.
    EXPECT_EQ(test::QuerySql(store.File(), "PRAGMA user_version"), "1");
}

} // namespace
} // namespace dino
