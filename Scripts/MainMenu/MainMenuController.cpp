/*
 * Drives the main menu: which panel is visible, the settings choices, the player name, the
 * external pages and the way into the game or out of it. OnSetUp hides every panel but the main
 * one, then brings the name, quality level, volume sliders and frame-rate switch in line with the
 * stored preferences. Later the widget handlers change one thing at a time and write it to the
 * store. The four main panels are switched together through ShowOnly, while the quit question lies
 * outside that group and is shown and hidden separately.
 */
#include "Scripts/MainMenu/MainMenuController.h"

#include <algorithm>
#include <string>

#include "Scripts/GameData/StoredKeys.h"
#include "Scripts/MainMenu/MusicController.h"
#include "Scripts/MainMenu/PlayerName.h"
#include "Scripts/SFXController.h"
#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Widgets.h"

namespace dino {

namespace {

// Names of the linked pages in the project's page list.
constexpr const char* kFeedbackFormEN = "feedbackFormEN";
constexpr const char* kFeedbackFormPT = "feedbackFormPT";
constexpr const char* kDonationPage = "donationPage";

// The channels are 8-bit values scaled to the 0 to 1 range: 47, 123 and 59 out of 255 give about
// 0.18, 0.48 and 0.23, a dark green.
const Color kOptionHighlight{47.0f / 255.0f, 123.0f / 255.0f, 59.0f / 255.0f, 1.0f};
const Color kOptionPlain{0.5f, 0.5f, 0.5f, 1.0f};

// The tag is a local static, so it is looked up at the first call and not during program start-up,
// when the tag system might not be ready. Later calls reuse it.
const Tag& MusicControllerTag() {
    static const Tag tag = Tag::Named("MusicController");
    return tag;
}

const Tag& SFXControllerTag() {
    static const Tag tag = Tag::Named("SFXController");
    return tag;
}

// There is no null check: the objects passed here come from fields that Describe marks as
// required.
void SetActive(SceneObject* object, bool active) {
    object->SetActive(active);
}

// Options without a FillImage are skipped.
void Colour(SceneObject* option, const Color& colour) {
    if (FillImage* image = option->GetComponent<FillImage>()) {
        image->SetColour(colour);
    }
}

// Both options are coloured on each call, so exactly one of the pair stands out whatever they
// looked like before.
void Highlight(SceneObject* chosen, SceneObject* other) {
    Colour(chosen, kOptionHighlight);
    Colour(other, kOptionPlain);
}

} // namespace

// Lets other menu code reach the controller without a reference of its own; CharacterSelector uses
// it to return to the main panel. It is null before OnCreate and after OnRemoved.
MainMenuController* MainMenuController::Instance = nullptr;

// Everything listed here is required, and the code below uses these pointers without checking
// them.
void MainMenuController::Describe(ComponentTypeBuilder<MainMenuController>& type) {
    type.Name("MainMenuController")
        .Field("dinosaurSelectionPanel", &MainMenuController::dinosaurSelectionPanel)
        .Required()
        .Field("mainPanel", &MainMenuController::mainPanel)
        .Required()
        .Field("leaderboardPanel", &MainMenuController::leaderboardPanel)
        .Required()
        .Field("settingsPanel", &MainMenuController::settingsPanel)
        .Required()
        .Field("attackSideLeftButton", &MainMenuController::attackSideLeftButton)
        .Required()
        .Field("attackSideRightButton", &MainMenuController::attackSideRightButton)
        .Required()
        .Field("cameraRotationFixedButton", &MainMenuController::cameraRotationFixedButton)
        .Required()
        .Field("cameraRotationDynamicButton", &MainMenuController::cameraRotationDynamicButton)
        .Required()
        .Field("qualityPreset", &MainMenuController::qualityPreset)
        .Required()
        .Field("userNameInput", &MainMenuController::userNameInput)
        .Required()
        .Field("userNameEditButton", &MainMenuController::userNameEditButton)
        .Required()
        .Field("userNameConfirmButton", &MainMenuController::userNameConfirmButton)
        .Required()
        .Field("FPSSwitchOn", &MainMenuController::FPSSwitchOn)
        .Required()
        .Field("FPSSwitchOff", &MainMenuController::FPSSwitchOff)
        .Required()
        .Field("quitConfirmPanel", &MainMenuController::quitConfirmPanel)
        .Required()
        .Handler("OpenMainPanel", &MainMenuController::OpenMainPanel)
        .Handler("OpenDinosaurSelection", &MainMenuController::OpenDinosaurSelection)
        .Handler("OpenLeaderboardPanel", &MainMenuController::OpenLeaderboardPanel)
        .Handler("OpenSettingsPanel", &MainMenuController::OpenSettingsPanel)
        .Handler("PlayGame", &MainMenuController::PlayGame)
        .Handler("QuitGame", &MainMenuController::QuitGame)
        .Handler("OpenFeedbackURLEN", &MainMenuController::OpenFeedbackURLEN)
        .Handler("OpenFeedbackURLPT", &MainMenuController::OpenFeedbackURLPT)
        .Handler("OpenBuyMeACoffee", &MainMenuController::OpenBuyMeACoffee)
        .Handler("SetAttackLeft", &MainMenuController::SetAttackLeft)
        .Handler("SetAttackRight", &MainMenuController::SetAttackRight)
        .Handler("SetCameraRotationFixed", &MainMenuController::SetCameraRotationFixed)
        .Handler("SetCameraRotationDynamic", &MainMenuController::SetCameraRotationDynamic)
        .Handler("ChangeQualityLevel", &MainMenuController::ChangeQualityLevel)
        .Handler("SetShowFPS", &MainMenuController::SetShowFPS)
        .Handler("EnableEditUserName", &MainMenuController::EnableEditUserName)
        .Handler("ConfirmUserNameEdit", &MainMenuController::ConfirmUserNameEdit)
        .Handler("Back", &MainMenuController::Back)
        .Handler("AskToQuit", &MainMenuController::AskToQuit)
        .Handler("CancelQuit", &MainMenuController::CancelQuit);
}

void MainMenuController::OnCreate() {
    Instance = this;
    // The run that led here may have stopped game time (its end-run panel); the menu's turntable
    // and the next run need it running.
    scene().time().SetTimeScale(1.0f);
}

void MainMenuController::OnRemoved() {
    // A newer menu may have taken over Instance before this one is removed, so only the
    // controller's own pointer is cleared.
    if (Instance == this) {
        Instance = nullptr;
    }
}

void MainMenuController::OnSetUp() {
    ShowPlayerName();
    // mainPanel is not touched here, so its first visibility comes from the scene data.
    SetActive(dinosaurSelectionPanel, false);
    SetActive(leaderboardPanel, false);
    SetActive(settingsPanel, false);
    SetActive(quitConfirmPanel, false);
    ApplyStoredQuality();
    BindVolumeSliders();
    ShowFrameRateSwitch();
}

// --- Start-up steps ------------------------------------------------------------------------------

void MainMenuController::ShowPlayerName() {
    Preferences& preferences = scene().preferences();
    std::string name = ReadStored(preferences, keys::PlayerUsername);
    // A name that is not what the field could have stored (a store edited by hand, or written by
    // an older build) is cleaned once, so the field and the leaderboard show the same text.
    const std::string clean = CleanPlayerName(name, userNameInput->characterLimit());
    if (clean != name) {
        Log::Info("The stored player name had control characters or was too long; it was cleaned");
        name = clean;
        // A name that is empty after cleaning is not stored here; the next step replaces it with a
        // generated one.
        if (!name.empty()) {
            WriteStored(preferences, keys::PlayerUsername, name);
        }
    }
    // Covers both a first start and a name with nothing usable in it. The generated name is stored
    // at once, so the player keeps it on the next start.
    if (name.empty()) {
        name = GeneratePlayerName(scene().random());
        WriteStored(preferences, keys::PlayerUsername, name);
    }
    userNameInput->SetText(name);
    // The field is locked until EnableEditUserName opens it.
    userNameInput->SetInteractable(false);
}

void MainMenuController::ApplyStoredQuality() {
    const QualitySettings& quality = Application::Of(scene())->quality();
    // The project's levels, in index order, whatever the scene data lists.
    qualityPreset->SetOptions(quality.names());
    std::int32_t level = ReadStored(scene().preferences(), keys::QualityLevelPreset);
    const std::int32_t levels = quality.levelCount();
    // With 6 levels 0 to 5 are valid, so a stored 7 becomes 5 and a stored -1 becomes 0. The
    // project needs at least one level, since std::clamp requires its lower limit not to exceed
    // the upper one.
    if (level < 0 || level >= levels) {
        Log::Info("The stored quality level " + std::to_string(level) + " is not one of the project's 0 to " +
                  std::to_string(levels - 1) + "; using the nearest");
        level = std::clamp(level, 0, levels - 1);
    }
    qualityPreset->SetValue(level);
    // Puts the level in force and also writes it back, so a corrected index replaces the bad one
    // in the store.
    ChangeQualityLevel(level);
}

// Both players outlive the menu, so each new menu hands them its own sliders. A menu without one
// of them (a stripped-down test scene) leaves that slider unbound.
void MainMenuController::BindVolumeSliders() {
    // Music and sound effects are handled separately, so a missing music player does not keep the
    // effects slider from being bound.
    SceneObject* music = scene().FindWithTag(MusicControllerTag());
    MusicController* musicPlayer = music != nullptr ? music->GetComponent<MusicController>() : nullptr;
    if (musicPlayer != nullptr) {
        musicPlayer->UpdateSliderReference();
    } else {
        Log::Info("The menu has no music player; its volume slider stays unbound");
    }
    SceneObject* effects = scene().FindWithTag(SFXControllerTag());
    SFXController* player = effects != nullptr ? effects->GetComponent<SFXController>() : nullptr;
    if (player == nullptr) {
        Log::Info("The menu has no sound-effect player; its volume slider stays unbound");
        return;
    }
    player->UpdateSliderReference();
}

void MainMenuController::ShowFrameRateSwitch() {
    const bool on = IsFrameRateCounterShown(scene().preferences());
    // The switch consists of two objects, and exactly one of them is visible at a time.
    SetActive(FPSSwitchOn, on);
    SetActive(FPSSwitchOff, !on);
}

// --- Panels --------------------------------------------------------------------------------------

void MainMenuController::ShowOnly(const SceneObject* panel) {
    // Panels are compared by address, so the one passed in must be one of these four; any other
    // pointer would hide them all. The quit question is not in the list and keeps its state.
    for (SceneObject* each : {dinosaurSelectionPanel, mainPanel, leaderboardPanel, settingsPanel}) {
        SetActive(each, each == panel);
    }
}

void MainMenuController::OpenMainPanel() {
    ShowOnly(mainPanel);
}

void MainMenuController::OpenDinosaurSelection() {
    ShowOnly(dinosaurSelectionPanel);
}

void MainMenuController::OpenLeaderboardPanel() {
    ShowOnly(leaderboardPanel);
}

void MainMenuController::OpenSettingsPanel() {
    ShowOnly(settingsPanel);
    // The option buttons are coloured each time the panel opens, so they match the stored choices.
    ReadAttackSideConfig();
    ReadCameraRotationConfig();
}

void MainMenuController::Back() {
    // The quit question is tested first because it can be open while the main panel is still
    // active. From the settings, the first Back returns to the main panel, the second asks about
    // quitting and the third withdraws the question.
    if (quitConfirmPanel->activeSelf()) {
        CancelQuit();
    } else if (!mainPanel->activeSelf()) {
        OpenMainPanel();
    } else {
        AskToQuit();
    }
}

void MainMenuController::AskToQuit() {
    // The main panel stays active underneath, so CancelQuit has nothing to restore.
    SetActive(quitConfirmPanel, true);
}

void MainMenuController::CancelQuit() {
    SetActive(quitConfirmPanel, false);
}

void MainMenuController::PlayGame() {
    scene().LoadScene("Game");
}

void MainMenuController::QuitGame() {
    Application::Of(scene())->Quit();
}

// --- External pages ------------------------------------------------------------------------------

bool MainMenuController::OpenExternalPage(const char* page) {
    Application& application = *Application::Of(scene());
    const std::string& address = application.PageAddress(page);
    // An empty address means the project's page list has no entry under this name. It is logged as
    // an error, because the names above must match that list.
    if (address.empty()) {
        Log::Error(std::string("The project names no address for the page \"") + page + "\"");
        return false;
    }
    // The result tells the caller whether the page was really opened; the feedback handlers depend
    // on it.
    return application.OpenURL(address);
}

// Only a form that was really opened counts: a refused address unlocks nothing.
void MainMenuController::OpenFeedbackURLEN() {
    if (OpenExternalPage(kFeedbackFormEN)) {
        // Both language versions set the same key, so opening either form is enough.
        WriteStored(scene().preferences(), keys::OpenedFeedbackForm, 1);
    }
}

void MainMenuController::OpenFeedbackURLPT() {
    if (OpenExternalPage(kFeedbackFormPT)) {
        WriteStored(scene().preferences(), keys::OpenedFeedbackForm, 1);
    }
}

void MainMenuController::OpenBuyMeACoffee() {
    // The result is not needed, because nothing is recorded for this page.
    OpenExternalPage(kDonationPage);
}

// --- Settings ------------------------------------------------------------------------------------

void MainMenuController::SetAttackLeft() {
    // The side is stored as 0 for left and 1 for right.
    WriteStored(scene().preferences(), keys::AttackUISide, 0);
    Highlight(attackSideLeftButton, attackSideRightButton);
}

void MainMenuController::SetAttackRight() {
    WriteStored(scene().preferences(), keys::AttackUISide, 1);
    Highlight(attackSideRightButton, attackSideLeftButton);
}

void MainMenuController::SetCameraRotationFixed() {
    // Here 1 stands for the fixed camera and 0 for the dynamic one.
    WriteStored(scene().preferences(), keys::newMovementSystem, 1);
    Highlight(cameraRotationFixedButton, cameraRotationDynamicButton);
}

void MainMenuController::SetCameraRotationDynamic() {
    WriteStored(scene().preferences(), keys::newMovementSystem, 0);
    Highlight(cameraRotationDynamicButton, cameraRotationFixedButton);
}

void MainMenuController::ReadAttackSideConfig() {
    // The choice goes through the same setter a click uses, which colours both buttons and also
    // writes the value back. After the settings have been opened once, the key therefore holds an
    // explicit 0 or 1.
    if (IsAttackButtonOnRight(scene().preferences())) {
        SetAttackRight();
    } else {
        SetAttackLeft();
    }
}

void MainMenuController::ReadCameraRotationConfig() {
    // Works like the attack side: the setter marks the button and stores the mode that was read.
    if (IsFixedCameraMode(scene().preferences())) {
        SetCameraRotationFixed();
    } else {
        SetCameraRotationDynamic();
    }
}

void MainMenuController::ChangeQualityLevel(std::int32_t value) {
    QualitySettings& quality = Application::Of(scene())->quality();
    // The level is set first and read back afterwards. Storing the argument itself could leave an
    // index in the store that the project does not have.
    quality.SetQualityLevel(value);
    // The level in force: a value outside the project's levels is stored as the level it became.
    WriteStored(scene().preferences(), keys::QualityLevelPreset, quality.GetQualityLevel());
}

void MainMenuController::SetShowFPS(bool value) {
    // The key holds an integer, so the switch is stored as 1 or 0.
    WriteStored(scene().preferences(), keys::ShowFPS, value ? 1 : 0);
}

// --- Player name ---------------------------------------------------------------------------------

void MainMenuController::EnableEditUserName() {
    userNameInput->SetInteractable(true);
    // The select event is fired by hand with the current text, so its listeners react to the edit
    // button as they would to the field being selected.
    userNameInput->onSelect.Fire(userNameInput->text());
    // The edit and confirm buttons swap places here, and ConfirmUserNameEdit swaps them back.
    SetActive(userNameEditButton, false);
    SetActive(userNameConfirmButton, true);
}

void MainMenuController::ConfirmUserNameEdit() {
    Preferences& preferences = scene().preferences();
    // An emptied field gets the stored name back, so confirming it changes nothing: with "Rex"
    // stored, the field shows "Rex" again and the same name is written.
    if (userNameInput->text().empty()) {
        userNameInput->SetText(ReadStored(preferences, keys::PlayerUsername));
    }
    // Line breaks, and every other control character, never reach the store; the field keeps
    // showing what was typed.
    // A text of nothing but such characters keeps the stored name, as an empty field does.
    const std::string name = CleanPlayerName(userNameInput->text(), userNameInput->characterLimit());
    if (!name.empty()) {
        WriteStored(preferences, keys::PlayerUsername, name);
    }
    // The field is locked again and the buttons are swapped back whether or not a name was stored,
    // so confirming always ends the edit.
    userNameInput->SetInteractable(false);
    SetActive(userNameEditButton, true);
    SetActive(userNameConfirmButton, false);
}

} // namespace dino
