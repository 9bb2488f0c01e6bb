/*
 * Turns input events into widget calls and tells the caller, by the returned bool, whether the
 * interface kept the event. PointerDown files a PointerHold under the pointer's id; moves and the
 * release then follow that record, and PointerUp passes a completed press to Activate.
 * PointerDown, PointerUp and FocusKey redo the lay-out before they look up nodes. The open list's
 * rectangle, row height and row count come from drawing, so the list can be hit or dragged only
 * after it has been painted.
 */
#include "platform/internal/ui/CanvasSystemImpl.h"

#include <algorithm>
#include <cmath>

#include "platform/SceneObject.h"
#include "platform/internal/widgets/WidgetChecks.h"

// Pointer and keyboard routing. A press goes to the topmost widget under it (or the open list,
// which covers everything); a widget fires only when the press is released over it. A press the
// interface does not take (the game's joystick, a tap on the world) stays the game's until it is
// released, whatever it moves over. Keys go to the text field being edited, else to the open
// list, else move the keyboard focus among the buttons of the topmost open panel.

namespace dino::ui {
namespace {

bool Finite(Vector2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

bool Control(const InputEvent& event) {
    return event.control;
}

// A single-line field takes no line breaks or other control characters, typed or pasted.
std::string Printable(std::string_view text) {
    // Filtering byte by byte is sound for UTF-8, since the bytes of multi-byte characters are all
    // 0x80 or above and pass unchanged. A tab or line break turns into a space, so "a\tb" becomes
    // "a b" and a "\r\n" pair two spaces; other control bytes vanish.
    std::string kept;
    kept.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20u && byte != 0x7Fu) {
            kept.push_back(c);
        } else if (c == '\n' || c == '\t' || c == '\r') {
            kept.push_back(' ');
        }
    }
    return kept;
}

} // namespace

bool CanvasSystemImpl::Handle(const InputEvent& event) {
    using Kind = InputEvent::Kind;
    switch (event.kind) {
    case Kind::PointerDown:
        return PointerDown(event);
    case Kind::PointerMove:
        return PointerMove(event);
    case Kind::PointerUp:
        return PointerUp(event, false);
    case Kind::PointerCancel:
        return PointerUp(event, true);
    case Kind::KeyDown:
        return KeyDown(event);
    case Kind::KeyUp:
        // While a field is edited the release is kept along with the press, so the game does not
        // see half a keystroke.
        return FocusedField() != nullptr;
    case Kind::Text:
        if (TextInputField* field = FocusedField()) {
            field->Type(Printable(event.text));
            // Restarts the caret's blink, as each key press and click in a field does.
            caretShownAt_ = clock_;
            return true;
        }
        return false;
    case Kind::Resized:
        // Empty sizes are ignored and the last real one stays in force for lay-outs made before
        // the next Build. The event is still passed on.
        if (event.framebufferWidth > 0 && event.framebufferHeight > 0) {
            framebufferWidth_ = event.framebufferWidth;
            framebufferHeight_ = event.framebufferHeight;
        }
        return false;
    case Kind::FocusLost:
        // The release may never arrive once the window has lost focus. A hold left behind would
        // make PointerDown treat the next press as a repeat.
        holds_.clear();
        return false;
    default:
        return false;
    }
}

bool CanvasSystemImpl::PointerDown(const InputEvent& event) {
    if (!Finite(event.position)) {
        return false;
    }
    // A second press of a pointer already down changes nothing and gets the same answer as the
    // first.
    if (const auto held = holds_.find(event.pointer); held != holds_.end()) {
        return held->second.ui;
    }
    LayOutIfStale();
    const Vector2 at = event.position;
    if (OpenDropdownWidget() != nullptr) {
        if (OverOpenList(at)) {
            // The first visible row is saved with the press, so a drag is measured from there and
            // not from the previous move.
            holds_[event.pointer] = {openList_->dropdown, true, true, at, openList_->firstVisible, false};
            return true;
        }
        // A press outside the open list only closes it.
        CloseDropdown();
        // An empty target marked as the interface's swallows the press through to its release, and
        // no widget underneath fires.
        holds_[event.pointer] = {{}, true, false, at, 0, false};
        return true;
    }
    const std::int32_t index = NodeAt(at, true);
    if (index < 0) {
        EndFieldEdit();
        // Recording the game's press as well keeps its later moves and release away from the
        // widgets.
        holds_[event.pointer] = {{}, false, false, at, 0, false};
        return false;
    }
    LaidOutNode& node = nodes_[static_cast<std::size_t>(index)];
    holds_[event.pointer] = {node.object->handle(), true, false, at, 0, false};
    focusedButton_ = {};
    // Pressing a field skips this, so a click inside the text being edited moves the caret without
    // ending the edit.
    if (node.field == nullptr) {
        EndFieldEdit();
    }
    if (node.slider != nullptr && node.slider->interactable()) {
        SlideTo(*node.slider, node.rect, at); // a click on the track jumps there
    }
    if (node.field != nullptr && node.field->interactable()) {
        if (!node.field->isFocused()) {
            node.field->Select();
        }
        // FocusedField looks the field up by this handle; without it typed text would not reach
        // the field.
        editedField_ = node.object->handle();
        node.field->MoveCaretTo(CaretIndexAt(node, at), event.shift);
        caretShownAt_ = clock_;
    }
    return true;
}

bool CanvasSystemImpl::PointerMove(const InputEvent& event) {
    if (!Finite(event.position)) {
        return false;
    }
    const auto held = holds_.find(event.pointer);
    // Only pointer 0 drives the hover highlight, and it stays unchanged while that pointer's press
    // belongs to the game.
    if (event.pointer == 0 && (held == holds_.end() || held->second.ui)) {
        LayOutIfStale();
        const std::int32_t over = NodeAt(event.position, true);
        hovered_ = over >= 0 ? nodes_[static_cast<std::size_t>(over)].object->handle() : ObjectHandle{};
    }
    if (held == holds_.end() || !held->second.ui) {
        return false;
    }
    PointerHold& hold = held->second;
    // With rows 40 pixels high, dragging up by 90 gives 2.25, rounded to 2, so a list that began
    // at row 3 now begins at row 5.
    if (hold.onOpenList && openList_ && openList_->rowHeight > 0.0f) {
        // Dragging the list scrolls it: up shows the rows further down.
        const auto rows =
            static_cast<std::int32_t>(std::lround((event.position.y - hold.start.y) / openList_->rowHeight));
        if (rows != 0) {
            // Never lowered during the hold: dragging back to the start restores the rows, but the
            // release still chooses nothing.
            hold.scrolled = true;
        }
        openList_->firstVisible = hold.startFirstVisible + rows;
        return true;
    }
    const LaidOutNode* node = NodeOf(hold.target);
    // The pressed widget may have gone or been hidden meanwhile; the move still belongs to the
    // interface.
    if (node == nullptr) {
        return true;
    }
    if (node->slider != nullptr && node->slider->interactable()) {
        SlideTo(*node->slider, node->rect, event.position);
    } else if (node->field != nullptr && node->field->isFocused()) {
        // A drag moves the caret the way a Shift-click does.
        node->field->MoveCaretTo(CaretIndexAt(*node, event.position), true);
    }
    return true;
}

bool CanvasSystemImpl::PointerUp(const InputEvent& event, bool cancelled) {
    const auto held = holds_.find(event.pointer);
    if (held == holds_.end()) {
        return false;
    }
    // Copied because erasing destroys the record, and erased before any widget is called, so the
    // pointer is already free when click handlers run.
    const PointerHold hold = held->second;
    holds_.erase(held);
    // A cancelled release fires nothing but still reports who owned the press.
    if (!hold.ui || cancelled || !Finite(event.position)) {
        return hold.ui;
    }
    LayOutIfStale();
    if (hold.onOpenList) {
        if (!hold.scrolled && OverOpenList(event.position) && openList_->rowHeight > 0.0f) {
            // Rows count down from the top edge while y grows upward. For a list from y = 100 to
            // 300 with five rows of 40, a release at 210 is 90 below the top, hence row 2; with
            // firstVisible 3 that chooses option 5. The clamp covers the bottom edge, where 200 /
            // 40 would give row 5.
            const float fromTop = openList_->rect.min.y + openList_->rect.size.y - event.position.y;
            const auto row = static_cast<std::int32_t>(fromTop / openList_->rowHeight);
            ChooseFromList(openList_->firstVisible + std::clamp(row, 0, openList_->rows - 1));
        }
        return true;
    }
    const LaidOutNode* node = NodeOf(hold.target);
    // Lying inside the rectangle is not enough: the widget must also be the topmost one there, so
    // something that came to cover it during the press prevents the click.
    if (node != nullptr && node->rect.Contains(event.position) && NodeAt(event.position, true) >= 0 &&
        nodes_[static_cast<std::size_t>(NodeAt(event.position, true))].object == node->object) {
        Activate(*node, event.position);
    }
    return true;
}

// Runs on a completed press only. Sliders and fields are absent because they already reacted when
// the pointer went down.
void CanvasSystemImpl::Activate(const LaidOutNode& node, Vector2) {
    // Copies first: a click may hide, show or remove widgets, and the lay-out is redone after it.
    Button* button = node.button;
    Toggle* toggle = node.toggle;
    Dropdown* dropdown = node.dropdown;
    if (dropdown != nullptr && dropdown->interactable()) {
        if (OpenDropdownWidget() == dropdown) {
            CloseDropdown();
        } else {
            OpenDropdown(*dropdown);
        }
    }
    if (toggle != nullptr) {
        toggle->Flip();
    }
    if (button != nullptr) {
        button->Click();
    }
}

void CanvasSystemImpl::SlideTo(Slider& slider, const ScreenRect& rect, Vector2 position) {
    // The handle's centre stops half its height short of each end. On a 220 x 20 track the span is
    // 200, so a pointer 60 from the left gives (60 - 10) / 200 = 0.25, which is 2 on a range of 0
    // to 8.
    const float inset = slider.showHandle ? rect.size.y * 0.5f : 0.0f;
    const float span = rect.size.x - 2.0f * inset;
    // A track too narrow for its insets yields the minimum value instead of a division by zero.
    const float t = span > 0.0f ? Clamp01((position.x - rect.min.x - inset) / span) : 0.0f;
    slider.Slide(slider.minValue() + (slider.maxValue() - slider.minValue()) * t);
}

std::int32_t CanvasSystemImpl::CaretIndexAt(const LaidOutNode& node, Vector2 position) {
    const TextInputField& field = *node.field;
    std::vector<float> offsets;
    // Node rectangles are in framebuffer pixels, so the font size, given in reference pixels, is
    // scaled to match. A non-finite size counts as 32.
    const float pixelSize =
        std::clamp(std::isfinite(field.fontSize) ? field.fontSize : 32.0f, 1.0f, 512.0f) * node.scale;
    const std::string_view text(field.text());
    // Measuring stops after 4096 characters, which bounds the cost of a click in a very long text.
    font_->CaretOffsets(text.substr(0, widgets::BytesOfFirstCharacters(text, 4096)), pixelSize, offsets);
    // The text begins 16 reference pixels inside the left edge.
    const float x = position.x - (node.rect.min.x + 16.0f * node.scale);
    std::int32_t best = 0;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        // Picks the nearest caret stop: with stops at 0, 10 and 24, an x of 18 lands on index 2. A
        // tie keeps the earlier stop, and no stops at all leave 0.
        if (std::fabs(offsets[i] - x) < std::fabs(offsets[static_cast<std::size_t>(best)] - x)) {
            best = static_cast<std::int32_t>(i);
        }
    }
    return best;
}

void CanvasSystemImpl::OpenDropdown(Dropdown& dropdown) {
    OpenList list;
    list.dropdown = dropdown.object().handle();
    list.highlighted = dropdown.value();
    const std::int32_t rows = std::clamp(dropdown.maxVisibleOptions, 1, 50);
    // Places the current choice near the middle: value 10 with 8 rows starts at 6, while value 2
    // would start at -2 and is held at 0.
    list.firstVisible = std::max(0, dropdown.value() - rows / 2);
    openList_ = list;
    // KeyDown asks the edited field first, so an edit left running would take the keys meant for
    // the list.
    EndFieldEdit();
}

void CanvasSystemImpl::CloseDropdown() {
    openList_.reset();
}

void CanvasSystemImpl::ChooseFromList(std::int32_t index) {
    // Looked up before closing, because the lookup needs openList_. Closing comes before Choose,
    // so whatever the choice sets off finds the list already shut.
    Dropdown* dropdown = OpenDropdownWidget();
    CloseDropdown();
    if (dropdown != nullptr) {
        dropdown->Choose(index);
    }
}

void CanvasSystemImpl::ScrollListTo(std::int32_t highlighted) {
    Dropdown* dropdown = OpenDropdownWidget();
    if (dropdown == nullptr || dropdown->options().empty()) {
        return;
    }
    const auto count = static_cast<std::int32_t>(dropdown->options().size());
    OpenList& list = *openList_;
    // The highlight stops at both ends, unlike the button focus, which wraps round.
    list.highlighted = std::clamp(highlighted, 0, count - 1);
    const std::int32_t rows = std::min(std::clamp(dropdown->maxVisibleOptions, 1, 50), count);
    if (list.highlighted < list.firstVisible) {
        list.firstVisible = list.highlighted;
    } else if (list.highlighted >= list.firstVisible + rows) {
        // Scrolls just far enough to show the highlight: with 5 rows from 3, moving to 9 makes the
        // first row 5, showing 5 to 9.
        list.firstVisible = list.highlighted - rows + 1;
    }
}

void CanvasSystemImpl::EndFieldEdit() {
    if (TextInputField* field = FocusedField()) {
        field->EndEdit();
    }
    // Cleared even when no field is focused, so a handle to a removed field does not linger.
    editedField_ = {};
}

// The first taker's answer is final: a key the open list does not use goes back to the caller and
// does not move the button focus.
bool CanvasSystemImpl::KeyDown(const InputEvent& event) {
    if (TextInputField* field = FocusedField()) {
        return FieldKey(*field, event);
    }
    if (Dropdown* dropdown = OpenDropdownWidget()) {
        return ListKey(*dropdown, event);
    }
    return FocusKey(event);
}

bool CanvasSystemImpl::FieldKey(TextInputField& field, const InputEvent& event) {
    caretShownAt_ = clock_;
    // Counted in characters, the unit of CaretIndexAt's result, not in bytes.
    const auto total = static_cast<std::int32_t>(widgets::CharacterCount(field.text()));
    switch (event.key) {
    case WindowKey::Backspace:
        field.DeleteBackward();
        break;
    case WindowKey::Delete:
        field.DeleteForward();
        break;
    case WindowKey::Left:
        field.MoveCaret(-1, event.shift);
        break;
    case WindowKey::Right:
        field.MoveCaret(1, event.shift);
        break;
    case WindowKey::Home:
        field.MoveCaretTo(0, event.shift);
        break;
    case WindowKey::End:
        field.MoveCaretTo(total, event.shift);
        break;
    case WindowKey::Enter:
    case WindowKey::Escape:
    case WindowKey::Tab:
        // Tab ends the edit and is used up by that; moving on to a button takes another press.
        EndFieldEdit();
        break;
    case WindowKey::A:
        if (Control(event)) {
            field.SelectAll();
        }
        break;
    case WindowKey::C:
    case WindowKey::X:
        if (Control(event) && field.hasSelection()) {
            if (writeClipboard_) {
                writeClipboard_(field.selectedText());
            }
            // The copy has to come first, since deleting removes the selection it reads.
            if (event.key == WindowKey::X) {
                field.DeleteBackward();
            }
        }
        break;
    case WindowKey::V:
        if (Control(event) && readClipboard_) {
            field.Type(Printable(readClipboard_()));
        }
        break;
    default:
        break;
    }
    // Every key belongs to the field while it is edited: letters typed into a name never steer.
    return true;
}

// Call only while OpenDropdownWidget returns a dropdown; openList_ is read here without a check.
bool CanvasSystemImpl::ListKey(Dropdown& dropdown, const InputEvent& event) {
    switch (event.key) {
    case WindowKey::Up:
        ScrollListTo(openList_->highlighted - 1);
        return true;
    case WindowKey::Down:
        ScrollListTo(openList_->highlighted + 1);
        return true;
    case WindowKey::Enter:
    case WindowKey::Space:
        ChooseFromList(openList_->highlighted);
        return true;
    case WindowKey::Escape:
    case WindowKey::Tab:
        CloseDropdown();
        return true;
    default:
        (void)dropdown;
        return false;
    }
}

bool CanvasSystemImpl::IsUnder(std::size_t index, std::size_t ancestor) const {
    // A parent always has a lower index than its child, so the climb ends at -1. A node does not
    // count as being under itself.
    for (std::int32_t at = nodes_[index].parent; at >= 0; at = nodes_[static_cast<std::size_t>(at)].parent) {
        if (static_cast<std::size_t>(at) == ancestor) {
            return true;
        }
    }
    return false;
}

std::vector<std::int32_t> CanvasSystemImpl::FocusableButtons() const {
    // The topmost open panel: the last drawn blocking panel that holds buttons (but is none).
    for (std::size_t i = nodes_.size(); i-- > 0;) {
        const LaidOutNode& panel = nodes_[i];
        if (panel.panel == nullptr || !panel.panel->blocksInput || panel.button != nullptr) {
            continue;
        }
        std::vector<std::int32_t> buttons;
        // Descendants directly follow their ancestor in the list, so the first node outside ends
        // the scan: for a panel at 4 with children 5 to 8, it stops at 9.
        for (std::size_t k = i + 1; k < nodes_.size() && IsUnder(k, i); ++k) {
            if (nodes_[k].button != nullptr && nodes_[k].button->interactable()) {
                buttons.push_back(static_cast<std::int32_t>(k));
            }
        }
        // A panel without a usable button is passed over, and the search goes on to those drawn
        // before it.
        if (!buttons.empty()) {
            return buttons;
        }
    }
    return {};
}

bool CanvasSystemImpl::FocusKey(const InputEvent& event) {
    LayOutIfStale();
    const std::vector<std::int32_t> buttons = FocusableButtons();
    if (buttons.empty()) {
        focusedButton_ = {};
        return false;
    }
    // Focus is kept as a handle because indices change with each lay-out. If the object is gone or
    // no longer among these buttons, `at` stays -1, as if nothing had focus.
    const SceneObject* focused = scene_.Resolve(focusedButton_);
    std::int32_t at = -1;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (nodes_[static_cast<std::size_t>(buttons[i])].object == focused) {
            at = static_cast<std::int32_t>(i);
        }
    }
    const auto count = static_cast<std::int32_t>(buttons.size());
    std::int32_t step = 0;
    switch (event.key) {
    case WindowKey::Tab:
        step = event.shift ? -1 : 1;
        break;
    case WindowKey::Right:
    case WindowKey::Down:
        step = 1;
        break;
    case WindowKey::Left:
    case WindowKey::Up:
        step = -1;
        break;
    case WindowKey::Enter:
        if (at >= 0) {
            if (Button* button = nodes_[static_cast<std::size_t>(buttons[static_cast<std::size_t>(at)])].button) {
                button->Click();
            }
        } else {
            // With nothing focused, Enter only focuses the first button; a second Enter clicks it.
            focusedButton_ = nodes_[static_cast<std::size_t>(buttons.front())].object->handle();
        }
        return true;
    default:
        return false;
    }
    // Without a focus, stepping forward starts at the first button and backward at the last.
    // Adding count offsets C++'s negative remainder: from 0 of 3, a step of -1 gives (-1 + 3) % 3
    // = 2.
    const std::int32_t next = at < 0 ? (step > 0 ? 0 : count - 1) : ((at + step) % count + count) % count;
    focusedButton_ = nodes_[static_cast<std::size_t>(buttons[static_cast<std::size_t>(next)])].object->handle();
    return true;
}

} // namespace dino::ui
