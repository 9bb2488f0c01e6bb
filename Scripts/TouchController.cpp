/*
 * Listens for finger taps while the component is enabled and logs the finger and position of those
 * that miss the interface. The id in subscription_ links the two ends: zero stands for not
 * subscribed, which OnEnabled checks and OnDisabled restores.
 */
#include "Scripts/TouchController.h"

#include <fmt/format.h>

#include "platform/Log.h"
#include "platform/Scene.h"

namespace dino {

void TouchController::Describe(ComponentTypeBuilder<TouchController>& type) {
    type.Name("TouchController");
}

void TouchController::OnEnabled() {
    FingerTaps* taps = FingerTaps::Of(scene());
    // One id is all that is kept, so subscribing again while it is set would lose the first
    // listener's id.
    if (taps == nullptr || subscription_ != 0) {
        return;
    }
    subscription_ = taps->Subscribe([this](const FingerTap& tap) { TapHandler(tap); });
}

void TouchController::OnDisabled() {
    if (FingerTaps* taps = FingerTaps::Of(scene())) {
        taps->Unsubscribe(subscription_);
    }
    subscription_ = 0;
}

void TouchController::TapHandler(const FingerTap& tap) {
    if (tap.overUi) {
        return;
    }
    Log::Info(fmt::format("You just tapped the screen with finger {0} at ({1:.2f}, {2:.2f})", tap.index,
                          tap.screenPosition.x, tap.screenPosition.y));
}

} // namespace dino
