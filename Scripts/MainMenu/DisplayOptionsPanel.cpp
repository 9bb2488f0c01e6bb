/*
 * Connects the display widgets with the stored preferences and the application's live settings. At
 * set-up the panel takes its values from the application, or from ReadStoredDisplay if the
 * application has been given none yet, and shows them in the widgets. After that each handler
 * copies the current settings, changes one value, stores that value and passes the whole copy on
 * through Apply.
 */
#include "Scripts/MainMenu/DisplayOptionsPanel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/Preferences.h"
#include "platform/Scene.h"
#include "platform/Widgets.h"

namespace dino {

DisplaySettings ReadStoredDisplay(const Preferences& preferences) {
    // Each default is passed as the fallback for its key, so an absent key changes nothing.
    // Switches are stored as integers, and any value other than 0 reads as on.
    DisplaySettings display;
    display.fullscreen = preferences.GetInt(displaykeys::Fullscreen, display.fullscreen ? 1 : 0) != 0;
    display.verticalSync = preferences.GetInt(displaykeys::VerticalSync, display.verticalSync ? 1 : 0) != 0;
    display.pauseWhenUnfocused =
        preferences.GetInt(displaykeys::PauseWhenUnfocused, display.pauseWhenUnfocused ? 1 : 0) != 0;
    const float scale = preferences.GetFloat(displaykeys::UiScale, display.uiScale);
    // std::clamp would let NaN through, since every comparison with it is false, so a scale that
    // is not finite becomes 1.0 instead. A stored 2.0 is brought down to 1.5.
    display.uiScale = std::isfinite(scale) ? std::clamp(scale, kMinUiScale, kMaxUiScale) : 1.0f;
    return display;
}

void DisplayOptionsPanel::Describe(ComponentTypeBuilder<DisplayOptionsPanel>& type) {
    type.Name("DisplayOptionsPanel")
        .Field("fullscreenToggle", &DisplayOptionsPanel::fullscreenToggle)
        .Required()
        .Field("verticalSyncToggle", &DisplayOptionsPanel::verticalSyncToggle)
        .Required()
        .Field("pauseWhenUnfocusedToggle", &DisplayOptionsPanel::pauseWhenUnfocusedToggle)
        .Required()
        .Field("uiScaleSlider", &DisplayOptionsPanel::uiScaleSlider)
        .Required()
        .Field("uiScaleValueLabel", &DisplayOptionsPanel::uiScaleValueLabel)
        .Required()
        .Handler("SetFullscreen", &DisplayOptionsPanel::SetFullscreen)
        .Handler("SetVerticalSync", &DisplayOptionsPanel::SetVerticalSync)
        .Handler("SetPauseWhenUnfocused", &DisplayOptionsPanel::SetPauseWhenUnfocused)
        .Handler("SetUiScale", &DisplayOptionsPanel::SetUiScale);
}

// The window may have changed since the store was written (F11), so the application's current
// settings win over the stored ones where it has them.
void DisplayOptionsPanel::OnSetUp() {
    Application& application = *Application::Of(scene());
    const DisplaySettings display =
        application.displayVersion() > 0 ? application.display() : ReadStoredDisplay(scene().preferences());
    // The widgets are filled without notifying, because a notification would run the handlers
    // below and write the values straight back to the store.
    fullscreenToggle->SetIsOnWithoutNotify(display.fullscreen);
    verticalSyncToggle->SetIsOnWithoutNotify(display.verticalSync);
    pauseWhenUnfocusedToggle->SetIsOnWithoutNotify(display.pauseWhenUnfocused);
    uiScaleSlider->SetValueWithoutNotify(display.uiScale);
    ShowUiScale(display.uiScale);
    // At version 0 the values came from the store and the application does not have them yet.
    // Otherwise they came from the application, and there is nothing to hand over.
    if (application.displayVersion() == 0) {
        application.SetDisplay(display);
    }
}

void DisplayOptionsPanel::SetFullscreen(bool on) {
    // Starting from the application's settings keeps the other values as they are now, even if
    // they changed outside this panel.
    DisplaySettings display = Application::Of(scene())->display();
    display.fullscreen = on;
    scene().preferences().SetInt(displaykeys::Fullscreen, on ? 1 : 0);
    Apply(display);
}

void DisplayOptionsPanel::SetVerticalSync(bool on) {
    DisplaySettings display = Application::Of(scene())->display();
    display.verticalSync = on;
    scene().preferences().SetInt(displaykeys::VerticalSync, on ? 1 : 0);
    Apply(display);
}

void DisplayOptionsPanel::SetPauseWhenUnfocused(bool on) {
    DisplaySettings display = Application::Of(scene())->display();
    display.pauseWhenUnfocused = on;
    scene().preferences().SetInt(displaykeys::PauseWhenUnfocused, on ? 1 : 0);
    Apply(display);
}

void DisplayOptionsPanel::SetUiScale(float scale) {
    // A scale that is not a finite number is dropped before anything is stored or shown.
    if (!std::isfinite(scale)) {
        return;
    }
    DisplaySettings display = Application::Of(scene())->display();
    // The limited value is the one stored, shown and applied, so all three agree.
    display.uiScale = std::clamp(scale, kMinUiScale, kMaxUiScale);
    scene().preferences().SetFloat(displaykeys::UiScale, display.uiScale);
    ShowUiScale(display.uiScale);
    Apply(display);
}

void DisplayOptionsPanel::Apply(const DisplaySettings& display) {
    Application::Of(scene())->SetDisplay(display);
}

void DisplayOptionsPanel::ShowUiScale(float scale) {
    // Rounding to the nearest whole percent matters because a plain cast cuts off the fraction:
    // 0.999 shows as 100%, not 99%.
    uiScaleValueLabel->SetText(std::to_string(static_cast<int>(std::lround(scale * 100.0f))) + "%");
}

} // namespace dino
