#pragma once
// A joint's skin matrix, its world matrix times its inverse bind pose, made in one go and written
// where it is to stay. Composing the world matrix and multiplying it as two calls handed the
// product back through the stack, whose loads waited on the stores just made, for every joint.

#include "platform/Transform.h"
#include "platform/internal/render/RenderMath.h"

namespace dino::render {

/// Multiply(Compose(joint.position, joint.rotation, joint.scale), bindPose), to the float: the same
/// products and sums in the same order, the world matrix kept in registers.
inline void WriteSkinMatrix(const WorldPlacement& joint, const Matrix4x4& bindPose, Matrix4x4& out) {
    const std::array<float, 16>& b = bindPose.m;
    if (b[3] != 0.0f || b[7] != 0.0f || b[11] != 0.0f || b[15] != 1.0f) {
        out = Multiply(Compose(joint.position, joint.rotation, joint.scale), bindPose);
        return;
    }
    const Quaternion& q = joint.rotation;
    const Vector3& scale = joint.scale;
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    // Compose's columns: the turned and scaled axes, then the position.
    const float a[12] = {(1.0f - 2.0f * (yy + zz)) * scale.x,
                         2.0f * (xy + wz) * scale.x,
                         2.0f * (xz - wy) * scale.x,
                         2.0f * (xy - wz) * scale.y,
                         (1.0f - 2.0f * (xx + zz)) * scale.y,
                         2.0f * (yz + wx) * scale.y,
                         2.0f * (xz + wy) * scale.z,
                         2.0f * (yz - wx) * scale.z,
                         (1.0f - 2.0f * (xx + yy)) * scale.z,
                         joint.position.x,
                         joint.position.y,
                         joint.position.z};
    // Multiply's affine product: the bottom rows (0, 0, 0, 1) of both need no work.
    for (int column = 0; column < 4; ++column) {
        const float* bc = &b[static_cast<std::size_t>(column * 4)];
        float* result = &out.m[static_cast<std::size_t>(column * 4)];
        for (int row = 0; row < 3; ++row) {
            result[row] = a[row] * bc[0] + a[3 + row] * bc[1] + a[6 + row] * bc[2] + (column == 3 ? a[9 + row] : 0.0f);
        }
        result[3] = column == 3 ? 1.0f : 0.0f;
    }
}

} // namespace dino::render
