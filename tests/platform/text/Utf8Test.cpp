/*
 * Decodes byte strings one code point at a time and compares them with the expected text, where
 * each ill-formed piece becomes one U+FFFD, then checks that counting follows the same rule.
 */
#include "platform/internal/text/Utf8.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace dino::text {
namespace {

// Relies on DecodeUtf8 moving offset forward on each call, ill-formed bytes included, or the loop
// would not end.
std::u32string DecodeAll(std::string_view bytes) {
    std::u32string out;
    for (std::size_t offset = 0; offset < bytes.size();) {
        out.push_back(DecodeUtf8(bytes, offset));
    }
    return out;
}

struct Case {
    const char* name;
    std::string bytes;
    std::u32string expected;
};

class Utf8Decoding : public ::testing::TestWithParam<Case> {};

TEST_P(Utf8Decoding, GivesTheCodePointsOrOneReplacementPerIllFormedPiece) {
    EXPECT_EQ(DecodeAll(GetParam().bytes), GetParam().expected);
}

// A valid start that is cut short gives one replacement and keeps what follows: F0 9F 98 Z becomes
// U+FFFD and Z. Where the second byte can never follow the first, as in E0 80 AF, each byte is
// replaced on its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Decoding,
    ::testing::Values(Case{"ascii", "Rex 7", U"Rex 7"},
                      Case{"twoThreeFourBytes", "\xC3\xA9\xE2\x80\xA6\xF0\x9F\x98\x80", U"\u00E9\u2026\U0001F600"},
                      Case{"strayContinuation",
                           "a\x80"
                           "b",
                           U"a\uFFFDb"},
                      Case{"overlongSlash", "\xC0\xAF", U"\uFFFD\uFFFD"},
                      Case{"overlongThreeByte", "\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},
                      Case{"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
                      Case{"pastTheLastCodePoint", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
                      Case{"truncatedAtTheEnd", "ok\xE2\x80", U"ok\uFFFD"},
                      Case{"truncatedBeforeAscii", "\xF0\x9F\x98Z", U"\uFFFDZ"},
                      Case{"invalidLeadBytes", "\xF5\xFF\xFE", U"\uFFFD\uFFFD\uFFFD"},
                      Case{"embeddedNul", std::string("a\0b", 3), std::u32string(U"a\0b", 3)}),
    [](const auto& info) { return info.param.name; });

TEST(Utf8Count, CountsEachReplacementAsOneCodePoint) {
    // The letter a, the two-byte é and the cut-off sequence: five bytes, three code points.
    EXPECT_EQ(CountCodePoints("a\xC3\xA9\xE2\x80"), 3u);
    EXPECT_EQ(CountCodePoints(""), 0u);
}

} // namespace
} // namespace dino::text
