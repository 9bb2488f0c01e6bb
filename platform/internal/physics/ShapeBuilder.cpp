#include "platform/internal/physics/ShapeBuilder.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>

namespace dino {
namespace {

// The library rounds box edges by this margin inside the given extents; a small one keeps corners
// where the level designer put them, and thin boxes get less still.
constexpr float kBoxMargin = 0.01f;
// A flat terrain still needs a little height for its bounds.
constexpr float kMinHeightSpan = 1e-4f;

float TopOf(const HeightSampleGrid& grid) {
    return std::max(grid.maxHeight, grid.minHeight + kMinHeightSpan);
}

} // namespace

std::unique_ptr<btCollisionShape> BuildPrimitiveShape(const WorldShape& shape) {
    switch (shape.kind) {
    case ShapeKind::Box: {
        const Vector3& h = shape.halfExtents;
        auto box = std::make_unique<btBoxShape>(btVector3(h.x, h.y, h.z));
        box->setMargin(std::min(kBoxMargin, std::min({h.x, h.y, h.z})));
        return box;
    }
    case ShapeKind::Capsule: {
        // The library measures the straight part between the cap centres, not the full length.
        const float straight = shape.halfStraight * 2.0f;
        if (shape.axis == 0) {
            return std::make_unique<btCapsuleShapeX>(shape.radius, straight);
        }
        if (shape.axis == 2) {
            return std::make_unique<btCapsuleShapeZ>(shape.radius, straight);
        }
        return std::make_unique<btCapsuleShape>(shape.radius, straight);
    }
    case ShapeKind::Sphere:
    case ShapeKind::Terrain:
        break;
    }
    return std::make_unique<btSphereShape>(shape.radius);
}

std::unique_ptr<btCollisionShape> BuildHeightfieldShape(const HeightSampleGrid& grid) {
    auto field = std::make_unique<btHeightfieldTerrainShape>(grid.resolution, grid.resolution, grid.heights.data(),
                                                             grid.minHeight, TopOf(grid), 1, false);
    field->setLocalScaling(btVector3(grid.spacingX, 1.0f, grid.spacingZ));
    // Long rays (spawn placement, ground checks from high up) walk the grid in chunks.
    field->buildAccelerator();
    return field;
}

Vector3 HeightfieldOffset(const HeightSampleGrid& grid) {
    return {grid.size.x * 0.5f, (grid.minHeight + TopOf(grid)) * 0.5f, grid.size.z * 0.5f};
}

} // namespace dino
