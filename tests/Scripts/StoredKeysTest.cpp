/*
 * Pins down the names, defaults and reading rules of the stored keys against a real preferences
 * store. Each test starts with the fixture's fresh store, writes and reads through the typed keys,
 * and in one case reopens the store to see what survives. Players' saved data is found by these
 * names, so a renamed key would lose its old value.
 */
#include "Scripts/GameData/StoredKeys.h"

#include <gtest/gtest.h>

#include "GameDataTestSupport.h"

namespace dino::test {
namespace {

using StoredKeysTest = StoreFixture;

TEST_F(StoredKeysTest, AFreshInstallationReadsEveryDefault) {
    struct IntCase {
        // The table refers to the real key objects, so name and default are checked on the keys
        // the game itself uses.
        const IntKey& key;
        const char* name;
        std::int32_t expected;
    };
    // The quality preset is the single integer key here whose default is not 0.
    const IntCase ints[] = {
        {keys::HighScore, "HighScore", 0},
        {keys::SelectedDino, "SelectedDino", 0},
        {keys::AttackUISide, "AttackUISide", 0},
        {keys::ShowFPS, "ShowFPS", 0},
        {keys::QualityLevelPreset, "QualityLevelPreset", 2},
        {keys::newMovementSystem, "newMovementSystem", 0},
        {keys::OpenedFeedbackForm, "OpenedFeedbackForm", 0},
        {keys::StatPickedFood, "StatPickedFood", 0},
        {keys::StatLevelUp, "StatLevelUp", 0},
        {keys::StatPlayMatches, "StatPlayMatches", 0},
        {keys::StatEliminateDinos, "StatEliminateDinos", 0},
        {keys::StatDealDamage, "StatDealDamage", 0},
    };
    for (const IntCase& c : ints) {
        EXPECT_EQ(c.key.name, c.name);
        EXPECT_EQ(ReadStored(*store, c.key), c.expected) << c.name;
    }

    struct FloatCase {
        const FloatKey& key;
        const char* name;
    };
    for (const FloatCase& c : {FloatCase{keys::MusicVolume, "MusicVolume"}, FloatCase{keys::SFXVolume, "SFXVolume"}}) {
        EXPECT_EQ(c.key.name, c.name);
        // 0.75 is exact in binary, so plain equality is enough.
        EXPECT_EQ(ReadStored(*store, c.key), 0.75f) << c.name;
    }

    EXPECT_EQ(keys::PlayerUsername.name, "PlayerUsername");
    EXPECT_EQ(ReadStored(*store, keys::PlayerUsername), "");
    // A custom key that was never written reads as 0.
    EXPECT_EQ(ReadStored(*store, keys::CustomPref("SawTheIntro")), 0);

    EXPECT_FALSE(IsAttackButtonOnRight(*store)) << "attack button on the left";
    EXPECT_FALSE(IsFixedCameraMode(*store)) << "dynamic-camera mode";
    EXPECT_FALSE(IsFrameRateCounterShown(*store)) << "no frame-rate counter";
}

TEST_F(StoredKeysTest, WritesKeepTheirTypeAcrossARestart) {
    WriteStored(*store, keys::HighScore, 1460);
    WriteStored(*store, keys::MusicVolume, 0.2f);
    WriteStored(*store, keys::PlayerUsername, "player12345678");
    const std::string tag = "OpenedFeedbackForm";
    WriteStored(*store, keys::CustomPref(tag), 1);

    // Reading goes through the reopened preferences, so the values must have come back from
    // storage.
    Preferences& reopened = Reopen();

    EXPECT_EQ(ReadStored(reopened, keys::HighScore), 1460);
    // Plain equality is intended: 0.2 has no exact binary form, yet the stored float must return
    // unchanged.
    EXPECT_EQ(ReadStored(reopened, keys::MusicVolume), 0.2f);
    EXPECT_EQ(ReadStored(reopened, keys::PlayerUsername), "player12345678");
    EXPECT_EQ(ReadStored(reopened, keys::OpenedFeedbackForm), 1) << "a custom key is an ordinary stored key";
}

TEST_F(StoredKeysTest, SwitchLikeKeysAreReadByTheirOwnTest) {
    struct Case {
        std::int32_t stored;
        bool attackOnRight;
        bool fixedCamera;
        bool frameRateShown;
    };
    // The same number is written to all three keys. The attack side and camera mode treat any
    // non-zero value as on, while the frame-rate counter needs exactly 1: 5 gives true, true,
    // false.
    const Case cases[] = {
        {0, false, false, false}, {1, true, true, true},   {5, true, true, false},
        {2, true, true, false},   {-1, true, true, false},
    };
    for (const Case& c : cases) {
        WriteStored(*store, keys::AttackUISide, c.stored);
        WriteStored(*store, keys::newMovementSystem, c.stored);
        WriteStored(*store, keys::ShowFPS, c.stored);
        EXPECT_EQ(IsAttackButtonOnRight(*store), c.attackOnRight) << c.stored;
        EXPECT_EQ(IsFixedCameraMode(*store), c.fixedCamera) << c.stored;
        EXPECT_EQ(IsFrameRateCounterShown(*store), c.frameRateShown) << c.stored;
    }
}

} // namespace
} // namespace dino::test
