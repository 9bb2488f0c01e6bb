/*
 * Checks a scan that returns the index of the first bracket opened beyond an allowed depth, or
 * nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/internal/core/JsonNesting.h"

namespace dino {
namespace {

// In the stray closer case the two leading closers leave the depth at zero, so the brackets at 2
// and 3 are allowed and the one at 4 is reported.
TEST(JsonNesting, FindsTheFirstBracketOpenedTooDeepAndIgnoresStrings) {
    struct Case {
        const char* name;
        std::string json;
        int maxDepth;
        std::optional<std::size_t> tooDeepAt;
    };
    const Case cases[] = {
        {"at the limit", "[[1]]", 2, std::nullopt},
        {"one past the limit", "[[[1]]]", 2, 2},
        {"objects count like arrays", R"({"a":{"b":[1]}})", 2, 10},
        {"brackets in a string", R"(["[[[[", "{{{{"])", 1, std::nullopt},
        {"an escaped quote keeps the string open", R"(["\"[[[["])", 1, std::nullopt},
        {"an escaped backslash closes it", R"(["\\", [[1]]])", 2, 8},
        {"a stray closer buys no depth", "]][[[1]]]", 2, 4},
        {"empty text", "", 0, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FirstTooDeep(c.json, c.maxDepth), c.tooDeepAt) << c.name;
    }
}

TEST(JsonNesting, HostileDepthIsScannedWithoutRecursion) {
    const std::string deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
    // Indices 0 to 63 use up the 64 levels, so 64 is the first one too deep.
    EXPECT_EQ(FirstTooDeep(deep, 64), std::optional<std::size_t>(64));
}

} // namespace
} // namespace dino
