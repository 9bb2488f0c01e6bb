#pragma once
// The settings players expect of a desktop game beyond the menu's own: fullscreen, vertical
// sync, the interface size and whether the game pauses behind other windows. Each is stored
// under a window-layer key at once and handed to the application, whose window follows it.

#include "platform/Application.h"
#include "platform/Behaviour.h"
#include "platform/ComponentType.h"

namespace dino {

class Preferences;
class Slider;
class TextLabel;
class Toggle;

/// The display settings as stored (absent keys give DisplaySettings' defaults; a stored
/// interface size outside 0.75..1.5 is brought into it).
DisplaySettings ReadStoredDisplay(const Preferences& preferences);

class DisplayOptionsPanel : public Behaviour {
public:
    static void Describe(ComponentTypeBuilder<DisplayOptionsPanel>& type);

    Toggle* fullscreenToggle = nullptr;
    Toggle* verticalSyncToggle = nullptr;
    Toggle* pauseWhenUnfocusedToggle = nullptr;
    Slider* uiScaleSlider = nullptr;
    TextLabel* uiScaleValueLabel = nullptr;

    // Widget handlers.
    void SetFullscreen(bool on);
    void SetVerticalSync(bool on);
    void SetPauseWhenUnfocused(bool on);
    void SetUiScale(float scale);

protected:
    void OnSetUp() override;

private:
    void Apply(const DisplaySettings& display);
    void ShowUiScale(float scale);
};

} // namespace dino
