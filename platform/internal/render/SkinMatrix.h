#pragma once
// A joint's skin matrix, its world matrix times its inverse bind pose, made in one go and written
// where it is to stay. Composing the world matrix and multiplying it as two calls handed the
// product back through the stack, whose loads waited on the stores just made, for every joint.

#include <cstring>

#include "platform/Transform.h"
#include "platform/internal/render/RenderMath.h"

namespace dino::render {

// Four floats worked on at once where the processor can (plain element-wise arithmetic otherwise).
using Lanes = float __attribute__((vector_size(16)));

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
    // Compose's columns, the turned and scaled axes, then the position; Multiply's affine product
    // then works on a column of three rows at a time, each lane with the very products and sums
    // of its row, and the bottom row (0, 0, 0, 1) of both is set, not worked out.
    const Lanes axisX = {(1.0f - 2.0f * (yy + zz)) * scale.x, 2.0f * (xy + wz) * scale.x, 2.0f * (xz - wy) * scale.x,
                         0.0f};
    const Lanes axisY = {2.0f * (xy - wz) * scale.y, (1.0f - 2.0f * (xx + zz)) * scale.y, 2.0f * (yz + wx) * scale.y,
                         0.0f};
    const Lanes axisZ = {2.0f * (xz + wy) * scale.z, 2.0f * (yz - wx) * scale.z, (1.0f - 2.0f * (xx + yy)) * scale.z,
                         0.0f};
    const Lanes at = {joint.position.x, joint.position.y, joint.position.z, 0.0f};
    const Lanes none = {0.0f, 0.0f, 0.0f, 0.0f};
    for (std::size_t column = 0; column < 4; ++column) {
        const float* bc = &b[column * 4];
        Lanes result = axisX * bc[0] + axisY * bc[1] + axisZ * bc[2] + (column == 3 ? at : none);
        result[3] = column == 3 ? 1.0f : 0.0f;
        std::memcpy(&out.m[column * 4], &result, sizeof(result));
    }
}

} // namespace dino::render
