/*
 * Paints a text field with its caret and selection, and the list of an open dropdown. Both lay
 * their text out through PaintText and clip to their own box, and each must clear the clip before
 * returning so that later widgets are not cut. PaintOpenList also writes the list's rectangle, row
 * height, row count and first row back into openList_, where they outlast the call. A list whose
 * dropdown is gone is closed there as well.
 */
#include "platform/internal/ui/CanvasSystemImpl.h"

#include <algorithm>
#include <cmath>

#include "platform/internal/widgets/WidgetChecks.h"

// The text field and the open dropdown list: the two widgets with more to draw than a shape and
// a label.

namespace dino::ui {
namespace {

constexpr std::size_t kMostFieldCharactersDrawn = 4096;
constexpr float kCaretBlinkSeconds = 0.53f;

Color Safe(const Color& colour) {
    return widgets::IsFinite(colour) ? colour : Color{0.0f, 0.0f, 0.0f, 0.0f};
}

float Safe(float value, float fallback) {
    return std::isfinite(value) ? value : fallback;
}

} // namespace

// There are three ways through: the placeholder for an empty field at rest, a shortened text at
// rest, and the scrolled text with selection and caret while focused. An empty focused field takes
// the last one and shows just its caret.
void CanvasSystemImpl::PaintField(const LaidOutNode& node, UiPainter& painter) {
    const TextInputField& field = *node.field;
    const float s = node.scale;
    const ShapeSpec body{node.rect, Safe(field.cornerRadius, 0.0f) * s, 1.0f};
    if (field.isFocused()) {
        // The focus ring is a larger shape, 3 scaled pixels out on each side; the body painted
        // next covers its middle.
        painter.Shape({{{body.rect.min.x - 3.0f * s, body.rect.min.y - 3.0f * s},
                        {body.rect.size.x + 6.0f * s, body.rect.size.y + 6.0f * s}},
                       body.radius + 3.0f * s,
                       1.0f},
                      Safe(field.selectionColour));
    }
    painter.Shape(body, Safe(field.backgroundColour));
    const float pad = 16.0f * s;
    const ScreenRect inner{{node.rect.min.x + pad, node.rect.min.y},
                           {std::max(node.rect.size.x - 2.0f * pad, 0.0f), node.rect.size.y}};
    TextStyle style;
    style.pixelSize = std::clamp(Safe(field.fontSize, 32.0f), 1.0f, 512.0f) * s;
    style.align = TextAlign::Left;
    style.wrap = false;
    style.ellipsis = false;
    if (field.text().empty() && !field.isFocused()) {
        PaintText(&field, field.placeholder, inner, style, false, false, Safe(field.placeholderColour), painter);
        return;
    }
    // Cutting here makes the caret offsets and the drawn glyphs cover the same characters. The
    // limit equals PaintText's own, so that one does not cut further.
    const std::string_view shown =
        std::string_view(field.text())
            .substr(0, widgets::BytesOfFirstCharacters(field.text(), kMostFieldCharactersDrawn));
    if (!field.isFocused()) {
        // At rest a field reads like a label: from its first letter, cut with "…" when it is too
        // long. Scrolling to the caret is for editing.
        style.ellipsis = true;
        PaintText(&field, shown, inner, style, false, false, Safe(field.textColour), painter);
        return;
    }
    std::vector<float> offsets;
    font_->CaretOffsets(shown, style.pixelSize, offsets);
    // The list must hold at least one entry, since the lookup below takes size minus one and
    // back() is read later.
    if (offsets.empty()) {
        offsets.push_back(0.0f);
    }
    // Indices are held within the list, so a caret beyond the cut text lands on the last offset.
    const auto at = [&](std::int32_t index) {
        return offsets[std::min(static_cast<std::size_t>(std::max(index, 0)), offsets.size() - 1)];
    };
    // Scroll so the caret stays inside the box.
    const float caretX = at(field.caretPosition());
    // No scrolling until the caret nears the right edge. At scale 1 with a box 300 wide, a caret
    // at 350 scrolls by 52 and appears at 298, which leaves room for its width of 2.
    const float scroll = std::max(0.0f, caretX - inner.size.x + 2.0f * s);
    painter.SetClip(inner);
    if (field.hasSelection()) {
        // The anchor may lie on either side of the caret; taking min and max keeps the width from
        // going negative. The highlight comes before the text, so the letters stay on top.
        const float x0 = at(std::min(field.caretPosition(), field.selectionAnchor())) - scroll;
        const float x1 = at(std::max(field.caretPosition(), field.selectionAnchor())) - scroll;
        const float h = style.pixelSize * 1.2f;
        painter.Shape({{{inner.min.x + x0, inner.min.y + (inner.size.y - h) * 0.5f}, {x1 - x0, h}}, 3.0f * s, 1.0f},
                      Safe(field.selectionColour));
    }
    // The line box is as wide as the whole text plus one letter size, and the clip does the
    // cutting. Scrolling shifts its corner but not its size, so the cached lay-out still fits.
    const ScreenRect line{{inner.min.x - scroll, inner.min.y}, {offsets.back() + style.pixelSize, inner.size.y}};
    PaintText(&field, shown, line, style, false, false, Safe(field.textColour), painter);
    // The caret shows for the first 0.53 seconds of each 1.06, counted from caretShownAt_: 0.6
    // seconds after it the caret is hidden, at 1.2 it is back. Setting that time anew makes it
    // visible at once.
    const bool caretOn =
        std::fmod(std::max(clock_ - caretShownAt_, 0.0f), 2.0f * kCaretBlinkSeconds) < kCaretBlinkSeconds;
    if (field.isFocused() && caretOn) {
        const float h = style.pixelSize * 1.15f;
        const float x = inner.min.x + caretX - scroll;
        painter.Shape({{{x, inner.min.y + (inner.size.y - h) * 0.5f}, {std::max(2.0f * s, 1.0f), h}}, 0.0f, 1.0f},
                      Safe(field.caretColour));
    }
    painter.ClearClip();
}

void CanvasSystemImpl::PaintOpenList(UiPainter& painter) {
    Dropdown* dropdown = OpenDropdownWidget();
    const LaidOutNode* node = openList_ ? NodeOf(openList_->dropdown) : nullptr;
    // The list closes itself when its dropdown no longer resolves, has no laid-out node or has run
    // out of options. Past this point openList_ is set and count is at least 1.
    if (dropdown == nullptr || node == nullptr || dropdown->options().empty()) {
        openList_.reset();
        return;
    }
    OpenList& list = *openList_;
    const float s = node->scale;
    const auto count = static_cast<std::int32_t>(dropdown->options().size());
    list.rows = std::clamp(dropdown->maxVisibleOptions, 1, 50);
    // Rows never exceed the options, which keeps the upper bound of the next clamp from going
    // below zero. The clamp is repeated each time because the options may have shrunk: with 30
    // options and 8 rows, firstVisible ranges from 0 to 22.
    list.rows = std::min(list.rows, count);
    list.rowHeight = node->rect.size.y;
    list.firstVisible = std::clamp(list.firstVisible, 0, count - list.rows);
    const float height = list.rowHeight * static_cast<float>(list.rows);
    // Below the dropdown when it fits on screen, above it otherwise.
    float bottom = node->rect.min.y - 6.0f * s - height;
    // Y grows upward, so a negative bottom is off the screen. With scale 1, five rows of 60 and a
    // dropdown at y 200, the list would start at -106 and goes to 266 instead.
    if (bottom < 0.0f) {
        bottom = node->rect.min.y + node->rect.size.y + 6.0f * s;
    }
    list.rect = {{node->rect.min.x, bottom}, {node->rect.size.x, height}};
    const ShapeSpec body{list.rect, Safe(dropdown->cornerRadius, 0.0f) * s, 1.0f};
    painter.Shadow(body, 24.0f * s, 8.0f * s, Color{0.0f, 0.0f, 0.0f, 0.35f});
    painter.Shape(body, Safe(dropdown->listColour));
    painter.SetClip(list.rect);
    TextStyle style;
    style.pixelSize = std::clamp(Safe(dropdown->fontSize, 32.0f), 1.0f, 512.0f) * s;
    style.align = TextAlign::Left;
    style.wrap = false;
    const float pad = 18.0f * s;
    for (std::int32_t row = 0; row < list.rows; ++row) {
        const std::int32_t index = list.firstVisible + row;
        // Row 0 is at the top, so rows count down from the list's upper edge: in a list 300 high
        // with rows of 60, row 0 starts at 240 and row 4 at 0.
        const ScreenRect rowRect{
            {list.rect.min.x, list.rect.min.y + height - list.rowHeight * static_cast<float>(row + 1)},
            {list.rect.size.x, list.rowHeight}};
        if (index == list.highlighted) {
            painter.Shape({rowRect, body.radius * 0.5f, 1.0f}, Safe(dropdown->highlightColour));
        }
        const float mark = std::min(rowRect.size.y * 0.5f, 30.0f * s);
        if (index == dropdown->value()) {
            painter.Icon(WidgetIcon::Check,
                         {{rowRect.min.x + rowRect.size.x - pad - mark, rowRect.min.y + (rowRect.size.y - mark) * 0.5f},
                          {mark, mark}},
                         Safe(dropdown->textColour));
        }
        // Room for the check mark is kept on every row, so texts are cut at the same place whether
        // chosen or not. PaintText's owner is the option string's own address, which keeps the
        // rows' lay-outs apart.
        const ScreenRect textBox{{rowRect.min.x + pad, rowRect.min.y},
                                 {std::max(rowRect.size.x - 3.0f * pad - mark, 0.0f), rowRect.size.y}};
        // Each row's lay-out is cached under the dropdown's options list, one slot per row.
        PaintText(&dropdown->options()[static_cast<std::size_t>(index)],
                  dropdown->options()[static_cast<std::size_t>(index)], textBox, style, false, false,
                  Safe(dropdown->textColour), painter);
    }
    if (count > list.rows) {
        const float track = height - 12.0f * s;
        // The thumb's share of the track is the share of options in view, but at least 24 scaled
        // pixels. For 5 of 20 options in a list 300 high at scale 1, the track is 288 and the
        // thumb 72. Having more options than rows also keeps the divisor below from being zero.
        const float thumb = std::max(track * static_cast<float>(list.rows) / static_cast<float>(count), 24.0f * s);
        const float t = static_cast<float>(list.firstVisible) / static_cast<float>(count - list.rows);
        // Turned over because y grows upward: the first option in view puts the thumb at the top.
        const float y = list.rect.min.y + 6.0f * s + (track - thumb) * (1.0f - t);
        painter.Shape({{{list.rect.min.x + list.rect.size.x - 10.0f * s, y}, {6.0f * s, thumb}}, 3.0f * s, 1.0f},
                      Color{0.0f, 0.0f, 0.0f, 0.3f});
    }
    painter.ClearClip();
}

} // namespace dino::ui
