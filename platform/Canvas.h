#pragma once
// The screen's interface: every widget of the scene laid out, drawn into an interface draw list,
// and made usable by pointer and keyboard. A `Canvas` component marks the root of a screen
// interface and says how it scales; the widgets under it sit where their RectPlacements put them.
// Widgets under an object with no canvas above it (an enemy's health bar and level label) are
// drawn in the world, above that object. The canvas system exists only when something draws
// (headless runs have none, so they stay as they are). Frame-thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/Component.h"
#include "platform/ComponentType.h"
#include "platform/Math.h"
#include "platform/SceneService.h"
#include "platform/UiDrawList.h"
#include "platform/Window.h"

namespace dino {

class Scene;

/// The root of a screen interface: the reference resolution its RectPlacements are authored at,
/// and whether it scales with the screen's width (0), height (1) or between (the usual "scale
/// with screen size, match width or height" rule, on the logarithm of the two ratios).
class Canvas : public Component {
public:
    static void Describe(ComponentTypeBuilder<Canvas>& type);

    Vector2 referenceResolution{1920.0f, 1080.0f};
    float matchWidthOrHeight = 0.5f;
    /// Canvases draw in ascending order (later on top).
    std::int32_t sortOrder = 0;

protected:
    // Tells the interface's widget registry, when one is installed.
    void OnAttached() override;
    void OnDetached() override;
};

struct CanvasSettings {
    /// The font every text is drawn in; a missing file draws boxes after one log line.
    std::filesystem::path fontFile;
    /// The phone's safe area, framebuffer pixels from each edge (zero on the desktop).
    float safeLeft = 0.0f, safeRight = 0.0f, safeTop = 0.0f, safeBottom = 0.0f;
    /// The player's interface scale, a multiple of the canvas scale (clamped to 0.75..1.5).
    float uiScale = 1.0f;
    /// How far from the camera world-space widgets are drawn, metres (by quality level).
    float worldLabelDistance = 60.0f;
    /// The bold face labels marked bold use (empty: the font file's "-Bold" sibling, if any).
    std::filesystem::path boldFontFile;
};

class CanvasSystem : public SceneService {
public:
    /// The scene's canvas system, or null when none is installed.
    static CanvasSystem* Of(const Scene& scene);
    ~CanvasSystem() override = default;

    /// Lays out every widget for a framebuffer of this size and builds what the interface shows
    /// now into `out` (cleared first). `realSeconds` advances the interface's own animations
    /// (caret blink, toasts, press feedback), not the game.
    virtual void Build(std::int32_t framebufferWidth, std::int32_t framebufferHeight, float realSeconds,
                       UiDrawList& out) = 0;
    /// Offers one input event to the interface first. True when the interface took it: the
    /// caller then keeps it from the joystick and the taps.
    virtual bool Handle(const InputEvent& event) = 0;
    /// Whether a press at this framebuffer position lands on an interactive widget or on a panel
    /// that blocks input (the touch input's over-the-interface flag).
    virtual bool IsOverUi(Vector2 framebufferPosition) const = 0;
    /// Whether a text field has the keyboard focus (the window then delivers text events).
    virtual bool wantsTextInput() const = 0;
    /// Whether the interface has a panel open that Escape would close.
    virtual bool hasOpenPopup() const = 0;

    virtual void SetUiScale(float scale) = 0;
    virtual void SetWorldLabelDistance(float metres) = 0;
    /// Where the floating joystick is drawn while a finger holds it: the press's origin and the
    /// joystick's radius, framebuffer pixels (the input router knows both). Without it, or while
    /// nothing is held, the joystick rests where its placement puts it.
    virtual void SetJoystickOrigin(std::function<std::optional<Vector2>()> origin, std::function<float()> radius) = 0;
    /// How the text field reads and writes the system clipboard (empty: paste does nothing).
    virtual void SetClipboard(std::function<std::string()> read, std::function<void(const std::string&)> write) = 0;
};

/// Installs the canvas system into `scene` (or returns the one already there). It survives scene
/// loads and finds the new scene's canvases and widgets as they appear.
CanvasSystem& InstallCanvas(Scene& scene, CanvasSettings settings);

} // namespace dino
