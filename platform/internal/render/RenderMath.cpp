#include "platform/internal/render/RenderMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Transform.h"

namespace dino::render {

glm::mat4 ToGlm(const Matrix4x4& matrix) {
    glm::mat4 result;
    std::memcpy(&result[0][0], matrix.m.data(), sizeof(float) * 16);
    return result;
}

Matrix4x4 FromGlm(const glm::mat4& matrix) {
    Matrix4x4 result;
    std::memcpy(result.m.data(), &matrix[0][0], sizeof(float) * 16);
    return result;
}

Matrix4x4 Compose(const Vector3& position, const Quaternion& q, const Vector3& scale) {
    // The rotation matrix of a unit quaternion for the engine's product (v + 2w(u × v) + u × 2(u × v)),
    // so the matrix turns points exactly as the engine does.
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Matrix4x4 result;
    result.m = {(1.0f - 2.0f * (yy + zz)) * scale.x,
                2.0f * (xy + wz) * scale.x,
                2.0f * (xz - wy) * scale.x,
                0.0f,
                2.0f * (xy - wz) * scale.y,
                (1.0f - 2.0f * (xx + zz)) * scale.y,
                2.0f * (yz + wx) * scale.y,
                0.0f,
                2.0f * (xz + wy) * scale.z,
                2.0f * (yz - wx) * scale.z,
                (1.0f - 2.0f * (xx + yy)) * scale.z,
                0.0f,
                position.x,
                position.y,
                position.z,
                1.0f};
    return result;
}

Matrix4x4 WorldMatrix(const Transform& transform) {
    return Compose(transform.position(), transform.rotation(), transform.lossyScale());
}

Matrix4x4 Multiply(const Matrix4x4& a, const Matrix4x4& b) {
    Matrix4x4 result;
    const bool affine = a.m[3] == 0.0f && a.m[7] == 0.0f && a.m[11] == 0.0f && a.m[15] == 1.0f && b.m[3] == 0.0f &&
                        b.m[7] == 0.0f && b.m[11] == 0.0f && b.m[15] == 1.0f;
    if (affine) {
        // Placements and bind poses: the bottom row is (0, 0, 0, 1), a quarter of the work saved.
        for (int column = 0; column < 4; ++column) {
            const float* bc = &b.m[static_cast<std::size_t>(column * 4)];
            float* out = &result.m[static_cast<std::size_t>(column * 4)];
            for (int row = 0; row < 3; ++row) {
                out[row] = a.m[static_cast<std::size_t>(row)] * bc[0] + a.m[static_cast<std::size_t>(4 + row)] * bc[1] +
                           a.m[static_cast<std::size_t>(8 + row)] * bc[2] +
                           (column == 3 ? a.m[static_cast<std::size_t>(12 + row)] : 0.0f);
            }
            out[3] = column == 3 ? 1.0f : 0.0f;
        }
        return result;
    }
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a.m[static_cast<std::size_t>(k * 4 + row)] * b.m[static_cast<std::size_t>(column * 4 + k)];
            }
            result.m[static_cast<std::size_t>(column * 4 + row)] = sum;
        }
    }
    return result;
}

Vector3 TransformPoint(const Matrix4x4& m, const Vector3& p) {
    return {m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12], m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13],
            m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14]};
}

Sphere PlacedSphere(const Vector3& position, const Quaternion& rotation, const Vector3& scale, const Box& local,
                    float localRadius) {
    // Each half size of the world box is a row of the turned, scaled box: at most the largest
    // scale times the box's half-diagonal, so the box's own half-diagonal is at most √3 times that.
    // The centre is the same point the matrix would carry the box's centre to, up to rounding,
    // which the millimetre added covers in any world of a few kilometres.
    constexpr float kSqrt3 = 1.7320508f;
    constexpr float kRounding = 1e-3f;
    const float largest = std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
    return {position + rotation * Scale(scale, local.center), kSqrt3 * largest * localRadius + kRounding};
}

Box MeshBounds(const Mesh& mesh) {
    if (mesh.positions.empty()) {
        return {};
    }
    Vector3 low = mesh.positions.front();
    Vector3 high = low;
    for (const Vector3& p : mesh.positions) {
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    return {(low + high) * 0.5f, (high - low) * 0.5f};
}

Box TransformBox(const Matrix4x4& m, const Box& box) {
    const Vector3& e = box.extents;
    return {TransformPoint(m, box.center),
            {std::abs(m.m[0]) * e.x + std::abs(m.m[4]) * e.y + std::abs(m.m[8]) * e.z,
             std::abs(m.m[1]) * e.x + std::abs(m.m[5]) * e.y + std::abs(m.m[9]) * e.z,
             std::abs(m.m[2]) * e.x + std::abs(m.m[6]) * e.y + std::abs(m.m[10]) * e.z}};
}

float DistanceToBox(const Vector3& point, const Box& box) {
    const Vector3 d = point - box.center;
    const float x = std::max(std::abs(d.x) - box.extents.x, 0.0f);
    const float y = std::max(std::abs(d.y) - box.extents.y, 0.0f);
    const float z = std::max(std::abs(d.z) - box.extents.z, 0.0f);
    return std::sqrt(x * x + y * y + z * z);
}

Frustum::Frustum(const glm::mat4& m) {
    // Rows of the matrix (glm indexes column first); GL clip space: -w <= x, y, z <= w.
    const auto row = [&](int r) { return glm::vec4(m[0][r], m[1][r], m[2][r], m[3][r]); };
    const glm::vec4 w = row(3);
    planes_[0] = w + row(0);
    planes_[1] = w - row(0);
    planes_[2] = w + row(1);
    planes_[3] = w - row(1);
    planes_[4] = w + row(2);
    planes_[5] = w - row(2);
    for (glm::vec4& plane : planes_) {
        const float length = std::sqrt(plane.x * plane.x + plane.y * plane.y + plane.z * plane.z);
        if (length > 0.0f) {
            plane /= length;
        }
    }
}

} // namespace dino::render
