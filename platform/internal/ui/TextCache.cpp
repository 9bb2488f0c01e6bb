/*
 * Keeps text lay-outs between frames, so that unchanged text is not laid out again. Get finds an
 * entry by owner and slot and redoes it when its inputs differ; EndFrame drops entries not asked
 * for since the previous EndFrame, so it belongs after a frame's painting.
 */
#include "platform/internal/ui/TextCache.h"

namespace dino::ui {
namespace {

bool SameStyle(const TextStyle& a, const TextStyle& b) {
    return a.pixelSize == b.pixelSize && a.align == b.align && a.verticalAlign == b.verticalAlign && a.wrap == b.wrap &&
           a.ellipsis == b.ellipsis && a.lineSpacing == b.lineSpacing;
}

} // namespace

const TextLayout& TextCache::Get(Font& font, const void* owner, std::int32_t slot, std::string_view text, Vector2 size,
                                 const TextStyle& style) {
    Entry& entry = entries_[Key{owner, slot}];
    entry.used = true;
    // The owner is just an address, so the text and style are compared too: a new widget at an old
    // address gets its own lay-out.
    const bool fresh = entry.font == &font && entry.generation == font.atlas().generation() && entry.size == size &&
                       SameStyle(entry.style, style) && entry.text == text;
    if (fresh) {
        return entry.layout;
    }
    font.Layout(text, ScreenRect{{0.0f, 0.0f}, size}, style, entry.layout);
    // Laying out may clear the atlas; the generation read after it is the one the texels belong to.
    entry.text.assign(text);
    entry.size = size;
    entry.style = style;
    entry.font = &font;
    entry.generation = font.atlas().generation();
    return entry.layout;
}

void TextCache::EndFrame() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (!it->second.used) {
            it = entries_.erase(it);
        } else {
            // Cleared for the next frame; Get has to set it again for the entry to survive.
            it->second.used = false;
            ++it;
        }
    }
}

} // namespace dino::ui
