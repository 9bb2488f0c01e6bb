/*
 * Checks the menu's dinosaur carousel in a loaded menu scene: which preview is visible, what its
 * stat labels and lock panel say, and which choice reaches the preference store. A test that needs
 * stored values calls Open, writes them and only then calls Start, so the menu finds them when it
 * sets itself up. Button presses or direct calls on the selector then change the shown dinosaur,
 * and the checks read the labels, the active previews and the store. The last two tests need no
 * scene, as they call static word functions.
 */
#include "Scripts/MainMenu/CharacterSelector.h"

#include <cmath>
#include <limits>
#include <string>

#include "MenuSceneSupport.h"
#include "Scripts/DinoControll.h"
#include "Scripts/GameController.h"
#include "Scripts/GameData/DinoStats.h"
#include "platform/ObjectTemplate.h"

namespace dino::test {
namespace {

class CharacterSelectorTest : public MenuSceneTest {
protected:
    // Returns the shown dinosaur's live component, not a copy, so UnlockTable can rewrite its rule
    // in place. The index is used unchecked and must lie within the list.
    DinoStats& ShownStats() const {
        return *selector().dinosaurs[static_cast<std::size_t>(selector().selectedDinosaur)]->GetComponent<DinoStats>();
    }
    bool Locked() const { return selector().dinoLockedPanel->activeSelf(); }
    std::string Description() const { return selector().dinoLockedTypeDescriptionLabel->text(); }
    std::string Amount() const { return selector().dinoLockedTypeAmountLabel->text(); }
    int VisiblePreviews() const {
        int visible = 0;
        for (const SceneObject* dinosaur : selector().dinosaurs) {
            visible += dinosaur->activeSelf() ? 1 : 0;
        }
        return visible;
    }
};

TEST_F(CharacterSelectorTest, ThePreviewsAreTheGameScenesDinosaursInItsOrderWithTheSameStats) {
    Start();
    ASSERT_TRUE(world->Load("Game"));
    // Copied, because the list is read again after the menu scene has replaced the game scene.
    const std::vector<const ObjectTemplate*> templates = GameController::instance->dinosaurs;
    ASSERT_TRUE(world->Load("MainMenu"));
    Frames(1);
    ASSERT_EQ(selector().dinosaurs.size(), templates.size());
    for (std::size_t i = 0; i < templates.size(); ++i) {
        const DinoStats& game = *templates[i]->root().GetComponent<DinoStats>();
        const DinoStats& menuStats = *selector().dinosaurs[i]->GetComponent<DinoStats>();
        EXPECT_EQ(menuStats.Name, game.Name) << i;
        EXPECT_EQ(menuStats.MaxHealth, game.MaxHealth) << game.Name;
        EXPECT_EQ(menuStats.AttackPower, game.AttackPower) << game.Name;
        EXPECT_EQ(menuStats.AttackCooldown, game.AttackCooldown) << game.Name;
        EXPECT_EQ(menuStats.AttackRange, game.AttackRange) << game.Name;
        EXPECT_EQ(menuStats.MovementSpeed, game.MovementSpeed) << game.Name;
        EXPECT_EQ(menuStats.UnlockType, game.UnlockType) << game.Name;
        EXPECT_EQ(menuStats.UnlockAmountNeeded, game.UnlockAmountNeeded) << game.Name;
        EXPECT_EQ(menuStats.PlayerPrefTag, game.PlayerPrefTag) << game.Name;
        EXPECT_EQ(menuStats.PlayerPrefExpected, game.PlayerPrefExpected) << game.Name;
        EXPECT_EQ(menuStats.Released, game.Released) << game.Name;
        EXPECT_NE(selector().dinosaurs[i]->GetComponent<DinoControll>(), nullptr) << game.Name;
    }
}

TEST_F(CharacterSelectorTest, TheFirstDinosaurShowsItsStatsAsPlainNumbersAndWords) {
    Start();
    const DinoStats& stats = ShownStats();
    EXPECT_EQ(selector().dinoNameLabel->text(), stats.Name);
    EXPECT_EQ(selector().dinoMaxHealthLabel->text(), "20");
    EXPECT_EQ(selector().dinoAttackPowerLabel->text(), "3");
    EXPECT_EQ(selector().dinoAttackCooldownLabel->text(), "0.8");
    // By the bounds tested near the end, Close means a range above 1 and up to 2, and Very Fast a
    // speed above 4.
    EXPECT_EQ(selector().dinoAttackRangeLabel->text(), "Close");
    EXPECT_EQ(selector().dinoSpeedLabel->text(), "Very Fast");
    EXPECT_FALSE(Locked());
    EXPECT_TRUE(selector().selectDinoButton->interactable());
}

struct UnlockCase {
    const char* name;
    UnlockTypes type;
    bool released;
    std::int32_t goal;
    const char* counter; // stored key, or null
    std::int32_t count;
    bool unlocked;
    const char* description; // shown while locked
    const char* amount;
};

// Adds parameters to the existing fixture; TestWithParam would bring in a second ::testing::Test
// base.
class UnlockTable : public CharacterSelectorTest, public ::testing::WithParamInterface<UnlockCase> {};

TEST_P(UnlockTable, TheShownDinosaurIsLockedOrUnlockedByItsRule) {
    const UnlockCase& c = GetParam();
    Open();
    if (c.counter != nullptr) {
        store().SetInt(c.counter, c.count);
    }
    Start();
    DinoStats& stats = ShownStats();
    // The rule is overwritten on the live preview, so a row does not depend on the dinosaur's own
    // data. LoadDinoInfo then has to run again to redraw the panel from the new values.
    stats.UnlockType = c.type;
    stats.Released = c.released;
    stats.UnlockAmountNeeded = c.goal;
    stats.PlayerPrefTag = "OpenedFeedbackForm";
    stats.PlayerPrefDescription = "Open a feedback form";
    stats.PlayerPrefExpected = c.goal;
    selector().LoadDinoInfo();

    EXPECT_EQ(!Locked(), c.unlocked);
    EXPECT_EQ(selector().selectDinoButton->interactable(), c.unlocked);
    // The texts are checked for locked rows only, as description and amount mean nothing for the
    // others.
    if (!c.unlocked) {
        EXPECT_EQ(Description(), c.description);
        EXPECT_EQ(Amount(), c.amount);
    }
}

// Counter rows sit one below the goal and at the goal: 9/10 stays locked, 10 of 10 unlocks. An
// unreleased dinosaur stays locked even past its goal, and the amount is not capped, so 80 gems
// against 50 read 80/50. For a custom preference an absent key counts as 0: expecting 0 unlocks,
// expecting 1 does not. Its locked panel shows the dinosaur's own description and no amount.
INSTANTIATE_TEST_SUITE_P(
    EveryType, UnlockTable,
    ::testing::Values(
        UnlockCase{"NoneReleased", UnlockTypes::None, true, 0, nullptr, 0, true, "", ""},
        UnlockCase{"NoneUnreleased", UnlockTypes::None, false, 0, nullptr, 0, false, "Coming Soon", ""},
        UnlockCase{"EliminateBelow", UnlockTypes::EliminateDinos, true, 10, "StatEliminateDinos", 9, false,
                   "Eliminate Dinosaurs", "9/10"},
        UnlockCase{"EliminateAt", UnlockTypes::EliminateDinos, true, 10, "StatEliminateDinos", 10, true, "", ""},
        UnlockCase{"FoodBelow", UnlockTypes::EatFood, true, 50, "StatPickedFood", 49, false, "Collect Gems", "49/50"},
        UnlockCase{"FoodAt", UnlockTypes::EatFood, true, 50, "StatPickedFood", 50, true, "", ""},
        UnlockCase{"FoodUnreleasedPastTheGoal", UnlockTypes::EatFood, false, 50, "StatPickedFood", 80, false,
                   "Collect Gems", "80/50"},
        UnlockCase{"MatchesBelow", UnlockTypes::PlayMatches, true, 3, "StatPlayMatches", 2, false, "Play Matches",
                   "2/3"},
        UnlockCase{"MatchesAt", UnlockTypes::PlayMatches, true, 3, "StatPlayMatches", 3, true, "", ""},
        UnlockCase{"DamageBelow", UnlockTypes::DealDamage, true, 1000, "StatDealDamage", 999, false, "Deal Damage",
                   "999/1000"},
        UnlockCase{"DamageAt", UnlockTypes::DealDamage, true, 1000, "StatDealDamage", 1000, true, "", ""},
        UnlockCase{"LevelsBelow", UnlockTypes::LevelUps, true, 20, "StatLevelUp", 19, false, "Level Up", "19/20"},
        UnlockCase{"LevelsAt", UnlockTypes::LevelUps, true, 20, "StatLevelUp", 20, true, "", ""},
        UnlockCase{"LevelsUnreleasedAtTheGoal", UnlockTypes::LevelUps, false, 20, "StatLevelUp", 20, false, "Level Up",
                   "20/20"},
        UnlockCase{"CustomAbsentExpectingZero", UnlockTypes::CustomPref, true, 0, nullptr, 0, true, "", ""},
        UnlockCase{"CustomAbsentExpectingOne", UnlockTypes::CustomPref, true, 1, nullptr, 0, false,
                   "Open a feedback form", ""},
        UnlockCase{"CustomMatching", UnlockTypes::CustomPref, true, 1, "OpenedFeedbackForm", 1, true, "", ""},
        UnlockCase{"CustomMatchingUnreleased", UnlockTypes::CustomPref, false, 1, "OpenedFeedbackForm", 1, false,
                   "Open a feedback form", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CharacterSelectorTest, ALockedDinosaurCannotBeSelected) {
    Start();
    menu().OpenDinosaurSelection();
    ASSERT_TRUE(Press("PreviousButton")); // the last one: unreleased
    ASSERT_TRUE(Locked());
    // The press itself is expected to report success on a locked dinosaur too, so it is the store
    // and the open panel that show nothing was chosen.
    ASSERT_TRUE(Press("SelectButton"));
    // The default of -1 tells an absent key from a stored 0, which would be the first dinosaur.
    EXPECT_EQ(store().GetInt(keys::SelectedDino.name, -1), -1);
    EXPECT_TRUE(menu().dinosaurSelectionPanel->activeSelf());
}

TEST_F(CharacterSelectorTest, SelectingStoresTheChoiceReturnsToTheMainPanelAndShowsItFirstNextTime) {
    Open();
    // Enough gems to pass the second dinosaur's goal without repeating that number here.
    store().SetInt("StatPickedFood", 1000000);
    Start();
    menu().OpenDinosaurSelection();
    ASSERT_TRUE(Press("NextButton"));
    ASSERT_EQ(ShownStats().UnlockType, UnlockTypes::EatFood);
    ASSERT_FALSE(Locked());
    ASSERT_TRUE(Press("SelectButton"));
    EXPECT_EQ(ReadStored(store(), keys::SelectedDino), 1);
    EXPECT_TRUE(menu().mainPanel->activeSelf());
    EXPECT_FALSE(menu().dinosaurSelectionPanel->activeSelf());

    // The reload builds the menu anew, so index 1 has to come back from the store.
    ASSERT_TRUE(world->Load("MainMenu"));
    Frames(1);
    EXPECT_EQ(selector().selectedDinosaur, 1);
    EXPECT_TRUE(selector().dinosaurs[1]->activeSelf());
    EXPECT_EQ(VisiblePreviews(), 1);
}

TEST_F(CharacterSelectorTest, TheCarouselWrapsBothWaysShowingOneDinosaurAtATime) {
    Start();
    const auto count = static_cast<std::int32_t>(selector().dinosaurs.size());
    selector().PreviousDino();
    EXPECT_EQ(selector().selectedDinosaur, count - 1);
    EXPECT_EQ(VisiblePreviews(), 1);
    EXPECT_TRUE(selector().dinosaurs.back()->activeSelf());
    selector().NextDino();
    EXPECT_EQ(selector().selectedDinosaur, 0);
    // Runs one full round: when i equals count the remainder is 0, which is the step from the last
    // dinosaur back to the first.
    for (std::int32_t i = 1; i <= count; ++i) {
        selector().NextDino();
        EXPECT_EQ(selector().selectedDinosaur, i % count);
        EXPECT_EQ(VisiblePreviews(), 1);
        EXPECT_EQ(selector().dinoNameLabel->text(), ShownStats().Name);
    }
}

TEST_F(CharacterSelectorTest, AStoredChoiceOutsideTheListShowsTheFirstAndStoresNothing) {
    // The value 7 is outside only while the list holds at most seven dinosaurs; with an eighth it
    // would be a valid index. The others lie far past the end, just below zero and at the lowest
    // int.
    for (const std::int32_t stored : {7, 42, -1, std::numeric_limits<std::int32_t>::min()}) {
        world.reset();
        Open();
        WriteStored(store(), keys::SelectedDino, stored);
        Start();
        EXPECT_EQ(selector().selectedDinosaur, 0) << stored;
        EXPECT_EQ(VisiblePreviews(), 1) << stored;
        EXPECT_TRUE(selector().dinosaurs[0]->activeSelf()) << stored;
        // The bad value is ignored, not corrected: the store must still hold it after the start.
        EXPECT_EQ(ReadStored(store(), keys::SelectedDino), stored);
    }
}

TEST_F(CharacterSelectorTest, TheAgeOptionsColourThemselvesAndGrowTheShownPreview) {
    Start();
    Frames(2);
    const Transform& body = selector().dinosaurs[0]->transform();
    struct Case {
        std::int32_t age;
        bool youngChosen;
        float growth;
    };
    const float young = [&] {
        selector().SetAgeSelected(0);
        return body.localScale().x;
    }();
    const float adult = [&] {
        selector().SetAgeSelected(10);
        return body.localScale().x;
    }();
    // Without a real difference here, a preview that never grew would pass the scale checks below.
    ASSERT_LT(young, adult);
    // Growth is age / 10, capped at 1: age 5 gives the midpoint and 15 the same size as 10. Of
    // these ages only 0 lights the young button, so 5 already colours the adult one.
    for (const Case c : {Case{0, true, 0.0f}, Case{10, false, 1.0f}, Case{5, false, 0.5f}, Case{15, false, 1.0f}}) {
        selector().SetAgeSelected(c.age);
        EXPECT_EQ(selector().ageSelected, c.age);
        EXPECT_TRUE(SameColour(ImageColour(selector().age0Button),
                               c.youngChosen ? selector().buttonSelected : selector().buttonUnselected));
        EXPECT_TRUE(SameColour(ImageColour(selector().age10Button),
                               c.youngChosen ? selector().buttonUnselected : selector().buttonSelected));
        EXPECT_NEAR(body.localScale().x, young + (adult - young) * c.growth, 1e-4f) << c.age;
    }
}

TEST(CharacterSelectorWords, RangeAndSpeedWordsUseInclusiveUpperBounds) {
    struct Case {
        float value;
        const char* range;
        const char* speed;
    };
    // Ordered comparisons with NaN are false, so it falls past each upper bound to the last word.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A bound belongs to the lower word: 2.0 is still Close and Slow, 2.01 is Medium. The range
    // words end with Far above 3, while speed has one more step above 4.
    const Case cases[] = {{0.0f, "Very Close", "Very Slow"},
                          {1.0f, "Very Close", "Very Slow"},
                          {1.01f, "Close", "Slow"},
                          {2.0f, "Close", "Slow"},
                          {2.01f, "Medium", "Medium"},
                          {3.0f, "Medium", "Medium"},
                          {3.5f, "Far", "Fast"},
                          {4.0f, "Far", "Fast"},
                          {4.01f, "Far", "Very Fast"},
                          {nan, "Far", "Very Fast"}};
    for (const Case& c : cases) {
        EXPECT_EQ(CharacterSelector::GetRangeStatText(c.value), c.range) << c.value;
        EXPECT_EQ(CharacterSelector::GetSpeedStatText(c.value), c.speed) << c.value;
    }
}

TEST(CharacterSelectorWords, UnlockDescriptionsCoverEveryTypeAndUnknownValues) {
    EXPECT_EQ(CharacterSelector::GetTextUnlockType(UnlockTypes::None), "Coming Soon");
    // Empty, because a custom lock shows the dinosaur's own PlayerPrefDescription instead.
    EXPECT_EQ(CharacterSelector::GetTextUnlockType(UnlockTypes::CustomPref), "");
    EXPECT_EQ(CharacterSelector::GetTextUnlockType(static_cast<UnlockTypes>(42)), "Coming Soon");
    EXPECT_EQ(CharacterSelector::GetTextUnlockType(UnlockTypes::EatFood), "Collect Gems");
}

} // namespace
} // namespace dino::test
