#pragma once
// The sun's shadow matrix, fitted around what the camera sees out to the shadow distance. The box
// is a sphere around that slice of the view, so turning the camera never changes its size, and
// its centre moves in whole shadow-map texels, so standing shadows do not shimmer as the camera
// moves.

#include <cstdint>

#include "platform/DrawList.h"

namespace dino::render {

/// World → light clip space (GL depth) for a light travelling along `direction` (unit length).
Matrix4x4 FitShadowViewProjection(const DrawView& view, const Vector3& direction, float shadowDistance,
                                  std::int32_t shadowMapSize);

} // namespace dino::render
