/*
 * Draws small interface lists over a black frame through the GL backend and checks the pixels or
 * draw counts that come back. UiBuilder gathers quads as vertices and indices, and Command closes
 * what was added since the last one into a draw command, so quads added after the final Command
 * belong to none. RenderWithUi draws the frame, then the overlay, then reads the result back.
 * Interface coordinates have y up while the read-back starts at the top row, so pixels are looked
 * up through At, which flips the row.
 */
#include <cstdint>
#include <vector>

#include "GlTestSupport.h"
#include "platform/Text.h"

namespace dino::gltest {
namespace {

// Packed colours hold alpha in the top byte and red in the lowest, so 0xff0000ff is opaque red.
constexpr std::uint32_t kWhite = 0xffffffffu;
constexpr std::uint32_t kRed = 0xff0000ffu;

// A frame of plain black, so the interface's own pixels are easy to read.
DrawList Black(float renderScale = 1.0f) {
    DrawList list;
    list.view.clearColor = {0.0f, 0.0f, 0.0f, 1.0f};
    list.quality.renderScale = renderScale;
    list.quality.msaaSamples = 0;
    list.quality.shadowMapSize = 0;
    return list;
}

// An atlas filled by hand, without a font: it writes the size, pixel, version and dirty-row fields
// of GlyphAtlas directly, one byte of coverage per texel.
class TinyAtlas : public GlyphAtlas {
public:
    TinyAtlas(std::int32_t width, std::int32_t height) {
        width_ = width;
        height_ = height;
        pixels_.assign(static_cast<std::size_t>(width * height), 0);
    }
    /// Fills the columns [x0, x1) of every row with `value` and marks all rows changed.
    void FillColumns(std::int32_t x0, std::int32_t x1, std::uint8_t value) {
        for (std::int32_t y = 0; y < height_; ++y) {
            for (std::int32_t x = x0; x < x1; ++x) {
                pixels_[static_cast<std::size_t>(y * width_ + x)] = value;
            }
        }
        // The dirty rows are the half-open range [0, height_). As each fill marks the whole atlas,
        // two fills before one draw still leave both changes covered.
        ++version_;
        dirtyBegin_ = 0;
        dirtyEnd_ = height_;
    }
};

struct UiBuilder {
    UiDrawList list;

    UiBuilder() {
        list.framebufferWidth = kWidth;
        list.framebufferHeight = kHeight;
    }
    // A quad from (x0, y0) to (x1, y1), framebuffer pixels with y up; `local` given per corner.
    void Quad(float x0, float y0, float x1, float y1, Vector2 local0, Vector2 local1, UiVertex style) {
        // Taken before the corners are added, so the indices stay right for later quads: the
        // second quad has base 4 and indices 4 5 6, 4 6 7.
        const auto base = static_cast<std::uint32_t>(list.vertices.size());
        for (const auto& [x, y, lx, ly] : {std::tuple{x0, y0, local0.x, local0.y},
                                           {x1, y0, local1.x, local0.y},
                                           {x1, y1, local1.x, local1.y},
                                           {x0, y1, local0.x, local1.y}}) {
            UiVertex v = style;
            v.position = {x, y};
            v.local = {lx, ly};
            list.vertices.push_back(v);
        }
        list.indices.insert(list.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    // A rounded rectangle of half size (hw, hh) around (cx, cy), its quad wide enough for the soft edge.
    void RoundedRect(float cx, float cy, float hw, float hh, float radius, float softness, std::uint32_t colour) {
        UiVertex style;
        style.paint = UiPaint::Shape;
        style.colour = colour;
        style.shape[0] = hw, style.shape[1] = hh, style.shape[2] = radius, style.shape[3] = softness;
        // The quad and its local coordinates grow by the same margin, so one local unit stays one
        // pixel and local (0, 0) is the centre. Half width 60 with softness 8 around x 160 gives a
        // quad from 92 to 228 and local x from -68 to 68.
        const float mx = hw + softness, my = hh + softness;
        Quad(cx - mx, cy - my, cx + mx, cy + my, {-mx, -my}, {mx, my}, style);
    }
    void Solid(float x0, float y0, float x1, float y1, std::uint32_t colour) {
        UiVertex style;
        style.paint = UiPaint::Solid;
        style.colour = colour;
        Quad(x0, y0, x1, y1, {}, {}, style);
    }
    // Closes everything added since the last command into one command.
    UiDrawCommand& Command() {
        // Commands lie end to end in the index list: after a first command of 6 indices the next
        // starts at 6. With no new quads the count is 0. The returned reference points into the
        // vector, so it must be used before the next Command call.
        const std::uint32_t first =
            list.commands.empty() ? 0 : list.commands.back().firstIndex + list.commands.back().indexCount;
        list.commands.push_back({first, static_cast<std::uint32_t>(list.indices.size()) - first});
        return list.commands.back();
    }
};

class GlOverlayTest : public GlBackendTest {
protected:
    Image RenderWithUi(const UiDrawList& ui, float renderScale = 1.0f) {
        backend_->Draw(Black(renderScale), kWidth, kHeight);
        backend_->DrawOverlay(ui);
        Image image;
        EXPECT_TRUE(backend_->ReadPixels(image.rgba, image.width, image.height));
        return image;
    }
    // The pixel at framebuffer (x, y), y up, as the read-back (top row first) holds it.
    static Color At(const Image& image, int x, int y, int radius = 0) {
        // Framebuffer y 0 is row 179 of the image. A radius of 3 averages 7 by 7 pixels.
        const int row = kHeight - 1 - y;
        return image.Mean(x - radius, row - radius, x + radius + 1, row + radius + 1);
    }
};

TEST_F(GlOverlayTest, ASoftRoundedRectIsOpaqueInsideClearOutsideAndInBetweenOnItsEdge) {
    // The same pixel limits must hold with the scene rendered at half scale, so the interface may
    // neither move nor soften with it.
    for (const float renderScale : {1.0f, 0.5f}) {
        SCOPED_TRACE(renderScale);
        UiBuilder ui;
        ui.RoundedRect(160, 90, 60, 40, 16, 8, kWhite);
        ui.Command();
        const Image image = RenderWithUi(ui.list, renderScale);
        EXPECT_GT(At(image, 160, 90, 3).g, 250.0f) << "centre";
        EXPECT_GT(At(image, 160 + 50, 90 + 30).g, 250.0f) << "inside, near a corner";
        EXPECT_LT(At(image, 160 + 75, 90).g, 5.0f) << "outside the soft edge";
        // The corner's arc is centred 44 right and 24 up from the middle. This point is (14, 14)
        // from there, about 19.8 pixels and so outside the radius of 16; the one at (50, 30) is
        // only about 8.5 away.
        EXPECT_LT(At(image, 160 + 58, 90 + 38).g, 5.0f) << "cut off by the rounded corner";
        const float edge = At(image, 160 + 60, 90).g;
        EXPECT_GT(edge, 60.0f) << "the edge is part covered";
        EXPECT_LT(edge, 200.0f) << "the edge is part covered";
        EXPECT_GT(At(image, 160 + 58, 90).g, edge) << "coverage falls across the edge";
        EXPECT_LT(At(image, 160 + 62, 90).g, edge) << "coverage falls across the edge";
        EXPECT_EQ(At(image, 160, 90).a, 255.0f) << "the frame stays opaque";
    }
}

TEST_F(GlOverlayTest, TranslucentColourBlendsOverTheFrameInDisplaySpace) {
    UiBuilder ui;
    ui.Solid(0, 0, kWidth, kHeight, 0x80ffffffu); // white at alpha 128
    ui.Command();
    const Color c = At(RenderWithUi(ui.list), 100, 100, 2);
    // White at alpha 128 over black gives 128 when the stored values are blended directly.
    // Blending in linear light and encoding to sRGB afterwards would give about 188, well outside
    // the tolerance.
    EXPECT_NEAR(c.r, 128.0f, 2.0f);
    EXPECT_NEAR(c.b, 128.0f, 2.0f);
}

TEST_F(GlOverlayTest, AGlyphShowsItsAtlasCoverageInItsColourAndFollowsAtlasChanges) {
    TinyAtlas atlas(8, 4);
    atlas.FillColumns(0, 4, 255); // left half covered
    UiBuilder ui;
    UiVertex glyph;
    glyph.paint = UiPaint::Glyph;
    glyph.colour = kRed;
    // Texel y 0 is the atlas's first row; the quad maps it to the top, as the text does.
    ui.Quad(100, 40, 180, 80, {0, 4}, {8, 0}, glyph);
    ui.Command();
    ui.list.atlas = &atlas;
    Image image = RenderWithUi(ui.list);
    // Eight texels span 80 pixels, so the covered columns 0 to 3 fill x 100 to 140. Both samples
    // keep well away from that border, where filtering could mix the halves.
    EXPECT_TRUE(Reddish(At(image, 110, 60, 3))) << "covered half";
    EXPECT_LT(Luma(At(image, 170, 60, 3)), 5.0f) << "uncovered half";
    EXPECT_LT(Luma(At(image, 90, 60, 3)), 5.0f) << "outside the quad";

    // The list and the atlas's address stay the same here; the raised version and the dirty rows
    // are what announce the new contents.
    atlas.FillColumns(0, 4, 0);
    atlas.FillColumns(4, 8, 255);
    image = RenderWithUi(ui.list);
    EXPECT_LT(Luma(At(image, 110, 60, 3)), 5.0f) << "the changed rows were uploaded";
    EXPECT_TRUE(Reddish(At(image, 170, 60, 3)));
}

TEST_F(GlOverlayTest, AClipRectKeepsACommandInsideIt) {
    UiBuilder ui;
    ui.Solid(0, 0, kWidth, kHeight, kWhite);
    UiDrawCommand& command = ui.Command();
    command.clipped = true;
    // The clip covers x 40 to 100 and y 30 to 80 with y up. Were y taken from the top, it would
    // cover y 100 to 150 and the inside sample at y 55 would be black. The first four outside
    // points lie 5 pixels beyond one side each.
    command.clipX = 40, command.clipY = 30, command.clipWidth = 60, command.clipHeight = 50;
    const Image image = RenderWithUi(ui.list);
    EXPECT_GT(At(image, 70, 55, 3).g, 250.0f) << "inside the clip";
    for (const auto& [x, y] : {std::pair{35, 55}, {105, 55}, {70, 25}, {70, 85}, {200, 150}}) {
        EXPECT_LT(At(image, x, y).g, 5.0f) << "outside the clip at " << x << "," << y;
    }
}

TEST_F(GlOverlayTest, EachCommandWithTrianglesIsOneDrawCall) {
    UiBuilder ui;
    ui.Solid(0, 0, 10, 10, kWhite);
    ui.Command();
    ui.Command(); // nothing in it
    ui.Solid(20, 0, 30, 10, kWhite);
    ui.Solid(40, 0, 50, 10, kWhite);
    UiDrawCommand& clipped = ui.Command();
    clipped.clipped = true;
    clipped.clipWidth = clipped.clipHeight = 100;
    ui.RoundedRect(100, 100, 10, 10, 3, 1, kWhite);
    ui.Command();
    backend_->Draw(Black(), kWidth, kHeight);
    // Taken between the two draws, so the frame's own calls are left out of the differences.
    const GraphicsStats before = backend_->stats();
    backend_->DrawOverlay(ui.list);
    EXPECT_EQ(backend_->stats().drawCalls - before.drawCalls, 3);
    // The three filled commands hold 1, 2 and 1 quads, which makes 4 quads and 8 triangles; the
    // empty command must add no call.
    EXPECT_EQ(backend_->stats().triangles - before.triangles, 8);
}

TEST_F(GlOverlayTest, TheNextFrameShowsNoInterfaceUntilItIsDrawnAgain) {
    UiBuilder ui;
    ui.Solid(0, 0, kWidth, kHeight, kWhite);
    ui.Command();
    RenderWithUi(ui.list);
    backend_->Draw(Black(), kWidth, kHeight);
    Image image;
    ASSERT_TRUE(backend_->ReadPixels(image.rgba, image.width, image.height));
    EXPECT_LT(Luma(At(image, 100, 100, 2)), 5.0f);
}

TEST_F(GlOverlayTest, AListPointingPastItsVerticesIsNotDrawn) {
    UiBuilder ui;
    ui.Solid(0, 0, kWidth, kHeight, kWhite);
    ui.Command();
    UiDrawList pastVertices = ui.list;
    // The list has only four vertices and six indices, so index 99 and a count of 60 each reach
    // past the end. Both are spoilt in copies, which keeps the original list usable for the last
    // check.
    pastVertices.indices[2] = 99;
    UiDrawList pastIndices = ui.list;
    pastIndices.commands[0].indexCount = 60;
    for (const UiDrawList* bad : {&pastVertices, &pastIndices}) {
        const Image image = RenderWithUi(*bad);
        EXPECT_LT(Luma(At(image, 100, 100, 2)), 5.0f);
        EXPECT_FALSE(backend_->contextLost());
    }
    EXPECT_GT(At(RenderWithUi(ui.list), 100, 100, 2).g, 250.0f) << "a sound list still draws after";
}

} // namespace
} // namespace dino::gltest
