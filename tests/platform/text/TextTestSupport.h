#pragma once
// The interface's font as the game ships it (copied into the built assets), opened once per test.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/Text.h"
#include "platform/internal/text/FontImpl.h"

namespace dino::test {

inline std::filesystem::path BuiltFontPath() {
    return std::filesystem::path(DINOGROVE_BINARY_DIR) / "assets" / "fonts" / "DejaVuSans.ttf";
}

inline std::unique_ptr<Font> OpenBuiltFont(const text::AtlasLimits& limits = {}) {
    std::string error;
    std::unique_ptr<Font> font = text::OpenFont(BuiltFontPath(), error, limits);
    EXPECT_TRUE(font->usable()) << error;
    return font;
}

/// A box large enough for anything a test lays out.
inline ScreenRect WideBox() {
    return {{0.0f, 0.0f}, {4000.0f, 2000.0f}};
}

inline float Height(const PlacedGlyph& glyph) {
    return glyph.max.y - glyph.min.y;
}
inline float Width(const PlacedGlyph& glyph) {
    return glyph.max.x - glyph.min.x;
}

} // namespace dino::test
