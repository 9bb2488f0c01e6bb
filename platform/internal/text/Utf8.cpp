#include "platform/internal/text/Utf8.h"

#include <cstdint>

namespace dino::text {
namespace {

struct LeadByte {
    std::int32_t continuationBytes = 0;
    char32_t bits = 0;
    // The allowed range of the first continuation byte: narrower after E0, ED, F0 and F4, which
    // is how overlong forms, surrogates and values past U+10FFFF are kept out.
    std::uint8_t secondMin = 0x80;
    std::uint8_t secondMax = 0xBF;
};

bool ReadLead(std::uint8_t byte, LeadByte& lead) {
    if (byte >= 0xC2 && byte <= 0xDF) {
        lead = {1, static_cast<char32_t>(byte & 0x1F)};
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        lead = {2, static_cast<char32_t>(byte & 0x0F)};
        if (byte == 0xE0) {
            lead.secondMin = 0xA0;
        } else if (byte == 0xED) {
            lead.secondMax = 0x9F;
        }
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        lead = {3, static_cast<char32_t>(byte & 0x07)};
        if (byte == 0xF0) {
            lead.secondMin = 0x90;
        } else if (byte == 0xF4) {
            lead.secondMax = 0x8F;
        }
    } else {
        return false;
    }
    return true;
}

} // namespace

char32_t DecodeUtf8(std::string_view text, std::size_t& offset) {
    const auto first = static_cast<std::uint8_t>(text[offset++]);
    if (first < 0x80) {
        return first;
    }
    LeadByte lead;
    if (!ReadLead(first, lead)) {
        return kReplacementCharacter;
    }
    char32_t value = lead.bits;
    for (std::int32_t i = 0; i < lead.continuationBytes; ++i) {
        if (offset >= text.size()) {
            return kReplacementCharacter;
        }
        const auto byte = static_cast<std::uint8_t>(text[offset]);
        const std::uint8_t min = i == 0 ? lead.secondMin : 0x80;
        const std::uint8_t max = i == 0 ? lead.secondMax : 0xBF;
        if (byte < min || byte > max) {
            // The byte that broke the sequence starts the next character.
            return kReplacementCharacter;
        }
        value = (value << 6) | (byte & 0x3F);
        ++offset;
    }
    return value;
}

std::size_t CountCodePoints(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t offset = 0; offset < text.size(); ++count) {
        DecodeUtf8(text, offset);
    }
    return count;
}

} // namespace dino::text
