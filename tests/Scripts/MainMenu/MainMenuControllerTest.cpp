/*
 * Drives the menu scene through its real buttons and fields, then checks where each choice ends
 * up: the widgets, the stored preferences, the application and the next scene. Tests that need
 * earlier data call Open, write the store, then call Start, because the menu reads its stored
 * values while it starts; Start opens a world by itself when there is none. The settings tests go
 * furthest, from a press through the store into a reloaded menu and a running game. menu() looks
 * up the live controller on each call, so it has to be asked again after a scene load.
 */
#include "Scripts/MainMenu/MainMenuController.h"

#include <regex>
#include <string>

#include "MenuSceneSupport.h"
#include "Scripts/FPSCounter.h"
#include "Scripts/GameController.h"
#include "Scripts/PlayerController.h"

namespace dino::test {
namespace {

class MainMenuControllerTest : public MenuSceneTest {
protected:
    // For keys expected to exist. Tests that must tell a missing key from a stored one call GetInt
    // with -1 as the fallback instead.
    std::int32_t Stored(const IntKey& key) const { return ReadStored(store(), key); }
    bool Shown(std::string_view name) const { return Find(name)->activeSelf(); }
};

TEST_F(MainMenuControllerTest, AFirstStartStoresAGeneratedNameAndQualityTwoAndShowsTheFirstDinosaur) {
    Start();
    const std::string name = ReadStored(store(), keys::PlayerUsername);
    // Eight digits with no leading zero, so the number lies between 10000000 and 99999999.
    // regex_match has to cover the whole string, so a longer name fails as well.
    EXPECT_TRUE(std::regex_match(name, std::regex("player[1-9][0-9]{7}"))) << name;
    EXPECT_EQ(menu().userNameInput->text(), name);
    EXPECT_FALSE(menu().userNameInput->interactable());
    // The fallback -1 is no quality level, so a 2 here can only be a value that was really
    // written.
    EXPECT_EQ(store().GetInt(keys::QualityLevelPreset.name, -1), 2);
    EXPECT_EQ(application().quality().GetQualityLevel(), 2);
    EXPECT_EQ(menu().qualityPreset->value(), 2);
    EXPECT_EQ(selector().selectedDinosaur, 0);
    EXPECT_TRUE(selector().dinosaurs[0]->activeSelf());
    for (std::size_t i = 1; i < selector().dinosaurs.size(); ++i) {
        EXPECT_FALSE(selector().dinosaurs[i]->activeSelf()) << i;
    }
    EXPECT_EQ(store().GetInt(keys::SelectedDino.name, -1), -1) << "browsing stores nothing";
    EXPECT_TRUE(menu().mainPanel->activeSelf());
    for (const SceneObject* panel :
         {menu().dinosaurSelectionPanel, menu().leaderboardPanel, menu().settingsPanel, menu().quitConfirmPanel}) {
        EXPECT_FALSE(panel->activeSelf()) << panel->name();
    }
}

TEST_F(MainMenuControllerTest, ALaterStartShowsTheStoredNameUnchanged) {
    // Open creates the world without loading a scene, which leaves room to write the name before
    // the menu's start reads it.
    Open();
    WriteStored(store(), keys::PlayerUsername, "Rex Rider");
    Start();
    EXPECT_EQ(menu().userNameInput->text(), "Rex Rider");
    EXPECT_EQ(ReadStored(store(), keys::PlayerUsername), "Rex Rider");
}

TEST_F(MainMenuControllerTest, EachOpenOperationShowsExactlyItsPanel) {
    Start();
    struct Case {
        const char* button;
        // A pointer to member names the field and not an object, so it is resolved below against
        // whichever controller is live at that moment.
        SceneObject* MainMenuController::*panel;
    };
    const Case cases[] = {{"DinosaursButton", &MainMenuController::dinosaurSelectionPanel},
                          {"LeaderboardButton", &MainMenuController::leaderboardPanel},
                          {"SettingsButton", &MainMenuController::settingsPanel}};
    for (const Case& c : cases) {
        // Press finds inactive buttons too, so the lookup does not need this. It gives each case
        // the same start, with the main panel open.
        menu().OpenMainPanel();
        ASSERT_TRUE(Press(c.button, menu().mainPanel));
        // The count and the check of the case's own panel work together: exactly one panel is
        // active, and it is the right one.
        int shown = 0;
        for (const SceneObject* panel :
             {menu().dinosaurSelectionPanel, menu().mainPanel, menu().leaderboardPanel, menu().settingsPanel}) {
            shown += panel->activeSelf() ? 1 : 0;
        }
        EXPECT_EQ(shown, 1) << c.button;
        EXPECT_TRUE((menu().*c.panel)->activeSelf()) << c.button;
    }
    ASSERT_TRUE(Press("BackButton", menu().settingsPanel));
    EXPECT_TRUE(menu().mainPanel->activeSelf());
}

// One row of choices. The three option strings name the buttons to press and the booleans the
// state expected afterwards; nothing derives one from the other, so a row has to keep them in
// agreement.
struct SettingsCase {
    const char* name;
    const char* attackOption;
    const char* cameraOption;
    const char* frameRateFace; // the face pressed: "Hidden" turns the counter on
    // Input and expectation at once: chosen in the dropdown, then read back as the level in force.
    std::int32_t quality;
    bool attackOnRight;
    bool fixedCamera;
    bool frameRateShown;
};

class SettingsRoundTrip : public MainMenuControllerTest, public ::testing::WithParamInterface<SettingsCase> {};

// Three stages share one set of choices: set them in the menu, load the menu again and read the
// widgets, then start a run and read the game's own objects. A setting that is only shown but not
// stored fails in the second stage, one that is stored but not used in the third.
TEST_P(SettingsRoundTrip, EverySettingSurvivesAMenuReloadAndReachesTheNextRun) {
    const SettingsCase& c = GetParam();
    Open();
    // Start from the opposite of every choice, so that each one has to move.
    WriteStored(store(), keys::AttackUISide, c.attackOnRight ? 0 : 1);
    WriteStored(store(), keys::newMovementSystem, c.fixedCamera ? 0 : 1);
    // In the first row all three switches start at 0 and must end on, in the second they start at
    // 1 and must end off.
    WriteStored(store(), keys::ShowFPS, c.frameRateShown ? 0 : 1);
    Start();
    ASSERT_TRUE(Press("SettingsButton"));
    ASSERT_TRUE(Press(c.attackOption, menu().settingsPanel));
    ASSERT_TRUE(Press(c.cameraOption, menu().settingsPanel));
    ASSERT_TRUE(Press(c.frameRateFace, menu().settingsPanel));
    // Quality needs no opposite value in the store: a first start sets level 2, and the rows
    // choose 4 and 0, so it has to move in both.
    menu().qualityPreset->Choose(c.quality);
    EXPECT_EQ(application().quality().GetQualityLevel(), c.quality) << "the quality applies at once";

    // The world stays the same and only the scene is loaded anew, so the new menu can learn the
    // choices from the store alone.
    ASSERT_TRUE(world->Load("MainMenu"));
    Frames(1);
    ASSERT_TRUE(Press("SettingsButton"));
    // Bound after the reload, so that it names the controller that Instance holds now.
    MainMenuController& again = menu();
    EXPECT_TRUE(SameColour(ImageColour(c.attackOnRight ? again.attackSideRightButton : again.attackSideLeftButton),
                           kHighlight));
    EXPECT_TRUE(
        SameColour(ImageColour(c.attackOnRight ? again.attackSideLeftButton : again.attackSideRightButton), kPlain));
    EXPECT_TRUE(SameColour(
        ImageColour(c.fixedCamera ? again.cameraRotationFixedButton : again.cameraRotationDynamicButton), kHighlight));
    // The two faces are a pair of which one is active: the "on" face while the counter is shown,
    // the "off" face while it is hidden.
    EXPECT_EQ(again.FPSSwitchOn->activeSelf(), c.frameRateShown);
    EXPECT_EQ(again.FPSSwitchOff->activeSelf(), !c.frameRateShown);
    EXPECT_EQ(again.qualityPreset->value(), c.quality);

    ASSERT_TRUE(Press("BackButton", again.settingsPanel));
    ASSERT_TRUE(Press("PlayButton"));
    // The load completes in a later frame, so GameController::instance may be read only after this
    // wait, which also runs the new scene's set-up frame.
    FramesUntil("Game");
    const GameController& run = *GameController::instance;
    EXPECT_EQ(run.attackButtonRight->activeSelf(), c.attackOnRight);
    EXPECT_EQ(run.attackButtonLeft->activeSelf(), !c.attackOnRight);
    EXPECT_EQ(run.playerController->newMovementSystem, c.fixedCamera);
    EXPECT_EQ(run.FPSCounter->activeSelf(), c.frameRateShown);
    EXPECT_EQ(application().quality().GetQualityLevel(), c.quality);
}

// The rows are opposites in every field. The frame rate face pressed is named for the state being
// left, so "FrameRateOff" belongs to the row that ends with the counter shown.
INSTANTIATE_TEST_SUITE_P(Choices, SettingsRoundTrip,
                         ::testing::Values(SettingsCase{"RightFixedShownHighest", "AttackRight", "CameraFixed",
                                                        "FrameRateOff", 4, true, true, true},
                                           SettingsCase{"LeftFollowHiddenLowest", "AttackLeft", "CameraDynamic",
                                                        "FrameRateOn", 0, false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The switches read odd numbers by different rules: 5 and -2 count as the right side and the fixed
// camera, while 2 does not count as a shown counter.
TEST_F(MainMenuControllerTest, OpeningTheSettingsRewritesOddSwitchValuesAsTheOptionsTheyShow) {
    Open();
    WriteStored(store(), keys::AttackUISide, 5);
    WriteStored(store(), keys::newMovementSystem, -2);
    WriteStored(store(), keys::ShowFPS, 2);
    Start();
    EXPECT_FALSE(menu().FPSSwitchOn->activeSelf()) << "only exactly 1 shows the counter";
    EXPECT_TRUE(menu().FPSSwitchOff->activeSelf());
    EXPECT_EQ(Stored(keys::AttackUISide), 5) << "untouched until the settings open";
    menu().OpenSettingsPanel();
    // Opening the panel writes back the option it highlights, so 5 and -2 both become a plain 1.
    EXPECT_EQ(Stored(keys::AttackUISide), 1);
    EXPECT_EQ(Stored(keys::newMovementSystem), 1);
    EXPECT_TRUE(SameColour(ImageColour(menu().attackSideRightButton), kHighlight));
    EXPECT_TRUE(SameColour(ImageColour(menu().cameraRotationFixedButton), kHighlight));
    EXPECT_TRUE(SameColour(ImageColour(menu().cameraRotationDynamicButton), kPlain));
}

// The start clamps the level and also stores the clamped number, so the store, the dropdown and
// the applied quality agree afterwards.
TEST_F(MainMenuControllerTest, AStoredQualityOutsideTheProjectsLevelsBecomesTheNearestLevel) {
    struct Case {
        std::int32_t stored;
        std::int32_t applied;
    };
    // The levels run from 0 to 4: 99 drops to 4, -3 rises to 0, and 3 is in range and must pass
    // through unchanged.
    for (const Case c : {Case{99, 4}, Case{-3, 0}, Case{3, 3}}) {
        // Closes the old world before the next one opens on the same data directory. Assigning
        // over it in Open would build the new world while the old one still existed.
        world.reset();
        Open();
        WriteStored(store(), keys::QualityLevelPreset, c.stored);
        Start();
        EXPECT_EQ(application().quality().GetQualityLevel(), c.applied) << c.stored;
        EXPECT_EQ(Stored(keys::QualityLevelPreset), c.applied) << c.stored;
        EXPECT_EQ(menu().qualityPreset->value(), c.applied) << c.stored;
    }
}

// The dropdown's value is used directly as the quality level, so the order of the options matters
// as much as their names: a swapped pair would apply the wrong level.
TEST_F(MainMenuControllerTest, TheDropdownListsTheProjectsQualityLevelsInOrder) {
    Start();
    EXPECT_EQ(menu().qualityPreset->options(), application().quality().names());
}

// --- The player's name ---------------------------------------------------------------------------

TEST_F(MainMenuControllerTest, EditingTheNameSwapsTheButtonsAndTheFieldTakesTheKeyboard) {
    Start();
    ASSERT_TRUE(Press("EditNameButton"));
    EXPECT_TRUE(menu().userNameInput->interactable());
    EXPECT_TRUE(menu().userNameInput->isFocused()) << "the field's select listener focuses it";
    EXPECT_FALSE(menu().userNameEditButton->activeSelf());
    EXPECT_TRUE(menu().userNameConfirmButton->activeSelf());

    // Clears the generated name, so the comparison below sees the typed text alone.
    menu().userNameInput->SetText("");
    menu().userNameInput->Type("Tricera Tops");
    ASSERT_TRUE(Press("ConfirmNameButton"));
    EXPECT_EQ(ReadStored(store(), keys::PlayerUsername), "Tricera Tops");
    EXPECT_FALSE(menu().userNameInput->interactable());
    EXPECT_TRUE(menu().userNameEditButton->activeSelf());
    EXPECT_FALSE(menu().userNameConfirmButton->activeSelf());
}

// An empty field is no new name: confirming it leaves the store alone and refills the field from
// it.
TEST_F(MainMenuControllerTest, ConfirmingAnEmptyFieldPutsTheStoredNameBack) {
    Open();
    WriteStored(store(), keys::PlayerUsername, "Ankylo");
    Start();
    menu().EnableEditUserName();
    menu().userNameInput->SetText("");
    menu().ConfirmUserNameEdit();
    EXPECT_EQ(menu().userNameInput->text(), "Ankylo");
    EXPECT_EQ(ReadStored(store(), keys::PlayerUsername), "Ankylo");
}

TEST_F(MainMenuControllerTest, AConfirmedNameIsStoredWithoutLineBreaksOrOtherControlCharacters) {
    struct Case {
        const char* typed;
        const char* stored;
    };
    // Control characters vanish without a space in their place, so "Rex\nRider" becomes
    // "RexRider". 0x7f counts as one of them; its literal is split because a following d would be
    // read as part of the hex escape. The last row guards letters outside ASCII, which must
    // survive the filter.
    const Case cases[] = {{"Rex\nRider", "RexRider"},
                          {"a\tb\rc\x7f"
                           "d",
                           "abcd"},
                          {"\n\n", "Keeper"}, // nothing left: the stored name stays
                          {"Dino Ótimo", "Dino Ótimo"}};
    for (const Case& c : cases) {
        world.reset();
        Open();
        WriteStored(store(), keys::PlayerUsername, "Keeper");
        Start();
        menu().EnableEditUserName();
        menu().userNameInput->SetText(c.typed);
        menu().ConfirmUserNameEdit();
        EXPECT_EQ(ReadStored(store(), keys::PlayerUsername), c.stored) << c.typed;
        // Only the stored copy is filtered, so after a confirm the field and the store may differ.
        EXPECT_EQ(menu().userNameInput->text(), c.typed) << "the field keeps what was typed";
    }
}

TEST_F(MainMenuControllerTest, AnEndlessNameIsCutToTheFieldsLimitTypedOrStored) {
    Open();
    // Far longer than the field allows and ending in a control character, as a name might be that
    // never went through the field.
    WriteStored(store(), keys::PlayerUsername, std::string(10000, 'x') + "\x01");
    Start();
    const std::int32_t limit = menu().userNameInput->characterLimit();
    // The limit comes from the scene's own field. Zero would make the expected strings empty and a
    // negative number would become a huge size in the casts, so the test stops here in either
    // case.
    ASSERT_GT(limit, 0);
    EXPECT_EQ(menu().userNameInput->text(), std::string(static_cast<std::size_t>(limit), 'x'));
    // The start shortens the stored name itself, not just the text on show.
    EXPECT_EQ(ReadStored(store(), keys::PlayerUsername), std::string(static_cast<std::size_t>(limit), 'x'));

    menu().EnableEditUserName();
    menu().userNameInput->SetText("");
    menu().userNameInput->Type(std::string(10000, 'y'));
    menu().ConfirmUserNameEdit();
    EXPECT_EQ(ReadStored(store(), keys::PlayerUsername), std::string(static_cast<std::size_t>(limit), 'y'));
}

// --- Pages, play, back and quit ------------------------------------------------------------------

TEST_F(MainMenuControllerTest, EitherFeedbackFormMarksTheStoreAndTheDonationPageDoesNot) {
    Start();
    ASSERT_TRUE(Press("DonateButton"));
    // -1 comes back only while the key is absent, so the donation page has not written it at all.
    EXPECT_EQ(store().GetInt(keys::OpenedFeedbackForm.name, -1), -1);
    ASSERT_EQ(application().openedUrls().size(), 1u);
    EXPECT_EQ(application().openedUrls()[0], application().PageAddress("donationPage"));

    ASSERT_TRUE(Press("FeedbackENButton"));
    EXPECT_EQ(Stored(keys::OpenedFeedbackForm), 1);
    // Sets the mark back, so the second form has to write the 1 itself and cannot pass on what the
    // first one left.
    WriteStored(store(), keys::OpenedFeedbackForm, 0);
    ASSERT_TRUE(Press("FeedbackPTButton"));
    EXPECT_EQ(Stored(keys::OpenedFeedbackForm), 1);
    ASSERT_EQ(application().openedUrls().size(), 3u);
    // Addresses are recorded in the order they were opened: donation at 0, the English form at 1,
    // the Portuguese form at 2.
    EXPECT_EQ(application().openedUrls()[2], application().PageAddress("feedbackFormPT"));
    for (const std::string& url : application().openedUrls()) {
        // rfind with position 0 can match only at the very start, which makes this a prefix test.
        EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
    }
}

TEST_F(MainMenuControllerTest, ARefusedAddressOpensNothingAndUnlocksNothing) {
    Start();
    // Two addresses use a scheme other than https; the third is https but carries a user part
    // before the host. All three have to be refused.
    application().SetPages({{"feedbackFormEN", "javascript:alert(1)"},
                            {"feedbackFormPT", "file:///etc/passwd"},
                            {"donationPage", "https://user@evil.example/"}});
    menu().OpenFeedbackURLEN();
    menu().OpenFeedbackURLPT();
    menu().OpenBuyMeACoffee();
    EXPECT_TRUE(application().openedUrls().empty());
    // The mark depends on a page having opened, not on the call: with every address refused the
    // key stays absent.
    EXPECT_EQ(store().GetInt(keys::OpenedFeedbackForm.name, -1), -1);
}

TEST_F(MainMenuControllerTest, PlayLoadsTheGameScene) {
    Start();
    ASSERT_TRUE(Press("PlayButton"));
    FramesUntil("Game");
    EXPECT_NE(GameController::instance, nullptr);
    // The menu's controller clears its static pointer when its scene goes, so the pointer can
    // serve as a test for whether a menu is loaded.
    EXPECT_EQ(MainMenuController::Instance, nullptr);
}

// Back depends on what is open: a panel closes to the main panel, the main panel raises the quit
// question, and the question closes again without quitting.
TEST_F(MainMenuControllerTest, BackClosesTheOpenPanelThenAsksBeforeQuitting) {
    Start();
    menu().OpenSettingsPanel();
    menu().Back();
    EXPECT_TRUE(menu().mainPanel->activeSelf());
    EXPECT_FALSE(menu().settingsPanel->activeSelf());
    EXPECT_FALSE(menu().quitConfirmPanel->activeSelf());

    menu().Back();
    EXPECT_TRUE(menu().quitConfirmPanel->activeSelf());
    menu().Back();
    EXPECT_FALSE(menu().quitConfirmPanel->activeSelf());
    EXPECT_FALSE(application().quitRequested());

    // Both the main panel and the question have a "QuitButton". The first only asks and the second
    // quits, so each press has to name the panel it searches.
    ASSERT_TRUE(Press("QuitButton", menu().mainPanel));
    ASSERT_TRUE(Press("StayButton", menu().quitConfirmPanel));
    EXPECT_FALSE(application().quitRequested());
    ASSERT_TRUE(Press("QuitButton", menu().mainPanel));
    ASSERT_TRUE(Press("QuitButton", menu().quitConfirmPanel));
    EXPECT_TRUE(application().quitRequested());
}

} // namespace
} // namespace dino::test
