#pragma once
// The controller of the menu scene: switches its four panels, shows and edits the player's name,
// applies and stores the settings the next run reads, opens the feedback and donation pages,
// starts a run and quits. The dinosaur selection reaches it through `Instance`.

#include <cstdint>
#include <string>

#include "platform/Behaviour.h"
#include "platform/ComponentType.h"

namespace dino {

class Dropdown;
class SceneObject;
class TextInputField;

class MainMenuController : public Behaviour {
public:
    static void Describe(ComponentTypeBuilder<MainMenuController>& type);

    /// The newest menu scene's controller, set when it is created.
    static MainMenuController* Instance;

    SceneObject* dinosaurSelectionPanel = nullptr;
    SceneObject* mainPanel = nullptr;
    SceneObject* leaderboardPanel = nullptr;
    SceneObject* settingsPanel = nullptr;
    SceneObject* attackSideLeftButton = nullptr;
    SceneObject* attackSideRightButton = nullptr;
    SceneObject* cameraRotationFixedButton = nullptr;
    SceneObject* cameraRotationDynamicButton = nullptr;
    Dropdown* qualityPreset = nullptr;
    TextInputField* userNameInput = nullptr;
    SceneObject* userNameEditButton = nullptr;
    SceneObject* userNameConfirmButton = nullptr;
    SceneObject* FPSSwitchOn = nullptr;
    SceneObject* FPSSwitchOff = nullptr;
    /// The "are you sure" panel that Back opens over the main panel before the game ends.
    SceneObject* quitConfirmPanel = nullptr;

    // Widget handlers.
    void OpenMainPanel();
    void OpenDinosaurSelection();
    void OpenLeaderboardPanel();
    void OpenSettingsPanel();
    void PlayGame();
    void QuitGame();
    void OpenFeedbackURLEN();
    void OpenFeedbackURLPT();
    void OpenBuyMeACoffee();
    void SetAttackLeft();
    void SetAttackRight();
    void SetCameraRotationFixed();
    void SetCameraRotationDynamic();
    void ChangeQualityLevel(std::int32_t value);
    void SetShowFPS(bool value);
    void EnableEditUserName();
    void ConfirmUserNameEdit();
    /// Escape or a phone's back button: closes the quit question, else the open panel, else asks
    /// whether to quit.
    void Back();
    void AskToQuit();
    void CancelQuit();

protected:
    void OnCreate() override;
    void OnSetUp() override;
    void OnRemoved() override;

private:
    void ShowPlayerName();
    void ApplyStoredQuality();
    void BindVolumeSliders();
    void ShowFrameRateSwitch();
    void ShowOnly(const SceneObject* panel);
    void ReadAttackSideConfig();
    void ReadCameraRotationConfig();
    /// Whether the named page was opened.
    bool OpenExternalPage(const char* page);
};

} // namespace dino
