#pragma once
// Checks shared by the widgets: which numbers may enter a widget, and the character counting
// of UTF-8 text. Counting works on any bytes: every byte that does not continue a multi-byte
// sequence starts a character, so broken input never makes a count or a cut run past the text.

#include <cmath>
#include <cstddef>
#include <string_view>

#include "platform/Math.h"

namespace dino::widgets {

inline bool IsFinite(const Color& colour) {
    return std::isfinite(colour.r) && std::isfinite(colour.g) && std::isfinite(colour.b) && std::isfinite(colour.a);
}

inline bool IsFinite(const Vector2& v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

/// Number of characters (code points) in `text`.
std::size_t CharacterCount(std::string_view text);
/// Bytes taken by the first `count` characters of `text` (all of it when it is shorter).
std::size_t BytesOfFirstCharacters(std::string_view text, std::size_t count);
/// Byte offset where the last character of a non-empty `text` starts.
std::size_t StartOfLastCharacter(std::string_view text);

} // namespace dino::widgets
