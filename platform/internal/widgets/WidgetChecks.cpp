/*
 * Finds character boundaries in UTF-8 text by scanning bytes, without decoding or validating them.
 */
#include "platform/internal/widgets/WidgetChecks.h"

namespace dino::widgets {
namespace {

bool ContinuesCharacter(char byte) {
    // Continuation bytes have the top bits 10. In "é", bytes C3 A9, C3 masks to C0 and starts a
    // character, while A9 masks to 80 and continues it.
    return (static_cast<unsigned char>(byte) & 0xC0u) == 0x80u;
}

} // namespace

std::size_t CharacterCount(std::string_view text) {
    std::size_t count = 0;
    for (const char byte : text) {
        if (!ContinuesCharacter(byte)) {
            ++count;
        }
    }
    return count;
}

std::size_t BytesOfFirstCharacters(std::string_view text, std::size_t count) {
    std::size_t started = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!ContinuesCharacter(text[i])) {
            // Stopping only at the next start byte includes the whole last character: for "éa" and
            // a count of 1 the result is 2.
            if (started == count) {
                return i;
            }
            ++started;
        }
    }
    return text.size();
}

std::size_t StartOfLastCharacter(std::string_view text) {
    std::size_t i = text.size();
    while (i > 0) {
        --i;
        if (!ContinuesCharacter(text[i])) {
            return i;
        }
    }
    return 0;
}

} // namespace dino::widgets
