/*
 * Turns scene content into the plain vertices, indices, boxes and capsules of a NavMeshBakeInput.
 * Terrain heights become a triangle grid, while a walk over the scene's objects passes each
 * component through a filter that picks the shape code by collider type. Everything is appended,
 * so several calls can fill one input, and shapes are in world space with the object's scale
 * already applied.
 */
#include "platform/internal/navigation/NavMeshGeometry.h"

#include <algorithm>
#include <cmath>

#include "platform/Physics.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/Terrain.h"

namespace dino {
namespace {

// Mirrored objects have negative scale; without the absolute values they would yield negative
// radii and lengths.
Vector3 AbsScale(const Transform& transform) {
    const Vector3& s = transform.lossyScale();
    return {std::abs(s.x), std::abs(s.y), std::abs(s.z)};
}

float Axis(const Vector3& v, std::int32_t axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

Vector3 UnitAxis(std::int32_t axis) {
    return axis == 0 ? Vector3::Right() : (axis == 1 ? Vector3::Up() : Vector3::Forward());
}

// Scale along the capsule's axis stretches its length, and the larger of the other two scales its
// radius. With axis y, scale (2, 3, 1), radius 0.5 and height 2, the radius is 1 and the length 6.
void AddCapsule(const CapsuleCollider& capsule, NavMeshBakeInput& input) {
    const Transform& transform = capsule.transform();
    const Vector3 scale = AbsScale(transform);
    const std::int32_t axis = capsule.direction();
    const float across = std::max({axis == 0 ? 0.0f : scale.x, axis == 1 ? 0.0f : scale.y, axis == 2 ? 0.0f : scale.z});
    const float radius = capsule.radius() * across;
    // A capsule is never shorter than its two end caps, so a small height gives a sphere's length.
    const float length = std::max(capsule.height() * Axis(scale, axis), radius * 2.0f);
    const Vector3 centre = transform.TransformPoint(capsule.center());
    const Vector3 worldAxis = transform.rotation() * UnitAxis(axis);
    // Trees stand upright; a capsule tilted by more than a degree or so is bounded by its box.
    if (std::abs(worldAxis.y) > 0.9998f) {
        input.capsules.push_back({centre, radius, length});
        return;
    }
    // Half extents in the capsule's own frame: radius 1 and length 6 along z give (1, 1, 3).
    Vector3 half{radius, radius, radius};
    (axis == 0 ? half.x : (axis == 1 ? half.y : half.z)) = length * 0.5f;
    input.boxes.push_back({centre, half, transform.rotation()});
}

// The largest scale factor wins, so an unevenly scaled sphere is covered in full: radius 0.5 at
// scale (1, 2, 1) gives radius 1 and length 2.
void AddSphere(const SphereCollider& sphere, NavMeshBakeInput& input) {
    const Transform& transform = sphere.transform();
    const Vector3 scale = AbsScale(transform);
    const float radius = sphere.radius() * std::max({scale.x, scale.y, scale.z});
    input.capsules.push_back({transform.TransformPoint(sphere.center()), radius, radius * 2.0f});
}

void AddBox(const BoxCollider& box, NavMeshBakeInput& input) {
    const Transform& transform = box.transform();
    const Vector3 half = Scale(box.size(), AbsScale(transform)) * 0.5f;
    const Vector3 abs{std::abs(half.x), std::abs(half.y), std::abs(half.z)};
    input.boxes.push_back({transform.TransformPoint(box.center()), abs, transform.rotation()});
}

// Components that are not colliders, and collider types other than these three, add nothing and
// raise no fault.
void AddCollider(const Component& component, NavMeshBakeInput& input) {
    const auto* collider = dynamic_cast<const Collider*>(&component);
    if (collider == nullptr || !collider->enabled() || collider->isTrigger()) {
        return;
    }
    if (const auto* capsule = dynamic_cast<const CapsuleCollider*>(collider)) {
        AddCapsule(*capsule, input);
    } else if (const auto* sphere = dynamic_cast<const SphereCollider*>(collider)) {
        AddSphere(*sphere, input);
    } else if (const auto* box = dynamic_cast<const BoxCollider*>(collider)) {
        AddBox(*box, input);
    }
}

} // namespace

std::string AddTerrainGround(const Terrain& terrain, NavMeshBakeInput& input) {
    const std::int32_t n = terrain.heightmapResolution();
    if (n < 2) {
        return "the terrain on \"" + terrain.object().name() + "\" has no heights";
    }
    const Vector3 corner = terrain.GetPosition();
    const Vector3& size = terrain.size;
    // Indices must be offset by the vertices already in the input, or a second terrain would point
    // into the first one's grid.
    const auto first = static_cast<std::int32_t>(input.vertices.size());
    const float last = static_cast<float>(n - 1);
    for (std::int32_t row = 0; row < n; ++row) {
        for (std::int32_t column = 0; column < n; ++column) {
            input.vertices.push_back({corner.x + static_cast<float>(column) / last * size.x,
                                      corner.y + terrain.HeightFraction(column, row) * size.y,
                                      corner.z + static_cast<float>(row) / last * size.z});
        }
    }
    for (std::int32_t row = 0; row + 1 < n; ++row) {
        for (std::int32_t column = 0; column + 1 < n; ++column) {
            // For n = 3 and first = 0, the cell at column 1, row 0 has a = 1, b = 4, c = 2, giving
            // triangles (1, 4, 2) and (2, 4, 5).
            const std::int32_t a = first + row * n + column; // (column, row)
            const std::int32_t b = a + n;                    // (column, row + 1)
            const std::int32_t c = a + 1;                    // (column + 1, row)
            // With x right and z forward, (a, b, c) and (c, b, b + 1) both face up.
            input.indices.insert(input.indices.end(), {a, b, c, c, b, b + 1});
        }
    }
    return {};
}

void AddStaticObstacles(const Scene& scene, NavMeshBakeInput& input) {
    scene.ForEachObject([&](const SceneObject& object) {
        if (!object.isStatic() || !object.activeInHierarchy()) {
            return;
        }
        for (const auto& component : object.components()) {
            AddCollider(*component, input);
        }
    });
}

} // namespace dino
