/*
 * Builds a default name from a random number and filters a given name one UTF-8 sequence at a
 * time. The lead byte gives a sequence's length, the following bytes are checked against it, and
 * only whole, valid, non-control characters are copied to the result.
 */
#include "Scripts/MainMenu/PlayerName.h"

#include "platform/Random.h"

namespace dino {
namespace {

/// Length of the UTF-8 sequence that starts with `lead`, or 0 for a byte that cannot start one.
int SequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    // 0xc0 and 0xc1 are left out because they could only begin overlong forms; 0x80 to 0xbf are
    // continuation bytes and fall through to 0.
    if (lead >= 0xc2 && lead <= 0xdf) {
        return 2;
    }
    if (lead >= 0xe0 && lead <= 0xef) {
        return 3;
    }
    if (lead >= 0xf0 && lead <= 0xf4) {
        return 4;
    }
    return 0;
}

bool IsContinuation(unsigned char byte) {
    return (byte & 0xc0) == 0x80;
}

/// Whether the second byte suits the lead byte: no overlong forms, no surrogates, nothing past
/// U+10FFFF.
bool SecondByteFits(unsigned char lead, unsigned char second) {
    switch (lead) {
    case 0xe0:
        return second >= 0xa0;
    case 0xed:
        return second < 0xa0;
    case 0xf0:
        return second >= 0x90;
    case 0xf4:
        return second < 0x90;
    default:
        return true;
    }
}

bool IsControl(std::string_view character) {
    const auto first = static_cast<unsigned char>(character[0]);
    if (character.size() == 1) {
        return first < 0x20 || first == 0x7f;
    }
    // C1 controls, U+0080..U+009F, are 0xC2 0x80..0x9F.
    return character.size() == 2 && first == 0xc2 && static_cast<unsigned char>(character[1]) < 0xa0;
}

} // namespace

std::string GeneratePlayerName(Random& random) {
    return "player" + std::to_string(random.Range(10000000, 99999999));
}

std::string CleanPlayerName(std::string_view name, std::int32_t characterLimit) {
    std::string clean;
    std::int32_t characters = 0;
    std::size_t at = 0;
    // Only characters that are kept count towards the limit, so dropped bytes and controls do not
    // shorten the result.
    while (at < name.size() && (characterLimit <= 0 || characters < characterLimit)) {
        const int length = SequenceLength(static_cast<unsigned char>(name[at]));
        bool valid = length > 0 && at + static_cast<std::size_t>(length) <= name.size();
        for (int i = 1; valid && i < length; ++i) {
            valid = IsContinuation(static_cast<unsigned char>(name[at + static_cast<std::size_t>(i)]));
        }
        // The checks above come first: they guarantee that the second byte exists before it is
        // read here.
        valid = valid && (length < 3 || SecondByteFits(static_cast<unsigned char>(name[at]),
                                                       static_cast<unsigned char>(name[at + 1])));
        if (!valid) {
            // Skipping one byte, not the claimed length, saves what follows a broken lead: in 0xe2
            // 0x41 the first byte goes and the letter A stays.
            ++at;
            continue;
        }
        const std::string_view character = name.substr(at, static_cast<std::size_t>(length));
        at += static_cast<std::size_t>(length);
        if (IsControl(character)) {
            continue;
        }
        clean.append(character);
        ++characters;
    }
    return clean;
}

} // namespace dino
