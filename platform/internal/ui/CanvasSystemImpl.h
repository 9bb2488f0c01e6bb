#pragma once
// The canvas system: lays out every canvas of the scene each frame, paints its widgets and the
// world-space bars and labels into one interface draw list, and routes pointers and keys to the
// widgets. Interaction state refers to objects by generation-checked handles, so an object
// removed between two events is simply forgotten.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/Canvas.h"
#include "platform/Scene.h"
#include "platform/Text.h"
#include "platform/internal/ui/CanvasLayout.h"
#include "platform/internal/ui/TextCache.h"
#include "platform/internal/ui/UiPainter.h"

namespace dino::ui {

class CanvasSystemImpl final : public CanvasSystem {
public:
    CanvasSystemImpl(Scene& scene, CanvasSettings settings);

    void Build(std::int32_t framebufferWidth, std::int32_t framebufferHeight, float realSeconds,
               UiDrawList& out) override;
    bool Handle(const InputEvent& event) override;
    bool IsOverUi(Vector2 framebufferPosition) const override;
    bool wantsTextInput() const override;
    bool hasOpenPopup() const override;
    void SetUiScale(float scale) override { settings_.uiScale = ClampedUiScale(scale); }
    void SetWorldLabelDistance(float metres) override;
    void SetClipboard(std::function<std::string()> read, std::function<void(const std::string&)> write) override;
    void SetJoystickOrigin(std::function<std::optional<Vector2>()> origin, std::function<float()> radius) override;
    void SceneSwitching(Scene& scene) override;

    /// The last lay-out (tests read it): every laid-out object of every canvas, in draw order.
    const std::vector<LaidOutNode>& nodes() const { return nodes_; }
    /// Lays out for a framebuffer of this size without drawing.
    void LayOut(std::int32_t framebufferWidth, std::int32_t framebufferHeight);
    const CanvasSettings& settings() const { return settings_; }

private:
    struct PointerHold {
        ObjectHandle target;     // the widget pressed; empty for a blocking panel
        bool ui = true;          // false: the press went to the game (the joystick, a tap)
        bool onOpenList = false; // pressed inside the open dropdown's list
        Vector2 start;           // where it went down
        std::int32_t startFirstVisible = 0;
        bool scrolled = false; // a drag that scrolled the list chooses nothing
    };
    struct OpenList {
        ObjectHandle dropdown;
        std::int32_t firstVisible = 0;
        std::int32_t highlighted = 0;
        ScreenRect rect; // framebuffer pixels, set when drawn
        float rowHeight = 0.0f;
        std::int32_t rows = 0;
    };

    // Lay-out and hit testing.
    void LayOutIfStale();
    std::int32_t NodeAt(Vector2 position, bool pressable) const;
    const LaidOutNode* NodeOf(ObjectHandle handle) const;
    bool OverOpenList(Vector2 position) const;

    // Painting (CanvasSystemImpl_paint.cpp).
    void PaintNode(const LaidOutNode& node, UiPainter& painter);
    void PaintPanel(const LaidOutNode& node, const Color& tint, float pressScale, UiPainter& painter);
    void PaintImage(const LaidOutNode& node, const Color& tint, float pressScale, UiPainter& painter);
    void PaintSlider(const LaidOutNode& node, UiPainter& painter);
    void PaintToggle(const LaidOutNode& node, UiPainter& painter);
    void PaintDropdown(const LaidOutNode& node, UiPainter& painter);
    void PaintField(const LaidOutNode& node, UiPainter& painter);
    void PaintLabel(const LaidOutNode& node, UiPainter& painter);
    void PaintJoystick(const LaidOutNode& node, UiPainter& painter);
    void PaintOpenList(UiPainter& painter);
    void PaintToast(UiPainter& painter);
    void PaintText(const void* owner, std::string_view text, const ScreenRect& box, const TextStyle& style, bool bold,
                   bool shadow, const Color& colour, UiPainter& painter);
    Color ButtonTint(const LaidOutNode& node, float& pressScale) const;

    // World-space bars and labels (CanvasSystemImpl_world.cpp).
    void PaintWorldWidgets(UiPainter& painter);

    // Input (CanvasSystemImpl_input.cpp).
    bool PointerDown(const InputEvent& event);
    bool PointerMove(const InputEvent& event);
    bool PointerUp(const InputEvent& event, bool cancelled);
    bool KeyDown(const InputEvent& event);
    bool FieldKey(TextInputField& field, const InputEvent& event);
    bool ListKey(Dropdown& dropdown, const InputEvent& event);
    bool FocusKey(const InputEvent& event);
    void Activate(const LaidOutNode& node, Vector2 position);
    void SlideTo(Slider& slider, const ScreenRect& rect, Vector2 position);
    void OpenDropdown(Dropdown& dropdown);
    void CloseDropdown();
    void ChooseFromList(std::int32_t index);
    void ScrollListTo(std::int32_t highlighted);
    void EndFieldEdit();
    TextInputField* FocusedField() const;
    Dropdown* OpenDropdownWidget() const;
    std::vector<std::int32_t> FocusableButtons() const;
    std::int32_t CaretIndexAt(const LaidOutNode& node, Vector2 position);
    bool IsUnder(std::size_t index, std::size_t ancestor) const;

    Scene& scene_;
    CanvasSettings settings_;
    std::unique_ptr<Font> font_;
    std::unique_ptr<Font> boldFont_;
    TextCache texts_;
    std::function<std::string()> readClipboard_;
    std::function<void(const std::string&)> writeClipboard_;
    std::function<std::optional<Vector2>()> joystickOrigin_;
    std::function<float()> joystickRadius_;

    std::vector<LaidOutNode> nodes_;
    std::vector<Canvas*> canvasOrder_;
    std::unordered_set<const SceneObject*> reportedRects_;
    std::unordered_set<const void*> reportedTexts_;
    std::int32_t framebufferWidth_ = 1280;
    std::int32_t framebufferHeight_ = 720;
    float clock_ = 0.0f; // real seconds, for the caret blink and press feedback
    float caretShownAt_ = 0.0f;

    struct Pulse {
        std::string text;
        float startedAt = -1e9f;
        bool used = false;
    };
    /// How far through its pulse a label is (1 when none runs).
    float PulseOf(const TextLabel& label);
    std::unordered_map<const TextLabel*, Pulse> pulses_;

    std::map<std::int64_t, PointerHold> holds_;
    ObjectHandle hovered_;
    ObjectHandle focusedButton_;
    std::optional<OpenList> openList_;
    ObjectHandle editedField_;
};

} // namespace dino::ui
