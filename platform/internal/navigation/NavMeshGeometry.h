#pragma once
// Gathers what a bake reads from a scene: the ground triangles of a terrain and the world shapes of
// the static solid colliders. Frame-thread only (it reads transforms and components).

#include <string>

#include "platform/internal/navigation/NavMeshBaker.h"

namespace dino {

class Scene;
class Terrain;

/// Appends the terrain's heightfield as two upward-facing triangles per grid cell. Returns a fault
/// when the terrain has no heights.
std::string AddTerrainGround(const Terrain& terrain, NavMeshBakeInput& input);

/// Appends every enabled, non-trigger box, sphere and capsule collider on an active static object.
/// Upright capsules and spheres become cylinders; boxes and tilted capsules become boxes.
void AddStaticObstacles(const Scene& scene, NavMeshBakeInput& input);

} // namespace dino
