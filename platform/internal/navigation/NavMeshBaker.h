#pragma once
// Bakes a tiled navigation mesh from level geometry: a triangle soup for the ground (the terrain's
// heightfield triangles) and static obstacle shapes that are carved out as unwalkable. The same
// input and settings always give the same bytes, whatever the thread count. Runs on the calling
// thread plus worker threads it starts and joins; it touches no shared state, so any thread may
// call it.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/internal/navigation/NavMeshData.h"

namespace dino {

/// An upright capsule, as a capsule collider with its axis along world y.
struct NavObstacleCapsule {
    Vector3 center;      ///< world position of the middle of the axis
    float radius = 0.5f; ///< metres
    float height = 2.0f; ///< metres, end to end including both caps; below 2 × radius it is a sphere
};

/// A box in any orientation; only its footprint on the ground and its height span matter.
struct NavObstacleBox {
    Vector3 center;                               ///< world position
    Vector3 halfExtents{0.5f, 0.5f, 0.5f};        ///< metres, along the box's own axes
    Quaternion rotation = Quaternion::Identity(); ///< world rotation of the box
};

/// Everything a bake reads. Triangles are counted by `indices` (three per triangle); a triangle
/// is ground where (b − a) × (c − a) points up, so wind terrain triangles that way.
struct NavMeshBakeInput {
    std::vector<Vector3> vertices;
    std::vector<std::int32_t> indices;
    std::vector<NavObstacleCapsule> capsules;
    std::vector<NavObstacleBox> boxes;
};

/// The outcome of a bake: a navigation mesh, or an error and an empty one.
struct NavMeshBakeResult {
    NavMeshData navMesh;
    std::string error; ///< one line naming the fault; empty on success

    bool Ok() const { return error.empty(); }
};

class NavMeshBaker {
public:
    /// `threadCount` 0 uses every hardware thread; 1 bakes on the calling thread only.
    explicit NavMeshBaker(const NavMeshBakeSettings& settings, std::int32_t threadCount = 0);

    /// Bakes the whole map. Obstacles block every ground point where an agent standing there
    /// (from its feet up to `agentHeight`) would overlap them, widened by `agentRadius`.
    NavMeshBakeResult Bake(const NavMeshBakeInput& input) const;

private:
    NavMeshBakeSettings settings;
    std::int32_t threadCount;
};

} // namespace dino
