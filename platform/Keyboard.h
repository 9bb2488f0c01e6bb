#pragma once
// Keyboard key-down events: which keys went down in this frame. A backend (or a bot, or a test)
// reports presses before the frame runs; game code asks during the frame; the keyboard forgets
// them in its animation step at the end of the frame. Covers the letters, the digits, the arrows,
// space and escape. Frame-thread only.

#include <bitset>
#include <cstdint>

#include "platform/SceneService.h"

namespace dino {

class Scene;

enum class Key : std::int32_t {
    A = 0,
    B = 1,
    C = 2,
    D = 3,
    E = 4,
    F = 5,
    G = 6,
    H = 7,
    I = 8,
    J = 9,
    K = 10,
    L = 11,
    M = 12,
    N = 13,
    O = 14,
    P = 15,
    Q = 16,
    R = 17,
    S = 18,
    T = 19,
    U = 20,
    V = 21,
    W = 22,
    X = 23,
    Y = 24,
    Z = 25,
    Digit0 = 26,
    Digit1 = 27,
    Digit2 = 28,
    Digit3 = 29,
    Digit4 = 30,
    Digit5 = 31,
    Digit6 = 32,
    Digit7 = 33,
    Digit8 = 34,
    Digit9 = 35,
    Space = 36,
    Escape = 37,
    LeftArrow = 38,
    RightArrow = 39,
    UpArrow = 40,
    DownArrow = 41,
};
inline constexpr int kKeyCount = 42;

class Keyboard : public SceneService {
public:
    /// The scene's keyboard, or null when none is installed.
    static Keyboard* Of(const Scene& scene);

    /// Whether `key` went down since the last frame ended. Keys outside the enumeration never did.
    bool WasPressedThisFrame(Key key) const;

    /// Reports that `key` went down; it counts for the frame that runs next (or is running).
    /// Keys outside the enumeration are ignored.
    void Press(Key key);

    /// Forgets this frame's presses.
    void AnimationStep(Scene& scene, float deltaTime) override;

private:
    std::bitset<kKeyCount> pressed_;
};

/// Installs the keyboard into `scene` (or returns the one already there).
Keyboard& InstallKeyboard(Scene& scene);

} // namespace dino
