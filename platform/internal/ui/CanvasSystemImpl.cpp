/*
 * Runs the frame cycle of the interface and answers what lies where. Build advances the clock,
 * rebuilds nodes_ through LayOut, and paints that list between the world widgets below and the
 * open list and toast above. Hit tests read the same list backwards, so the widget drawn last is
 * found first. Each LayOut refills nodes_, which ends the life of earlier node pointers and
 * indices; whatever must outlast it is kept as an object handle and resolved again on use.
 */
#include "platform/internal/ui/CanvasSystemImpl.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Toast.h"
#include "platform/internal/widgets/WidgetRegistry.h"

namespace dino::ui {
namespace {

// "Fonts/Sans.ttf" becomes "Fonts/Sans-Bold.ttf"; the folder and extension are kept.
std::filesystem::path BoldSibling(const std::filesystem::path& regular) {
    if (regular.empty()) {
        return {};
    }
    std::filesystem::path bold = regular;
    bold.replace_filename(regular.stem().string() + "-Bold" + regular.extension().string());
    return bold;
}

std::unique_ptr<Font> OpenFont(const std::filesystem::path& file, bool quiet) {
    std::string error;
    std::unique_ptr<Font> font = Font::Open(file, error);
    if (!error.empty() && !quiet) {
        Log::Error("Interface font: " + error);
    }
    return font;
}

} // namespace

CanvasSystemImpl::CanvasSystemImpl(Scene& scene, CanvasSettings settings)
    : scene_(scene), settings_(std::move(settings)) {
    // The caller's settings pass through the same limits as later changes made by the setters.
    settings_.uiScale = ClampedUiScale(settings_.uiScale);
    SetWorldLabelDistance(settings_.worldLabelDistance);
    font_ = OpenFont(settings_.fontFile, false);
    const std::filesystem::path bold =
        settings_.boldFontFile.empty() ? BoldSibling(settings_.fontFile) : settings_.boldFontFile;
    // With an error code, exists() answers false on a file system error instead of throwing out of
    // the constructor.
    std::error_code missing;
    if (!bold.empty() && std::filesystem::exists(bold, missing)) {
        boldFont_ = OpenFont(bold, false);
        if (!boldFont_->usable()) {
            boldFont_.reset(); // bold text falls back to the regular face drawn twice
        }
    }
}

void CanvasSystemImpl::SetWorldLabelDistance(float metres) {
    // Negative distances become 0; NaN and infinity fall back to 60.
    settings_.worldLabelDistance = std::isfinite(metres) ? std::max(metres, 0.0f) : 60.0f;
}

void CanvasSystemImpl::SetClipboard(std::function<std::string()> read, std::function<void(const std::string&)> write) {
    readClipboard_ = std::move(read);
    writeClipboard_ = std::move(write);
}

void CanvasSystemImpl::SetJoystickOrigin(std::function<std::optional<Vector2>()> origin,
                                         std::function<float()> radius) {
    joystickOrigin_ = std::move(origin);
    joystickRadius_ = std::move(radius);
}

void CanvasSystemImpl::SceneSwitching(Scene&) {
    // The old scene's widgets are gone; nothing held or focused survives them.
    holds_.clear();
    hovered_ = {};
    focusedButton_ = {};
    openList_.reset();
    editedField_ = {};
    // Pulses and reported rectangles are keyed by raw address. A new object may reuse an old one's
    // address and would otherwise inherit its pulse or have its first error swallowed.
    pulses_.clear();
    nodes_.clear();
    reportedRects_.clear();
}

void CanvasSystemImpl::LayOut(std::int32_t framebufferWidth, std::int32_t framebufferHeight) {
    // The size is kept because LayOutIfStale repeats the lay-out with it between frames.
    framebufferWidth_ = std::max(framebufferWidth, 1);
    framebufferHeight_ = std::max(framebufferHeight, 1);
    // LayOutCanvas only appends, so the list has to be emptied here.
    nodes_.clear();
    canvasOrder_.clear();
    if (const WidgetRegistry* registry = WidgetRegistry::Of(scene_)) {
        for (Canvas* canvas : registry->canvases()) {
            if (canvas->isActiveAndEnabled()) {
                canvasOrder_.push_back(canvas);
            }
        }
    }
    // The registry keeps no order; creation order (the object's id) breaks sort-order ties.
    std::sort(canvasOrder_.begin(), canvasOrder_.end(), [](const Canvas* a, const Canvas* b) {
        if (a->sortOrder != b->sortOrder) {
            // Lower orders are laid out and painted first, which puts higher ones on top for both
            // drawing and hit testing.
            return a->sortOrder < b->sortOrder;
        }
        return a->serial() < b->serial();
    });
    const Vector2 framebuffer{static_cast<float>(framebufferWidth_), static_cast<float>(framebufferHeight_)};
    for (const Canvas* canvas : canvasOrder_) {
        LayOutCanvas(*canvas, FrameFor(*canvas, framebuffer, settings_), nodes_, reportedRects_);
    }
}

// Lays out on every call, without testing for changes, so that input meets the widgets as they are
// now. Do not hold a node pointer or index across it.
void CanvasSystemImpl::LayOutIfStale() {
    LayOut(framebufferWidth_, framebufferHeight_);
}

void CanvasSystemImpl::Build(std::int32_t framebufferWidth, std::int32_t framebufferHeight, float realSeconds,
                             UiDrawList& out) {
    out.Clear();
    out.framebufferWidth = framebufferWidth;
    out.framebufferHeight = framebufferHeight;
    // A zero, negative or non-finite step leaves the clock and the toasts where they were, but the
    // frame is still painted.
    if (std::isfinite(realSeconds) && realSeconds > 0.0f) {
        clock_ += realSeconds;
        if (Toasts* toasts = Toasts::Of(scene_)) {
            toasts->Advance(realSeconds);
        }
    }
    LayOut(framebufferWidth, framebufferHeight);
    UiPainter painter(out);
    PaintWorldWidgets(painter);
    for (const LaidOutNode& node : nodes_) {
        PaintNode(node, painter);
    }
    PaintOpenList(painter);
    PaintToast(painter);
    texts_.EndFrame();
    // Drops each pulse whose used flag was not set since the previous Build, then lowers the flag
    // on the rest for the next round. Taking the iterator from erase keeps the loop valid.
    for (auto it = pulses_.begin(); it != pulses_.end();) {
        it = it->second.used ? std::next(it) : pulses_.erase(it);
    }
    for (auto& [label, pulse] : pulses_) {
        pulse.used = false;
    }
}

// Returns the topmost hit, or -1. With `pressable` set, nodes that take no presses are passed
// over, so a label on top of a button does not shield it. The active check catches objects hidden
// after the lay-out was made.
std::int32_t CanvasSystemImpl::NodeAt(Vector2 position, bool pressable) const {
    for (auto i = static_cast<std::int32_t>(nodes_.size()) - 1; i >= 0; --i) {
        const LaidOutNode& node = nodes_[static_cast<std::size_t>(i)];
        if (node.rect.Contains(position) && (!pressable || node.TakesPresses()) && node.object->activeInHierarchy()) {
            return i;
        }
    }
    return -1;
}

const LaidOutNode* CanvasSystemImpl::NodeOf(ObjectHandle handle) const {
    const SceneObject* object = scene_.Resolve(handle);
    if (object == nullptr) {
        return nullptr;
    }
    for (const LaidOutNode& node : nodes_) {
        if (node.object == object) {
            return &node;
        }
    }
    return nullptr;
}

bool CanvasSystemImpl::OverOpenList(Vector2 position) const {
    // A list that was just opened still has zero rows and an empty rectangle, so it covers nothing
    // until drawing has filled them in.
    return openList_ && openList_->rows > 0 && openList_->rect.Contains(position);
}

bool CanvasSystemImpl::IsOverUi(Vector2 framebufferPosition) const {
    if (!std::isfinite(framebufferPosition.x) || !std::isfinite(framebufferPosition.y)) {
        return false;
    }
    // Being const, this reads the most recent lay-out and does not refresh it.
    return OverOpenList(framebufferPosition) || NodeAt(framebufferPosition, true) >= 0;
}

bool CanvasSystemImpl::wantsTextInput() const {
    return FocusedField() != nullptr;
}

bool CanvasSystemImpl::hasOpenPopup() const {
    return OpenDropdownWidget() != nullptr;
}

TextInputField* CanvasSystemImpl::FocusedField() const {
    SceneObject* object = scene_.Resolve(editedField_);
    TextInputField* field = object != nullptr ? object->GetComponent<TextInputField>() : nullptr;
    // Both the handle and the field's own focus flag must agree; a field that lost focus by itself
    // counts as not edited even while editedField_ still names it.
    return field != nullptr && field->isFocused() ? field : nullptr;
}

Dropdown* CanvasSystemImpl::OpenDropdownWidget() const {
    if (!openList_) {
        return nullptr;
    }
    SceneObject* object = scene_.Resolve(openList_->dropdown);
    Dropdown* dropdown = object != nullptr ? object->GetComponent<Dropdown>() : nullptr;
    // A list whose dropdown was removed or disabled counts as closed, although openList_ may still
    // be set. A non-null result therefore guarantees openList_, the reverse does not hold.
    return dropdown != nullptr && dropdown->isActiveAndEnabled() ? dropdown : nullptr;
}

} // namespace dino::ui

namespace dino {

CanvasSystem* CanvasSystem::Of(const Scene& scene) {
    return scene.GetService<ui::CanvasSystemImpl>();
}

CanvasSystem& InstallCanvas(Scene& scene, CanvasSettings settings) {
    // A second call hands back the first system and ignores the new settings.
    if (CanvasSystem* existing = CanvasSystem::Of(scene)) {
        return *existing;
    }
    // LayOut finds its canvases through this registry and lays out nothing without one.
    InstallWidgetRegistry(scene);
    return scene.AddService(std::make_unique<ui::CanvasSystemImpl>(scene, std::move(settings)));
}

} // namespace dino
