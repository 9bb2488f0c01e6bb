#pragma once
// What the GL backend tests share: one hidden window for the whole suite (the tests skip when
// there is no display), small scenes built from a camera and a light, and coarse pixel checks.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/DrawList.h"
#include "platform/GraphicsBackend.h"
#include "platform/Window.h"

namespace dino::gltest {

inline constexpr std::int32_t kWidth = 320;
inline constexpr std::int32_t kHeight = 180;

/// A read-back frame, top row first.
struct Image {
    std::vector<std::uint8_t> rgba;
    std::int32_t width = 0;
    std::int32_t height = 0;

    /// Mean colour (0..255 per channel) of the pixels in [x0, x1) × [y0, y1), clamped to the image.
    Color Mean(int x0, int y0, int x1, int y1) const;
    /// Mean colour of the square of `radius` pixels around (x, y).
    Color MeanAround(int x, int y, int radius = 2) const {
        return Mean(x - radius, y - radius, x + radius + 1, y + radius + 1);
    }
};

/// 0.299 r + 0.587 g + 0.114 b.
float Luma(Color c);
/// Whether `c` (0..255) is mostly red: red well above green and blue.
bool Reddish(Color c);

class GlBackendTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    /// A fresh backend on the suite's window (shader hooks apply to it).
    std::unique_ptr<GraphicsBackend> MakeBackend();
    /// Draws `list` at the suite's size with `backend` (the fixture's by default) and reads it back.
    Image Render(const DrawList& list, GraphicsBackend* backend = nullptr);

    static std::unique_ptr<Window>& window();
    std::unique_ptr<GraphicsBackend> backend_;
};

/// A list with a camera at `eye` looking at `target`, no shadows, no multisampling, scale 1.
DrawList LookAt(const Vector3& eye, const Vector3& target);
/// Translation, then uniform scale.
Matrix4x4 Placed(const Vector3& position, float scale = 1.0f);
/// Light travelling along `direction`, with an orthographic shadow box of half size `extent`
/// around `centre`.
void SetLight(DrawList& list, const Vector3& direction, const Vector3& centre, float extent, bool shadows);
/// Where `world` lands in the image (pixels, top row first).
Vector2 Project(const DrawList& list, const Vector3& world);
/// One batch of `mesh` with one instance per world matrix, all in `color`.
DrawBatch Batch(const Mesh& mesh, const std::vector<Matrix4x4>& worlds, Color color);
/// The built-in unit cube.
const Mesh& Cube();

} // namespace dino::gltest
