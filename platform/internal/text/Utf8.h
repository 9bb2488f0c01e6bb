#pragma once
// UTF-8 decoding that never fails: every ill-formed piece of input (a stray continuation byte, an
// overlong form, a surrogate, a value past U+10FFFF, a sequence cut short) becomes one U+FFFD per
// maximal ill-formed subpart, the way the Unicode standard recommends, so the same bytes always
// give the same characters and decoding always moves forward.

#include <cstddef>
#include <string_view>

namespace dino::text {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

/// Decodes the code point starting at `offset` and moves `offset` past it (at least one byte).
/// `offset` must be below text.size().
char32_t DecodeUtf8(std::string_view text, std::size_t& offset);

/// How many code points `text` decodes to.
std::size_t CountCodePoints(std::string_view text);

} // namespace dino::text
