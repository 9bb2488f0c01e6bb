/*
 * Decides which player names and board keys may be sent. Names are measured in UTF-16 units by a
 * strict UTF-8 decoder, so malformed text has no length and is never sendable.
 */
#include "platform/leaderboard/LeaderboardClient.h"

namespace dino {

std::optional<std::size_t> Utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t length = 0;
        std::uint32_t point = 0;
        if (lead < 0x80) {
            length = 1;
            point = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            point = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            point = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            point = lead & 0x07u;
        } else {
            // A stray continuation byte, or a lead that could only begin an overlong form or a
            // point past the Unicode range.
            return std::nullopt;
        }
        if (i + length > utf8.size()) {
            return std::nullopt;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0u) != 0x80u) {
                return std::nullopt;
            }
            // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 41 =
            // 233, which is U+00E9.
            point = (point << 6) | (next & 0x3Fu);
        }
        // Overlong forms, surrogates and points past U+10FFFF are not UTF-8.
        const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
        if (overlong || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) {
            return std::nullopt;
        }
        // Points from U+10000 up take a surrogate pair in UTF-16, so one emoji of four bytes
        // counts as 2.
        units += point >= 0x10000 ? 2 : 1;
        i += length;
    }
    return units;
}

// Allows 1 to 127 units, so 63 such emoji fit and 64 do not.
bool IsSendableName(std::string_view name) {
    const std::optional<std::size_t> units = Utf16Length(name);
    return units && *units > 0 && *units < 128;
}

bool IsBoardKey(std::string_view key) {
    if (key.empty() || key.size() > 64) {
        return false;
    }
    for (const char c : key) {
        const bool ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

} // namespace dino
