/*
 * Provides the window, backend, scenes and pixel measures that the GL tests share. The window is
 * opened once and kept, while SetUp makes a new backend for each test, or skips the test when
 * there is no display or window. Camera and light matrices are computed with glm, left-handed and
 * with clip depth from -1 to 1, and copied into Matrix4x4. A test typically builds a list with
 * LookAt, adds light and batches, draws it with Render, and uses Project to find where to measure.
 */
#include "GlTestSupport.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/Log.h"

namespace dino::gltest {
namespace {

glm::vec3 G(const Vector3& v) {
    return {v.x, v.y, v.z};
}

// A plain copy that keeps glm's column-major order, so a translation ends up in elements 12 to 14.
// The overload of G for matrices reads the same order back.
Matrix4x4 M(const glm::mat4& m) {
    Matrix4x4 out;
    std::memcpy(out.m.data(), glm::value_ptr(m), sizeof(float) * 16);
    return out;
}

glm::mat4 G(const Matrix4x4& m) {
    return glm::make_mat4(m.m.data());
}

// An empty DISPLAY counts as no display, the same as an unset one.
bool HaveDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

} // namespace

Color Image::Mean(int x0, int y0, int x1, int y1) const {
    // Clamping drops the pixels outside the image instead of counting them as black: columns [-2,
    // 3) average only 0, 1 and 2.
    x0 = std::clamp(x0, 0, width), x1 = std::clamp(x1, 0, width);
    y0 = std::clamp(y0, 0, height), y1 = std::clamp(y1, 0, height);
    double sum[4] = {0, 0, 0, 0};
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x, ++count) {
            const std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
            for (int c = 0; c < 4; ++c) {
                sum[c] += p[c];
            }
        }
    }
    // A rectangle wholly outside the image, or an empty image, gives zero in every channel instead
    // of a division by zero.
    const double n = count > 0 ? count : 1;
    return {float(sum[0] / n), float(sum[1] / n), float(sum[2] / n), float(sum[3] / n)};
}

float Luma(Color c) {
    return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}

bool Reddish(Color c) {
    return c.r > 90.0f && c.r > c.g + 50.0f && c.r > c.b + 50.0f;
}

// The static local is made on first use and lives until the process ends, so fixtures derived from
// this one share a single window.
std::unique_ptr<Window>& GlBackendTest::window() {
    static std::unique_ptr<Window> shared;
    return shared;
}

void GlBackendTest::SetUpTestSuite() {
    // This runs once for each suite using the fixture, so a window that is already open is kept. A
    // failed open leaves the pointer null, which SetUp turns into a skip.
    if (!HaveDisplay() || window()) {
        return;
    }
    Log::SetQuiet(true);
    WindowSettings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    settings.hidden = true;
    settings.vsync = false;
    std::string error;
    window() = OpenDesktopWindow(settings, error);
}

void GlBackendTest::TearDownTestSuite() {}

void GlBackendTest::SetUp() {
    if (!HaveDisplay()) {
        GTEST_SKIP() << "no display (run under xvfb-run -a)";
    }
    if (!window()) {
        GTEST_SKIP() << "no window with an ES 3.0 or GL 3.3 context";
    }
    backend_ = MakeBackend();
    ASSERT_NE(backend_, nullptr);
}

std::unique_ptr<GraphicsBackend> GlBackendTest::MakeBackend() {
    std::string error;
    auto backend = CreateGlBackend(*window(), error);
    EXPECT_NE(backend, nullptr) << error;
    return backend;
}

Image GlBackendTest::Render(const DrawList& list, GraphicsBackend* backend) {
    GraphicsBackend& target = backend ? *backend : *backend_;
    target.Draw(list, kWidth, kHeight);
    Image image;
    EXPECT_TRUE(target.ReadPixels(image.rgba, image.width, image.height));
    return image;
}

DrawList LookAt(const Vector3& eye, const Vector3& target) {
    DrawList list;
    list.hasCamera = true;
    DrawView& view = list.view;
    view.aspect = float(kWidth) / float(kHeight);
    view.fieldOfView = 60.0f;
    view.nearPlane = 0.3f;
    view.farPlane = 500.0f;
    // The view needs an up direction that is not parallel to the line of sight, so `eye` and
    // `target` must differ in more than height.
    const glm::mat4 v = glm::lookAtLH(G(eye), G(target), glm::vec3(0, 1, 0));
    const glm::mat4 p =
        glm::perspectiveLH_NO(glm::radians(view.fieldOfView), view.aspect, view.nearPlane, view.farPlane);
    view.view = M(v);
    view.projection = M(p);
    view.viewProjection = M(p * v);
    view.position = eye;
    view.forward = (target - eye).Normalized();
    list.quality.shadowMapSize = 0;
    list.quality.msaaSamples = 0;
    list.quality.renderScale = 1.0f;
    list.light.shadows = false;
    return list;
}

Matrix4x4 Placed(const Vector3& position, float scale) {
    // The matrix scales a point first and then moves it: position (2, 0, 0) with scale 3 takes (1,
    // 0, 0) to (5, 0, 0).
    return M(glm::scale(glm::translate(glm::mat4(1.0f), G(position)), glm::vec3(scale)));
}

void SetLight(DrawList& list, const Vector3& direction, const Vector3& centre, float extent, bool shadows) {
    const Vector3 d = direction.Normalized();
    // A light pointing almost straight up or down would be parallel to the usual up vector and
    // leave the view matrix undefined, so z is used then.
    const glm::vec3 up = std::abs(d.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    // The eye stands two extents back and the far plane is at four, which puts `centre` about
    // midway in depth: extent 10 gives an eye 20 away and a far plane at 40.
    const glm::mat4 v = glm::lookAtLH(G(centre - d * (extent * 2.0f)), G(centre), up);
    const glm::mat4 p = glm::orthoLH_NO(-extent, extent, -extent, extent, 0.1f, extent * 4.0f);
    list.light.direction = d;
    list.light.shadowViewProjection = M(p * v);
    list.light.shadows = shadows;
}

Vector2 Project(const DrawList& list, const Vector3& world) {
    const glm::vec4 clip = G(list.view.viewProjection) * glm::vec4(G(world), 1.0f);
    const glm::vec3 ndc = glm::vec3(clip) / clip.w;
    // Clip y points up and image rows go down, hence the flip; a point on the view axis lands at
    // (160, 90). The point must lie in front of the camera for the division by w to make sense.
    return {(ndc.x * 0.5f + 0.5f) * kWidth, (1.0f - (ndc.y * 0.5f + 0.5f)) * kHeight};
}

DrawBatch Batch(const Mesh& mesh, const std::vector<Matrix4x4>& worlds, Color color) {
    DrawBatch batch;
    // The batch keeps only the address, so the mesh must outlive it.
    batch.mesh = &mesh;
    for (const Matrix4x4& world : worlds) {
        batch.instances.push_back({world, color});
    }
    return batch;
}

namespace {

// Four corners per face, wound so that cross(b - a, c - a) points out, as meshes are.
Mesh MakeCube() {
    Mesh mesh;
    mesh.name = "test cube";
    const Vector3 normals[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vector3& n : normals) {
        const Vector3 u = std::abs(n.y) > 0.5f ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
        // With v = n × u, u × v is n again, so the corner order below faces outwards for every
        // normal. For n = (1, 0, 0), u is (0, 1, 0), v is (0, 0, 1) and the first corner is (0.5,
        // -0.5, -0.5).
        const Vector3 v = Cross(n, u);
        const auto base = static_cast<std::uint32_t>(mesh.positions.size());
        for (const auto& [a, b] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}}) {
            mesh.positions.push_back((n + u * a + v * b) * 0.5f);
            mesh.normals.push_back(n);
        }
        mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    mesh.subMeshes.push_back({0, static_cast<std::uint32_t>(mesh.indices.size())});
    return mesh;
}

} // namespace

const Mesh& Cube() {
    static const Mesh cube = MakeCube();
    return cube;
}

} // namespace dino::gltest
