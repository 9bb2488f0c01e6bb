/*
 * Records key presses as bits that stay set until the next AnimationStep clears them all, so a
 * press has to arrive after one clearing and be queried before the next; keys outside the table
 * are dropped when pressed and read as not pressed.
 */
#include "platform/Keyboard.h"

#include "platform/Scene.h"

namespace dino {
namespace {

bool IsKey(Key key) {
    const auto index = static_cast<std::int32_t>(key);
    return index >= 0 && index < kKeyCount;
}

} // namespace

Keyboard* Keyboard::Of(const Scene& scene) {
    return scene.GetService<Keyboard>();
}

bool Keyboard::WasPressedThisFrame(Key key) const {
    return IsKey(key) && pressed_.test(static_cast<std::size_t>(key));
}

void Keyboard::Press(Key key) {
    if (IsKey(key)) {
        pressed_.set(static_cast<std::size_t>(key));
    }
}

void Keyboard::AnimationStep(Scene& /*scene*/, float /*deltaTime*/) {
    pressed_.reset();
}

Keyboard& InstallKeyboard(Scene& scene) {
    if (Keyboard* existing = Keyboard::Of(scene)) {
        return *existing;
    }
    return scene.AddService(std::make_unique<Keyboard>());
}

} // namespace dino
