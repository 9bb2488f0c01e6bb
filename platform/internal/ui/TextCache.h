#pragma once
// Lay-outs of the texts drawn last frame, kept while their text, box size, style and the atlas
// stay the same, so a frame of unchanged labels lays out nothing. Entries not used during a
// frame are dropped at its end.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/Text.h"

namespace dino::ui {

class TextCache {
public:
    /// The lay-out of `text` in a box of `size` with its bottom-left corner at the origin.
    /// `owner` and `slot` name the text's place (a widget, and which of its texts).
    const TextLayout& Get(Font& font, const void* owner, std::int32_t slot, std::string_view text, Vector2 size,
                          const TextStyle& style);
    /// Drops what this frame did not use.
    void EndFrame();
    std::size_t size() const { return entries_.size(); }

private:
    struct Key {
        const void* owner;
        std::int32_t slot;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const {
            return std::hash<const void*>()(key.owner) ^ (static_cast<std::size_t>(key.slot) * 0x9E3779B97F4A7C15ull);
        }
    };
    struct Entry {
        std::string text;
        Vector2 size;
        TextStyle style;
        const Font* font = nullptr;
        std::uint32_t generation = 0;
        bool used = false;
        TextLayout layout;
    };

    std::unordered_map<Key, Entry, KeyHash> entries_;
};

} // namespace dino::ui
