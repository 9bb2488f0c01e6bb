/*
 * Building a NavWorld wires scene, navigation service, terrain and surface builder together but
 * does not call Bake. A test adds its static capsules first, then bakes through the builder, then
 * adds agents and lets time pass with RunUntil or Run. The pointers it keeps refer to things made
 * inside its own scene, so they are good only while the NavWorld lives. The free functions measure
 * distance over the ground and move whole files through one shared temporary directory.
 */
#pragma once
// A small walled-in world for navigation tests: a flat (or ramped) terrain with a builder on its
// object, the navigation service installed, and helpers to add static obstacles and agents and to
// run the frame loop with injected time.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/Scene.h"
#include "platform/Terrain.h"

namespace dino::test {

inline constexpr float kFrame = 1.0f / 60.0f;

struct NavWorld {
    Scene scene;
    SceneObject* ground = nullptr;
    Terrain* terrain = nullptr;
    NavigationSurfaceBuilder* builder = nullptr;
    NavigationService* service = nullptr;

    /// A square terrain `extent` metres wide centred on the origin; `height(x, z)` gives fractions.
    explicit NavWorld(float extent = 40.0f, std::int32_t resolution = 41,
                      const std::function<float(float, float)>& height = {}, float verticalSize = 5.0f) {
        Log::SetQuiet(true);
        service = &InstallNavigation(scene);
        ground = &scene.CreateObject("Ground");
        // The heights below are laid out from one corner, so the object moves back by half the
        // width to centre the terrain: an extent of 40 puts the corner at (-20, 0, -20).
        ground->transform().SetPosition({-extent * 0.5f, 0.0f, -extent * 0.5f});
        terrain = &ground->AddComponent<Terrain>();
        terrain->size = {extent, verticalSize, extent};
        // Zeros stay in place when no height function is given, which makes the terrain flat.
        std::vector<float> fractions(static_cast<std::size_t>(resolution * resolution), 0.0f);
        if (height) {
            for (std::int32_t row = 0; row < resolution; ++row) {
                for (std::int32_t column = 0; column < resolution; ++column) {
                    // Samples sit on both edges, so there are resolution - 1 gaps: with 40 and 41,
                    // column 0 is x = -20, column 20 is 0 and column 40 is 20. A height function
                    // therefore needs a resolution of at least 2.
                    const float x = -extent * 0.5f + extent * static_cast<float>(column) / (resolution - 1);
                    const float z = -extent * 0.5f + extent * static_cast<float>(row) / (resolution - 1);
                    fractions[static_cast<std::size_t>(row * resolution + column)] = height(x, z);
                }
            }
        }
        terrain->SetHeights(resolution, std::move(fractions));
        builder = &ground->AddComponent<NavigationSurfaceBuilder>();
    }

    SceneObject& StaticCapsule(const Vector3& position, float radius, float height) {
        SceneObject& object = scene.CreateObject("Capsule");
        object.transform().SetPosition(position);
        auto& capsule = object.AddComponent<CapsuleCollider>();
        capsule.SetRadius(radius);
        capsule.SetHeight(height);
        object.SetStatic(true);
        return object;
    }

    NavigationAgent& Agent(const Vector3& position, float speed = 3.5f) {
        SceneObject& object = scene.CreateObject("Agent");
        object.transform().SetPosition(position);
        auto& agent = object.AddComponent<NavigationAgent>();
        agent.speed = speed;
        return agent;
    }

    /// Runs frames until `done` holds or `seconds` of game time pass; returns whether it held.
    bool RunUntil(const std::function<bool()>& done, float seconds) {
        // The condition is tested after each frame, never before the first, so zero seconds
        // returns false without asking it.
        for (float t = 0.0f; t < seconds; t += kFrame) {
            scene.RunFrame(kFrame);
            if (done()) {
                return true;
            }
        }
        return false;
    }
    void Run(float seconds) {
        RunUntil([] { return false; }, seconds);
    }
};

// Leaves out y, so a difference in height does not count against an agent that has arrived.
inline float HorizontalDistance(const Vector3& a, const Vector3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

inline std::string TempPath(const std::string& name) {
    const auto dir = std::filesystem::temp_directory_path() / "dinogrove-navigation-tests";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
inline std::vector<char> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteAll(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace dino::test
