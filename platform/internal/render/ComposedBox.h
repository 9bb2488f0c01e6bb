#pragma once
// A placement's world matrix and a box carried to world space by it, worked out together: the
// arithmetic of Compose and TransformBox (RenderMath.h), so the floats are theirs, kept in
// registers. Made apart, the box is made by reading back a matrix just stored, which waits for
// those stores to reach the cache, and so for every store before them: in a loop over records
// the frame has pushed out of the cache, that is a wait on memory per record.

#include <cmath>

#include "platform/Math.h"
#include "platform/Rendering.h"
#include "platform/internal/render/RenderMath.h"

namespace dino::render {

struct ComposedBox {
    Matrix4x4 world;
    Box box;
};

/// Compose(position, q, scale), and TransformBox of `local` by that matrix.
inline ComposedBox ComposeWithBox(const Vector3& position, const Quaternion& q, const Vector3& scale,
                                  const Box& local) {
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    const float m0 = (1.0f - 2.0f * (yy + zz)) * scale.x;
    const float m1 = 2.0f * (xy + wz) * scale.x;
    const float m2 = 2.0f * (xz - wy) * scale.x;
    const float m4 = 2.0f * (xy - wz) * scale.y;
    const float m5 = (1.0f - 2.0f * (xx + zz)) * scale.y;
    const float m6 = 2.0f * (yz + wx) * scale.y;
    const float m8 = 2.0f * (xz + wy) * scale.z;
    const float m9 = 2.0f * (yz - wx) * scale.z;
    const float m10 = (1.0f - 2.0f * (xx + yy)) * scale.z;
    const Vector3& c = local.center;
    const Vector3& e = local.extents;
    ComposedBox result;
    result.world.m = {m0, m1, m2, 0.0f, m4, m5, m6, 0.0f, m8, m9, m10, 0.0f, position.x, position.y, position.z, 1.0f};
    result.box.center = {m0 * c.x + m4 * c.y + m8 * c.z + position.x, m1 * c.x + m5 * c.y + m9 * c.z + position.y,
                         m2 * c.x + m6 * c.y + m10 * c.z + position.z};
    result.box.extents = {std::abs(m0) * e.x + std::abs(m4) * e.y + std::abs(m8) * e.z,
                          std::abs(m1) * e.x + std::abs(m5) * e.y + std::abs(m9) * e.z,
                          std::abs(m2) * e.x + std::abs(m6) * e.y + std::abs(m10) * e.z};
    return result;
}

} // namespace dino::render
