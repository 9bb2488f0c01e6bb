/*
 * Draws small scenes through the GL backend and judges the result by the pixels read back and by
 * the backend's counters for triangles, draw calls and GPU bytes. A test builds a draw list,
 * renders it and samples the image at fixed spots or where a world point projects to. Thresholds
 * are loose where shading may vary and exact where a count or an unchanged frame is expected. Many
 * tests render several lists on the fixture's one backend, so they also cover what it carries over
 * from one frame to the next.
 */
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "GlTestSupport.h"
#include "platform/backend/gl/GlTestHooks.h"

namespace dino::gltest {
namespace {

// Far more red than green or blue, so that Reddish can tell it from the sky and from the grey
// floors even once it is shaded.
constexpr Color kRed{0.85f, 0.15f, 0.1f, 1.0f};

// The camera sits at the origin and looks along +z. A cube of side 1.5 centred at z = 3 has its
// front face at 2.25, square to the view and around the middle of the image.
DrawList CubeAhead(Color color = kRed) {
    DrawList list = LookAt({0, 0, 0}, {0, 0, 1});
    list.batches.push_back(Batch(Cube(), {Placed({0, 0, 3}, 1.5f)}, color));
    return list;
}

// The camera looks down on a cube from a corner, so its top and two sides face it.
DrawList CubeFromACorner(Color color = kRed) {
    // From here the faces towards +x, +y and -z are visible. Tests that sample the -z face depend
    // on the camera's negative z.
    DrawList list = LookAt({2.2f, 2.5f, -2.2f}, {0, 0, 0});
    // The light's direction has a different slope to each visible face, so lighting gives the top
    // and the sides different brightness.
    SetLight(list, {0.3f, -1.0f, 0.6f}, {0, 0, 0}, 5.0f, false);
    list.batches.push_back(Batch(Cube(), {Placed({0, 0, 0}, 1.5f)}, color));
    return list;
}

struct QualityCase {
    const char* name;
    QualityLevelSettings quality;
};

TEST_F(GlBackendTest, CubeAheadCoversTheCentreAndLeavesTheCornersToTheSkyAtEveryQualityLevel) {
    // The plain level comes first and last: the second time it has to work with whatever the
    // levels in between left behind in the backend.
    const QualityCase cases[] = {
        {"plain", {0, 0, 1.0f}},
        {"multisampled", {0, 4, 1.0f}},
        {"half scale", {0, 0, 0.5f}},
        {"shadows, supersampled", {1024, 2, 1.5f}},
        {"edge filter", {0, 0, 1.0f, 250.0f, 1.0f, 60.0f, 60.0f, true}},
        {"edge filter scaling a half-size view", {0, 0, 0.5f, 250.0f, 1.0f, 60.0f, 60.0f, true}},
        {"plain again", {0, 0, 1.0f}},
    };
    for (const QualityCase& c : cases) {
        SCOPED_TRACE(c.name);
        DrawList list = CubeAhead();
        list.quality = c.quality;
        list.light.shadows = c.quality.shadows();
        const Image image = Render(list);
        // The image read back has the window's size at every render scale; half scale and 1.5
        // change only the size drawn at internally.
        ASSERT_EQ(image.width, kWidth);
        ASSERT_EQ(image.height, kHeight);
        EXPECT_TRUE(Reddish(image.Mean(kWidth / 2 - 10, kHeight / 2 - 10, kWidth / 2 + 10, kHeight / 2 + 10)));
        for (const auto& [x, y] : {std::pair{4, 4}, {kWidth - 5, 4}, {4, kHeight - 5}, {kWidth - 5, kHeight - 5}}) {
            const Color corner = image.MeanAround(x, y);
            // Sky is told by blue leading red by more than 20 of 255, which the red cube cannot
            // do.
            EXPECT_GT(corner.b, corner.r + 20.0f) << "corner " << x << "," << y << " is not sky";
        }
        // A cube is 6 faces of 2 triangles, and the sky is a single one. That makes 13, or 14 when
        // the edge filter adds its own full-screen triangle.
        EXPECT_EQ(backend_->stats().triangles, 12 + 1 + (c.quality.postAntialias ? 1 : 0)); // cube, sky, filter
        EXPECT_FALSE(backend_->contextLost());
    }
}

TEST_F(GlBackendTest, RenderTargetsFollowTheQualityLevelAtOnce) {
    // Each level differs from an earlier one in one respect, so the differences in bytes below can
    // be put down to one target: samples, then the shadow map, then the scale.
    const QualityLevelSettings levels[] = {{0, 0, 1.0f}, {0, 4, 1.0f}, {2048, 4, 1.0f}, {0, 0, 0.5f}};
    std::vector<std::int64_t> bytes;
    for (const QualityLevelSettings& quality : levels) {
        DrawList list = CubeAhead();
        list.quality = quality;
        Render(list);
        bytes.push_back(backend_->stats().gpuBytes);
    }
    const std::int64_t pixels = std::int64_t{kWidth} * kHeight;
    // A sample takes 4 bytes of colour and 4 of depth, so four take 32 a pixel. The single-sample
    // depth of 4 bytes goes away, which leaves 28 more bytes a pixel.
    EXPECT_EQ(bytes[1] - bytes[0], pixels * (4 * 8 - 4)) << "four samples of colour and depth replace one of depth";
    // Four bytes a texel, 16777216 in all. The samples are the same in both levels and cancel out.
    EXPECT_EQ(bytes[2] - bytes[1], std::int64_t{2048} * 2048 * 4) << "a 2048 shadow map";
    EXPECT_LT(bytes[3], bytes[0]) << "half scale draws a quarter of the pixels";
}

// Luma on the 0 to 255 scale of the stored bytes. Alpha is fixed at 255, so what the framebuffer
// holds there has no effect. The caller keeps x and y inside the image.
float PixelLuma(const Image& image, int x, int y) {
    const std::uint8_t* p = image.rgba.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
    return Luma(Color{float(p[0]), float(p[1]), float(p[2]), 255.0f});
}

// Both images must have the same size, since the index is worked out from the first one's width
// and used for both. Alpha is left out.
int LargestChannelDifference(const Image& a, const Image& b, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * a.width + x) * 4;
    int largest = 0;
    for (std::size_t c = 0; c < 3; ++c) {
        largest = std::max(largest, std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])));
    }
    return largest;
}

// Squared steps in luma between neighbouring pixels, summed: a hard stair-stepped outline has
// more of it than one whose steps are blended over several pixels.
double StepEnergy(const Image& image) {
    // Squaring is what tells the two apart: one step of 100 adds 10000, while the same rise in
    // four steps of 25 adds only 2500.
    double sum = 0.0;
    // Both loops stop one short, so that the pixel to the right and the one below exist.
    for (int y = 0; y + 1 < image.height; ++y) {
        for (int x = 0; x + 1 < image.width; ++x) {
            const double here = PixelLuma(image, x, y);
            const double right = PixelLuma(image, x + 1, y) - here, below = PixelLuma(image, x, y + 1) - here;
            sum += right * right + below * below;
        }
    }
    return sum;
}

// The widest luma range among the pixels within two of (x, y): zero on a flat face or the sky.
float LocalContrast(const Image& image, int x, int y) {
    // Starts as an inverted range; the first pixel read sets both ends.
    float lo = 255.0f, hi = 0.0f;
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            // At the border the window repeats edge pixels instead of reading outside the image.
            const int px = std::clamp(x + dx, 0, image.width - 1), py = std::clamp(y + dy, 0, image.height - 1);
            lo = std::min(lo, PixelLuma(image, px, py));
            hi = std::max(hi, PixelLuma(image, px, py));
        }
    }
    return hi - lo;
}

// The cube seen from a corner has slanted outlines and inner edges, stair-stepped without
// multisampling. The filter must soften them and leave every pixel away from an edge as it was.
TEST_F(GlBackendTest, TheEdgeFilterSoftensOutlinesAndLeavesFlatAreasAlone) {
    DrawList list = CubeFromACorner();
    const Image plain = Render(list);
    const std::int32_t plainCalls = backend_->stats().drawCalls;
    list.quality.postAntialias = true;
    const Image filtered = Render(list);
    const std::int32_t filteredCalls = backend_->stats().drawCalls;
    list.quality.postAntialias = false;
    // The third frame repeats the first one's settings and has to match it byte for byte, so the
    // filter may leave nothing behind.
    const Image plainAgain = Render(list);
    ASSERT_EQ(filtered.width, plain.width);
    ASSERT_EQ(filtered.height, plain.height);
    EXPECT_EQ(plainAgain.rgba, plain.rgba) << "switching the filter off takes effect at once";
    EXPECT_EQ(filteredCalls, plainCalls + 1) << "the filter is one full-screen draw";

    int changed = 0, changedAwayFromEdges = 0;
    for (int y = 0; y < plain.height; ++y) {
        for (int x = 0; x < plain.width; ++x) {
            // Differences of up to 4 of 255 do not count as a change, which leaves room for
            // rounding in the extra pass.
            if (LargestChannelDifference(plain, filtered, x, y) > 4) {
                ++changed;
                // Contrast is measured in the unfiltered image, where the edges are still hard. A
                // changed pixel with less than 12 of range around it had no edge nearby to blend.
                changedAwayFromEdges += LocalContrast(plain, x, y) < 12.0f ? 1 : 0;
            }
        }
    }
    EXPECT_GT(changed, 100) << "the outline's steps are blended";
    EXPECT_EQ(changedAwayFromEdges, 0) << "flat areas keep their colour";
    // Guards against a filter that changes pixels without smoothing them: the summed squared steps
    // must fall by more than 40 percent.
    EXPECT_LT(StepEnergy(filtered), 0.6 * StepEnergy(plain)) << "the outline is smoother, not noisier";
}

TEST_F(GlBackendTest, EveryInstanceOfABatchIsDrawnInOneCall) {
    constexpr int kCount = 7;
    DrawList list = LookAt({0, 0, -10}, {0, 0, 0});
    std::vector<Matrix4x4> worlds;
    for (int i = 0; i < kCount; ++i) {
        // With 7 copies the centres run from -4.8 to 4.8 in steps of 1.6. Cubes of side 0.8 leave
        // gaps as wide as themselves, so the copies do not merge in the row scanned below.
        worlds.push_back(Placed({(i - kCount / 2) * 1.6f, 0, 0}, 0.8f));
    }
    list.batches.push_back(Batch(Cube(), worlds, kRed));
    const Image image = Render(list);
    int blobs = 0;
    bool inside = false;
    for (int x = 0; x < kWidth; ++x) {
        const bool red = Reddish(image.MeanAround(x, kHeight / 2, 0));
        // Counts the changes from not red to red along the middle row, so a cube adds one however
        // many pixels wide it is.
        blobs += red && !inside ? 1 : 0;
        inside = red;
    }
    EXPECT_EQ(blobs, kCount);
    EXPECT_EQ(backend_->stats().drawCalls, 2); // the batch and the sky
}

enum class ShadowKind : std::int32_t { Map = 0, Blob = 1, None = 2 };

struct ShadowCase {
    const char* name;
    ShadowKind kind;
    bool darker;
    std::int32_t mapSize = 1024; // 2048 and up take the wide filter
};

// A box hangs over a lit floor; the light comes in at 45 degrees, so its shadow falls beside it,
// where the camera sees open floor.
TEST_F(GlBackendTest, AShadowDarkensTheGroundUnderAnObjectOnlyWhenThereIsOne) {
    // The blob and the map are tried apart, and the last row turns both off. That row shows that
    // the dark spot comes from the shadow and not from the floor's ordinary shading.
    const ShadowCase cases[] = {
        {"shadow map", ShadowKind::Map, true},
        {"large shadow map", ShadowKind::Map, true, 2048},
        {"blob", ShadowKind::Blob, true},
        {"none", ShadowKind::None, false},
    };
    // The box hangs 2 above the floor and the light moves 1 sideways for each 1 down, so the
    // middle of the shadow lands at x = 2.
    const Vector3 shadowSpot{2.0f, 0.0f, 0.0f};
    const Vector3 openFloor{-2.5f, 0.0f, 0.0f};
    for (const ShadowCase& c : cases) {
        SCOPED_TRACE(c.name);
        DrawList list = LookAt({0, 9, -7}, {0, 0, 0});
        list.environment.fog = false;
        SetLight(list, {1, -1, 0}, {0, 0, 0}, 8.0f, c.kind == ShadowKind::Map);
        list.quality.shadowMapSize = c.kind == ShadowKind::Map ? c.mapSize : 0;
        const Color grey{0.7f, 0.7f, 0.7f, 1};
        Matrix4x4 floor = Placed({0, -0.05f, 0}, 1.0f);
        // Entries 0, 5 and 10 are the scale on the diagonal. A thickness of 0.1 around y = -0.05
        // puts the top at exactly 0, the height of both sampled spots.
        floor.m[0] = 16.0f, floor.m[5] = 0.1f, floor.m[10] = 16.0f;
        list.batches.push_back(Batch(Cube(), {floor}, grey));
        list.batches.push_back(Batch(Cube(), {Placed({0, 2.0f, 0}, 1.2f)}, grey));
        if (c.kind == ShadowKind::Blob) {
            // The blob is placed by hand at the spot the light would give, so this row tests how
            // it is drawn and not how its place is found.
            list.blobShadows.push_back({shadowSpot, 1.0f});
        }
        const Image image = Render(list);
        const Vector2 dark = Project(list, shadowSpot), open = Project(list, openFloor);
        // A ratio between two spots of the same grey floor cancels the colour and the overall
        // brightness. The limits 0.8 and 0.93 leave a gap, so a faint result passes as neither.
        const float ratio =
            Luma(image.MeanAround(int(dark.x), int(dark.y), 3)) / Luma(image.MeanAround(int(open.x), int(open.y), 3));
        if (c.darker) {
            EXPECT_LT(ratio, 0.8f);
        } else {
            EXPECT_GT(ratio, 0.93f);
        }
    }
}

// The batch holds one copy, so a shadowFirst of 1 leaves the shadow run [1, 1) empty and a
// viewCount of 0 does the same to the colour run [0, 0).
struct RunCase {
    const char* name;
    std::int32_t shadowFirst;
    std::int32_t viewCount;
    bool boxSeen;
    bool shadowSeen;
};

// The hanging box of the test above as the only copy of its batch, in each run a draw list can
// put it: the colour pass draws [0, viewCount), the shadow pass [shadowFirst, size).
TEST_F(GlBackendTest, EachPassDrawsOnlyItsOwnRunOfABatch) {
    const RunCase cases[] = {
        {"in the view and casting", 0, 1, true, true},
        {"in the view only", 1, 1, true, false},
        {"casting from outside the view", 0, 0, false, true},
    };
    const Vector3 shadowSpot{2.0f, 0.0f, 0.0f};
    const Vector3 openFloor{-2.5f, 0.0f, 0.0f};
    const Vector3 boxSpot{0.0f, 2.0f, 0.0f};
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        DrawList list = LookAt({0, 9, -7}, {0, 0, 0});
        list.environment.fog = false;
        SetLight(list, {1, -1, 0}, {0, 0, 0}, 8.0f, true);
        list.quality.shadowMapSize = 1024;
        const Color grey{0.7f, 0.7f, 0.7f, 1};
        Matrix4x4 floor = Placed({0, -0.05f, 0}, 1.0f);
        floor.m[0] = 16.0f, floor.m[5] = 0.1f, floor.m[10] = 16.0f;
        list.batches.push_back(Batch(Cube(), {floor}, grey));
        // The floor is kept out of the shadow pass, so darkness on it can come only from the box.
        list.batches.back().castsShadows = false;
        // Red, unlike the floor, so that the sample at its place tells the box from the grey seen
        // when it is not drawn.
        list.batches.push_back(Batch(Cube(), {Placed(boxSpot, 1.2f)}, {0.9f, 0.1f, 0.1f, 1}));
        list.batches.back().shadowFirst = c.shadowFirst;
        list.batches.back().viewCount = c.viewCount;
        // Both flags are derived from the same numbers as the runs, so that the batch never
        // contradicts itself: a batch with an empty run also says that it takes no part in that
        // pass.
        list.batches.back().castsShadows = c.shadowFirst < 1;
        list.batches.back().shadowOnly = c.viewCount == 0;
        const Image image = Render(list);
        const Vector2 dark = Project(list, shadowSpot), open = Project(list, openFloor), box = Project(list, boxSpot);
        const float ratio =
            Luma(image.MeanAround(int(dark.x), int(dark.y), 3)) / Luma(image.MeanAround(int(open.x), int(open.y), 3));
        // Compared as booleans, so that a shadow which should not be there fails just as a missing
        // one does.
        EXPECT_EQ(ratio < 0.8f, c.shadowSeen) << ratio;
        EXPECT_EQ(Reddish(image.MeanAround(int(box.x), int(box.y), 3)), c.boxSeen);
    }
}

struct FallbackCase {
    const char* name;
    bool breakLighting;
};

// The flat fallback paints every face the same colour; lighting shades the top and the sides
// apart.
TEST_F(GlBackendTest, ALitShaderThatDoesNotCompileFallsBackToFlatColour) {
    const FallbackCase cases[] = {{"broken", true}, {"intact", false}};
    for (const FallbackCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be set before MakeBackend, whose shader building is what the hook changes. The
        // lambda refers to the loop's case, so it must not stay installed beyond this round.
        gl::SetShaderSourceHookForTests([&](std::string_view program, std::string&, std::string& fragment) {
            if (c.breakLighting && program.starts_with("lit.")) {
                fragment += "\nthis is not a shader;\n";
            }
        });
        auto backend = MakeBackend();
        // Cleared before the assertion, which would leave the test at once and let the hook reach
        // the backends of later tests.
        gl::SetShaderSourceHookForTests({});
        ASSERT_NE(backend, nullptr);
        const DrawList list = CubeFromACorner();
        const Image image = Render(list, backend.get());
        // The middle of the top face: half of the side of 1.5 is 0.75. The next point lies on the
        // -z face, a little off its centre.
        const Vector2 top = Project(list, {0, 0.75f, 0});
        const Vector2 side = Project(list, {0.3f, -0.3f, -0.75f});
        const Color a = image.MeanAround(int(top.x), int(top.y));
        const Color b = image.MeanAround(int(side.x), int(side.y));
        EXPECT_TRUE(Reddish(a));
        EXPECT_TRUE(Reddish(b));
        if (c.breakLighting) {
            // The fallback puts the batch's colour out unshaded: 0.85 * 255 is 216.75, give or
            // take 3.
            EXPECT_NEAR(a.r, kRed.r * 255.0f, 3.0f);
            EXPECT_NEAR(Luma(a), Luma(b), 2.0f);
        } else {
            EXPECT_GT(std::abs(Luma(a) - Luma(b)), 8.0f);
        }
    }
}

TEST_F(GlBackendTest, AMeshWithoutNormalsIsDrawnWithFlatOnes) {
    Mesh bare = Cube();
    bare.normals.clear();
    bare.name = "bare cube";
    DrawList list = CubeFromACorner();
    // The batch holds only a pointer, so the changed mesh must live until the list has been
    // rendered.
    list.batches.front().mesh = &bare;
    const Image image = Render(list);
    const Color top = image.MeanAround(int(Project(list, {0, 0.75f, 0}).x), int(Project(list, {0, 0.75f, 0}).y));
    const Vector2 sidePoint = Project(list, {0.3f, -0.3f, -0.75f});
    const Color side = image.MeanAround(int(sidePoint.x), int(sidePoint.y));
    EXPECT_TRUE(Reddish(top));
    EXPECT_TRUE(Reddish(side));
    EXPECT_GT(std::abs(Luma(top) - Luma(side)), 8.0f) << "each face is lit by its own normal";
}

TEST_F(GlBackendTest, AMeshWithIndicesPastItsVerticesIsLeftOutAndTheRestDrawn) {
    Mesh broken = Cube();
    // One index now points past the last vertex; the rest of the mesh stays valid, so only a check
    // of the indices can notice it.
    broken.indices[4] = static_cast<std::uint32_t>(broken.positions.size() + 10);
    DrawList list = CubeAhead();
    // Blue and twice the size around the same centre: its front face would be at 1.5, before the
    // red one at 2.25. If it were drawn at all, it could hide the red cube.
    list.batches.push_back(Batch(broken, {Placed({0, 0, 3}, 3.0f)}, {0.1f, 0.1f, 0.9f, 1}));
    const Image image = Render(list);
    EXPECT_TRUE(Reddish(image.MeanAround(kWidth / 2, kHeight / 2)));
}

TEST_F(GlBackendTest, AZeroSizeFramebufferDrawsNothing) {
    const Image before = Render(CubeAhead());
    const GraphicsStats stats = backend_->stats();
    for (const auto& [w, h] : {std::pair{0, 0}, {0, kHeight}, {kWidth, 0}, {-5, -5}}) {
        // Green, so that a draw which did go through would show as a change from the red frame.
        backend_->Draw(CubeAhead({0.1f, 0.9f, 0.1f, 1}), w, h);
    }
    Image after;
    ASSERT_TRUE(backend_->ReadPixels(after.rgba, after.width, after.height));
    // The last real frame stays readable, and its counters stand, after draws with a zero or
    // negative size.
    EXPECT_EQ(after.rgba, before.rgba);
    EXPECT_EQ(backend_->stats().drawCalls, stats.drawCalls);

    auto fresh = MakeBackend();
    fresh->Draw(CubeAhead(), 0, 0);
    std::vector<std::uint8_t> pixels;
    std::int32_t w = 0, h = 0;
    EXPECT_FALSE(fresh->ReadPixels(pixels, w, h)) << "nothing was drawn yet";
}

// Joint 1 carries the mesh into view; unskinned, joint 0's matrix is the whole placement.
TEST_F(GlBackendTest, SkinnedDrawsFollowTheirJointsOrTheirWorldMatrix) {
    Mesh rigged = Cube();
    // Every vertex hangs on joint 1 with its full weight, and the bind poses are identity. The
    // skinned cube therefore stands where the second matrix puts it, in the middle.
    rigged.boneIndices.assign(rigged.positions.size(), {1, 0, 0, 0});
    rigged.boneWeights.assign(rigged.positions.size(), {1, 0, 0, 0});
    rigged.bindPoses.assign(2, Matrix4x4::Identity());
    struct Case {
        const char* name;
        bool skinned;
        int expectedX;
    };
    const Case cases[] = {{"skinned", true, kWidth / 2}, {"unskinned", false, kWidth / 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawList list = LookAt({0, 0, 0}, {0, 0, 1});
        SkinnedDraw draw;
        draw.mesh = &rigged;
        const Vector3 left{-3.2f, 0, 5};
        draw.skinMatrices = {Placed(left, 1.0f), Placed({0, 0, 5}, 1.0f)};
        draw.skinned = c.skinned;
        draw.colors = {kRed};
        draw.rendererSerial = 1;
        list.skinned.push_back(draw);
        const Image image = Render(list);
        // The position checked is the projected one; expectedX only goes into the failure message.
        const int x = c.skinned ? kWidth / 2 : int(Project(list, left).x);
        EXPECT_TRUE(Reddish(image.MeanAround(x, kHeight / 2))) << "expected near x=" << c.expectedX;
        const int other = c.skinned ? int(Project(list, left).x) : kWidth / 2;
        // The other place must be empty, so a mesh drawn at both or stretched between them fails
        // too.
        EXPECT_FALSE(Reddish(image.MeanAround(other, kHeight / 2)));
    }
}

// A blend shape that moves every vertex sideways: the weight takes effect, and taking it back
// puts the mesh back.
TEST_F(GlBackendTest, BlendShapeWeightsMoveTheMeshEachTimeTheyChange) {
    Mesh shaped = Cube();
    shaped.blendShapes.push_back({"aside", std::vector<Vector3>(shaped.positions.size(), {2.5f, 0, 0}), {}});
    const Vector3 centre{0, 0, 5};
    // Goes up, back and up again, with the same mesh and serial in each frame, so a shape left
    // over from the frame before would show.
    for (const float weight : {0.0f, 1.0f, 0.0f, 1.0f}) {
        SCOPED_TRACE(weight);
        DrawList list = LookAt({0, 0, 0}, {0, 0, 1});
        SkinnedDraw draw;
        draw.mesh = &shaped;
        draw.skinMatrices = {Placed(centre, 1.0f)};
        draw.skinned = false;
        draw.blendWeights = {weight};
        draw.colors = {kRed};
        draw.rendererSerial = 7;
        list.skinned.push_back(draw);
        const Image image = Render(list);
        const Vector2 moved = Project(list, centre + Vector3{2.5f, 0, 0});
        // The shift of 2.5 is more than the cube's side of 1, so the two places do not overlap and
        // exactly one of them is red in each frame.
        EXPECT_EQ(Reddish(image.MeanAround(kWidth / 2, kHeight / 2)), weight == 0.0f);
        EXPECT_EQ(Reddish(image.MeanAround(int(moved.x), int(moved.y))), weight == 1.0f);
    }
}

TEST_F(GlBackendTest, AParticleBrightensTheSkyWhereItIs) {
    DrawList list = LookAt({0, 0, 0}, {0, 1, 1});
    const Image clear = Render(list);
    // The point (0, 4, 4) lies on the camera's axis, so the sprite is centred in the image.
    list.particles.push_back({{0, 4, 4}, 2.0f, {1.0f, 0.9f, 0.2f, 1.0f}});
    const Image lit = Render(list);
    const Color before = clear.MeanAround(kWidth / 2, kHeight / 2), after = lit.MeanAround(kWidth / 2, kHeight / 2);
    EXPECT_GT(after.r, before.r + 40.0f);
    // Blue falls, so the sprite covers part of the sky; light that was only added could not lower
    // it.
    EXPECT_LT(after.b, before.b - 20.0f);
    const Color edge = lit.MeanAround(4, 4);
    EXPECT_NEAR(edge.b, clear.MeanAround(4, 4).b, 2.0f) << "the sprite is a disc, not the whole screen";
}

TEST_F(GlBackendTest, AMeshNoListNamesForAWhileIsReleased) {
    Mesh extra = Cube();
    DrawList with = CubeAhead();
    with.batches.push_back(Batch(extra, {Placed({0, 0, 3}, 1.0f)}, kRed));
    Render(with);
    const std::int64_t holding = backend_->stats().gpuBytes;
    const DrawList without = CubeAhead();
    // The mesh itself stays alive throughout, so its memory can be freed only because no list
    // names it any more. The 8 by 8 size keeps 200 frames cheap.
    for (int i = 0; i < 200; ++i) {
        backend_->Draw(without, 8, 8);
    }
    // Back to full size before comparing; otherwise the small render targets alone could make the
    // number fall.
    Render(without);
    EXPECT_LT(backend_->stats().gpuBytes, holding);
}

TEST_F(GlBackendTest, WritePngRoundTripsTheFrame) {
    const Image image = Render(CubeAhead());
    const std::string path = (std::filesystem::temp_directory_path() / "gl_backend_roundtrip.png").string();
    std::string error;
    ASSERT_TRUE(WritePng(path, image.rgba, image.width, image.height, error)) << error;
    int w = 0, h = 0, channels = 0;
    // Asks for four channels whatever the file holds, so the bytes can be compared directly with
    // the frame's RGBA.
    stbi_uc* loaded = stbi_load(path.c_str(), &w, &h, &channels, 4);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(w, image.width);
    EXPECT_EQ(h, image.height);
    // Exact equality covers the order of rows and channels as well as the values, as PNG loses
    // nothing.
    EXPECT_EQ(std::vector<std::uint8_t>(loaded, loaded + std::size_t(w) * h * 4), image.rgba);
    stbi_image_free(loaded);
    std::filesystem::remove(path);
}

TEST(WritePng, RefusesWhatIsNotAnImage) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> rgba;
        int width, height;
        std::string path;
    };
    const std::string ok = (std::filesystem::temp_directory_path() / "gl_backend_refused.png").string();
    // A 2 by 2 image needs 16 bytes, so 15 is one short. The last case has the right size and
    // fails on its missing folder instead.
    const Case cases[] = {
        {"empty", {}, 0, 0, ok},
        {"short", std::vector<std::uint8_t>(15, 0), 2, 2, ok},
        {"unwritable", std::vector<std::uint8_t>(16, 0), 2, 2, "/nonexistent-dir/x.png"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(WritePng(c.path, c.rgba, c.width, c.height, error)) << c.name;
        // The message has to name the path, also when the pixels are at fault.
        EXPECT_NE(error.find(c.path), std::string::npos) << c.name << ": " << error;
    }
    // Bad pixels must be refused before a file is created, so not even an empty one may remain.
    EXPECT_FALSE(std::filesystem::exists(ok));
}

} // namespace
} // namespace dino::gltest
