/*
 * Decodes text one code point at a time; the validity check and the name cleaning both step
 * forward by the length each decode reports. Cleaning copies the original bytes of visible
 * characters instead of encoding them again. It reports bad bytes first, then excess length, then
 * emptiness.
 */
#include "server/PlayerName.h"

#include <cstdint>
#include <optional>

namespace dino::server {
namespace {

constexpr std::size_t kMaxUtf16Units = 127;

struct Decoded {
    char32_t codePoint = 0;
    std::size_t length = 0;
};

// One code point at the start of `text`, or nothing when the bytes there are not valid UTF-8.
std::optional<Decoded> DecodeOne(std::string_view text) {
    // Needs at least one byte; both callers loop only while text remains.
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) {
        return Decoded{lead, 1};
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    if (text.size() < length) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        value = (value << 6) | (next & 0x3F);
    }
    // The bytes C0 80 have a valid shape but decode to 0, below the two-byte minimum of 0x80, so
    // this overlong form is refused here.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return std::nullopt;
    }
    return Decoded{value, length};
}

// Tabs and line breaks fall under the controls and are dropped, while an ordinary space (0x20)
// stays.
bool IsHidden(char32_t c) {
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    const bool bidi =
        c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    const bool zeroWidth = (c >= 0x200B && c <= 0x200D) || c == 0x2060 || c == 0xFEFF || c == 0x180E;
    return control || bidi || zeroWidth;
}

} // namespace

bool IsValidUtf8(std::string_view text) {
    while (!text.empty()) {
        const std::optional<Decoded> one = DecodeOne(text);
        if (!one) {
            return false;
        }
        text.remove_prefix(one->length);
    }
    return true;
}

std::variant<std::string, NameProblem> CleanPlayerName(std::string_view sent) {
    std::string kept;
    std::size_t utf16Units = 0;
    for (std::string_view rest = sent; !rest.empty();) {
        const std::optional<Decoded> one = DecodeOne(rest);
        if (!one) {
            return NameProblem::InvalidUtf8;
        }
        // Code points from 0x10000 up take a surrogate pair in UTF-16. Counting comes before the
        // hidden check, so 127 letters plus one zero-width mark make 128 units and are refused.
        utf16Units += one->codePoint >= 0x10000 ? 2 : 1;
        if (!IsHidden(one->codePoint)) {
            kept.append(rest.substr(0, one->length));
        }
        rest.remove_prefix(one->length);
    }
    if (utf16Units > kMaxUtf16Units) {
        return NameProblem::TooLong;
    }
    if (kept.empty()) {
        return NameProblem::Empty;
    }
    return kept;
}

std::string_view Describe(NameProblem problem) {
    switch (problem) {
    case NameProblem::InvalidUtf8:
        return "the name is not valid UTF-8";
    case NameProblem::Empty:
        return "the name is empty";
    case NameProblem::TooLong:
        return "the name must be shorter than 128 UTF-16 code units";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "the name is refused";
}

} // namespace dino::server
