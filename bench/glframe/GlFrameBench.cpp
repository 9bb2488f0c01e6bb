// The whole rendered frame on this machine's GL at 1280×720: a game-sized draw list (terrain,
// trees, three kinds of food, power-ups, 20 skinned dinosaurs with blend shapes, particles)
// submitted, presented and finished. Needs a display (run under xvfb-run -a); without one it
// reports an error instead of a figure.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "platform/GraphicsBackend.h"
#include "platform/Log.h"
#include "platform/Window.h"

namespace dino {
namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kEnemies = 20;
constexpr int kJoints = 24;

Matrix4x4 ToMatrix(const glm::mat4& m) {
    Matrix4x4 out;
    std::memcpy(out.m.data(), glm::value_ptr(m), sizeof(out.m));
    return out;
}

float Height(float x, float z) {
    return 2.5f * std::sin(x * 0.05f) * std::cos(z * 0.04f) + 0.8f * std::sin(x * 0.21f + z * 0.13f);
}

Mesh Terrain() {
    constexpr int cells = 96;
    constexpr float size = 200.0f;
    Mesh mesh;
    mesh.name = "terrain";
    for (int j = 0; j <= cells; ++j) {
        for (int i = 0; i <= cells; ++i) {
            const float x = (i / float(cells) - 0.5f) * size, z = (j / float(cells) - 0.5f) * size;
            const float h = Height(x, z);
            mesh.positions.push_back({x, h, z});
            const float dx = Height(x + 0.5f, z) - Height(x - 0.5f, z), dz = Height(x, z + 0.5f) - Height(x, z - 0.5f);
            mesh.normals.push_back(Vector3{-dx, 1.0f, -dz}.Normalized());
            mesh.colors.push_back(h > 1.5f ? Color{0.72f, 0.70f, 0.38f, 1} : Color{0.45f, 0.72f, 0.30f, 1});
        }
    }
    for (int j = 0; j < cells; ++j) {
        for (int i = 0; i < cells; ++i) {
            const std::uint32_t a = j * (cells + 1) + i, b = a + 1, c = a + cells + 1, d = c + 1;
            mesh.indices.insert(mesh.indices.end(), {a, c, d, a, d, b});
        }
    }
    mesh.subMeshes.push_back({0, std::uint32_t(mesh.indices.size())});
    return mesh;
}

// A ring-built solid of revolution along y: radius(t) for t in 0..1 over `height`.
template <typename Radius>
Mesh Lathe(const std::string& name, int rings, int sides, float height, Radius radius, Color color) {
    Mesh mesh;
    mesh.name = name;
    for (int r = 0; r <= rings; ++r) {
        const float t = r / float(rings);
        for (int s = 0; s < sides; ++s) {
            const float a = s * 6.2831853f / sides;
            const Vector3 out{std::cos(a), 0.0f, std::sin(a)};
            mesh.positions.push_back(out * radius(t) + Vector3{0, t * height, 0});
            mesh.normals.push_back(out);
            mesh.colors.push_back(color);
        }
    }
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < sides; ++s) {
            const std::uint32_t a = r * sides + s, b = r * sides + (s + 1) % sides, c = a + sides, d = b + sides;
            mesh.indices.insert(mesh.indices.end(), {a, c, d, a, d, b});
        }
    }
    mesh.subMeshes.push_back({0, std::uint32_t(mesh.indices.size())});
    return mesh;
}

Mesh Dinosaur() {
    Mesh mesh = Lathe("dino", 24, 32, 3.0f, [](float t) { return 0.3f + 0.5f * std::sin(t * 3.14159f); },
                      {0.85f, 0.45f, 0.25f, 1});
    for (const Vector3& p : mesh.positions) {
        const float joint = p.y / 3.0f * (kJoints - 1);
        const auto j0 = std::uint16_t(std::floor(joint));
        const float f = joint - j0;
        mesh.boneIndices.push_back({j0, std::uint16_t(std::min<int>(j0 + 1, kJoints - 1)), 0, 0});
        mesh.boneWeights.push_back({1.0f - f, f, 0.0f, 0.0f});
    }
    mesh.bindPoses.assign(kJoints, Matrix4x4::Identity());
    for (const char* name : {"young", "blink"}) {
        BlendShape shape{name, {}, {}};
        for (const Vector3& p : mesh.positions) {
            shape.positionDeltas.push_back(p * 0.1f);
        }
        mesh.blendShapes.push_back(shape);
    }
    return mesh;
}

struct Scene {
    Mesh terrain = Terrain();
    Mesh tree = Lathe("tree", 3, 8, 5.0f, [](float t) { return t < 0.34f ? 0.25f : 2.0f * (1.0f - t); },
                      {0.25f, 0.55f, 0.25f, 1});
    Mesh food[3] = {
        Lathe("berry", 4, 8, 0.5f, [](float t) { return 0.25f * std::sin(t * 3.14159f); }, {0.9f, 0.2f, 0.3f, 1}),
        Lathe("melon", 6, 12, 0.8f, [](float t) { return 0.4f * std::sin(t * 3.14159f); }, {0.3f, 0.8f, 0.3f, 1}),
        Lathe("egg", 8, 12, 1.0f, [](float t) { return 0.35f * std::sin(t * 3.14159f); }, {0.95f, 0.9f, 0.8f, 1})};
    Mesh powerUp = Lathe("star", 2, 5, 0.6f, [](float) { return 0.4f; }, {1.0f, 0.85f, 0.1f, 1});
    Mesh dino = Dinosaur();
    DrawList list;
};

void AddBatch(DrawList& list, const Mesh& mesh, int count, float spread, float scale, unsigned seed) {
    DrawBatch batch;
    batch.mesh = &mesh;
    for (int i = 0; i < count; ++i) {
        const float x = std::fmod((i * 37 + seed * 11) * 7.31f, spread) - spread / 2;
        const float z = std::fmod((i * 53 + seed * 17) * 5.77f, spread) - spread / 2 + spread / 3;
        const glm::mat4 m = glm::scale(glm::translate(glm::mat4(1.0f), {x, Height(x, z), z}), glm::vec3(scale));
        batch.instances.push_back({ToMatrix(m), Color::White()});
    }
    list.batches.push_back(std::move(batch));
}

void BuildList(Scene& s, const QualityLevelSettings& quality) {
    DrawList& list = s.list;
    list.hasCamera = true;
    list.quality = quality;
    const glm::vec3 player{0, Height(0, 0), 0}, eye = player + glm::vec3(0, 9, -13);
    const glm::mat4 view = glm::lookAtLH(eye, player, {0, 1, 0});
    const glm::mat4 projection = glm::perspectiveLH_NO(glm::radians(60.0f), kWidth / float(kHeight), 0.3f, 250.0f);
    list.view.view = ToMatrix(view);
    list.view.projection = ToMatrix(projection);
    list.view.viewProjection = ToMatrix(projection * view);
    list.view.position = {eye.x, eye.y, eye.z};
    const glm::vec3 toLight = glm::normalize(glm::vec3(-0.3f, 1.0f, -0.4f));
    const glm::mat4 lightView = glm::lookAtLH(player + toLight * 60.0f, player, {0, 1, 0});
    list.light.direction = {-toLight.x, -toLight.y, -toLight.z};
    list.light.color = {1.0f, 0.95f, 0.85f, 1};
    list.light.shadows = quality.shadows();
    list.light.shadowViewProjection = ToMatrix(glm::orthoLH_NO(-35.0f, 35.0f, -35.0f, 35.0f, 1.0f, 140.0f) * lightView);
    AddBatch(list, s.terrain, 1, 1.0f, 1.0f, 0);
    AddBatch(list, s.tree, 250, 180.0f, 1.0f, 1);
    for (int k = 0; k < 3; ++k) {
        AddBatch(list, s.food[k], 100, 60.0f, 1.0f, 2 + k);
    }
    AddBatch(list, s.powerUp, 3, 40.0f, 1.0f, 9);
    for (int e = 0; e <= kEnemies; ++e) {
        SkinnedDraw draw;
        draw.mesh = &s.dino;
        const float x = (e % 7 - 3) * 5.0f, z = (e / 7) * 6.0f + 2.0f;
        for (int j = 0; j < kJoints; ++j) {
            const glm::mat4 bone =
                glm::rotate(glm::translate(glm::mat4(1.0f), {x, Height(x, z), z}), 0.02f * j, {0, 0, 1});
            draw.skinMatrices.push_back(ToMatrix(bone));
        }
        draw.blendWeights = {0.5f, e % 3 == 0 ? 1.0f : 0.0f};
        draw.colors = {Color::White()};
        draw.smoothness = {0.3f};
        draw.rendererSerial = std::uint64_t(e + 1);
        list.skinned.push_back(std::move(draw));
    }
    for (int p = 0; p < 150; ++p) {
        list.particles.push_back({{std::sin(p * 0.7f) * 3.0f, 1.0f + p % 10 * 0.2f, std::cos(p * 0.3f) * 3.0f},
                                  0.3f,
                                  {1.0f, 0.9f, 0.4f, 0.8f}});
    }
}

void BM_RenderedFrame(benchmark::State& state) {
    Log::SetQuiet(true);
    WindowSettings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    settings.hidden = true;
    settings.vsync = false;
    std::string error;
    const auto window = OpenDesktopWindow(settings, error);
    auto backend = window ? CreateGlBackend(*window, error) : nullptr;
    if (!backend) {
        state.SkipWithError(("no display or GL context: " + error).c_str());
        return;
    }
    const QualityLevelSettings quality{std::int32_t(state.range(0)), std::int32_t(state.range(1)),
                                       state.range(2) / 100.0f};
    auto scene = std::make_unique<Scene>();
    BuildList(*scene, quality);
    for (int warm = 0; warm < 3; ++warm) {
        backend->Draw(scene->list, kWidth, kHeight);
        window->Present();
    }
    glFinish();
    for (auto _ : state) {
        backend->Draw(scene->list, kWidth, kHeight);
        window->Present();
        glFinish();
    }
    const GraphicsStats stats = backend->stats();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["drawCalls"] = stats.drawCalls;
    state.counters["triangles"] = stats.triangles;
    state.counters["gpuMB"] = double(stats.gpuBytes) / (1024.0 * 1024.0);
}
// Arguments: shadow-map size, MSAA samples, render scale in percent. The first is quality 2.
BENCHMARK(BM_RenderedFrame)
    ->ArgNames({"shadow", "msaa", "scale"})
    ->Args({1024, 2, 100})
    ->Args({0, 0, 100})
    ->Args({2048, 4, 100})
    ->Args({1024, 0, 75})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

} // namespace
} // namespace dino
