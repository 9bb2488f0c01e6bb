#pragma once
// The terrain's painted trees as draws: each tree instance shown with the mesh renderers of its
// prototype's object template, placed, scaled and turned as the instance says. Built once per
// terrain data version; the render world culls them per frame.

#include <cstdint>
#include <vector>

#include "platform/Math.h"
#include "platform/Rendering.h"

namespace dino {

class Terrain;

namespace render {

struct TreeDraw {
    const Mesh* mesh = nullptr;
    std::int32_t subMesh = 0;
    float smoothness = 0.5f;
    Color color = Color::White();
    Matrix4x4 world;
    Vector3 center; // of the world box, for culling
    float radius = 0.0f;
};

/// One draw per sub-mesh of every mesh renderer of every tree's prototype, grouped by mesh.
/// Instances naming a missing prototype, or prototypes without a template, are skipped.
void CollectTreeDraws(const Terrain& terrain, std::vector<TreeDraw>& out);

} // namespace render
} // namespace dino
