#pragma once
// Collision-library shapes for world shapes. Scale is already in the world shape, so each shape is
// built at its final size and rebuilt when that changes (growth, a new box size).

#include <btBulletCollisionCommon.h>

#include <memory>

#include "platform/internal/physics/ShapeMath.h"

namespace dino {

/// A box, sphere or capsule of the shape's dimensions, centred on its own origin.
std::unique_ptr<btCollisionShape> BuildPrimitiveShape(const WorldShape& shape);
/// A heightfield reading `grid`'s samples in place: the grid must outlive the shape unchanged.
std::unique_ptr<btCollisionShape> BuildHeightfieldShape(const HeightSampleGrid& grid);
/// Where the heightfield's origin sits relative to the terrain's corner (the library centres the
/// grid on its bounds; the terrain's origin is its corner).
Vector3 HeightfieldOffset(const HeightSampleGrid& grid);

} // namespace dino
