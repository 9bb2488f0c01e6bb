#pragma once
// How lay-out treats a code point before any glyph is looked up.

namespace dino::text {

inline bool IsSpace(char32_t c) {
    return c == U' ' || c == U'\t';
}
inline bool IsLineBreak(char32_t c) {
    return c == U'\n' || c == U'\r';
}

/// Code points that are never drawn (Unicode's default-ignorable set: joiners, direction marks
/// and overrides, variation selectors, the byte-order mark, tags). Text from outside, such as a
/// player's name, often carries them; they take no room instead of showing as missing glyphs.
inline bool IsInvisible(char32_t c) {
    if (c < 0xAD) {
        return false;
    }
    return c == 0xAD || c == 0x34F || c == 0x61C || (c >= 0x115F && c <= 0x1160) || (c >= 0x17B4 && c <= 0x17B5) ||
           (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x206F) || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c == 0xFFA0 ||
           (c >= 0xFFF0 && c <= 0xFFF8) || (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0x1D173 && c <= 0x1D17A) ||
           (c >= 0xE0000 && c <= 0xE0FFF);
}

} // namespace dino::text
