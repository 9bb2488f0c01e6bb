#pragma once
// The small geometry the render world needs: world matrices of transforms, boxes, the view
// frustum. Matrices convert to glm at the edges; the rest stays in the engine's own types.

#include <glm/mat4x4.hpp>

#include "platform/Math.h"
#include "platform/Rendering.h"

namespace dino {

class Transform;

namespace render {

/// An axis-aligned box by centre and half size.
struct Box {
    Vector3 center;
    Vector3 extents;
};

glm::mat4 ToGlm(const Matrix4x4& matrix);
Matrix4x4 FromGlm(const glm::mat4& matrix);

/// Translation × rotation × scale of a world placement.
Matrix4x4 Compose(const Vector3& position, const Quaternion& rotation, const Vector3& scale);
/// The transform's object-to-world matrix (its world position, rotation and lossy scale).
Matrix4x4 WorldMatrix(const Transform& transform);
Matrix4x4 Multiply(const Matrix4x4& a, const Matrix4x4& b);
Vector3 TransformPoint(const Matrix4x4& matrix, const Vector3& point);

struct Sphere {
    Vector3 center;
    float radius = 0.0f;
};

/// A sphere around the own-space box `local` (whose half-diagonal is `localRadius`) carried by a
/// world placement, found without building the placement's matrix: it holds the world box
/// TransformBox gives for that matrix and the sphere around that box, whatever the rotation, with
/// room for rounding. Whatever lies outside it lies outside those too.
Sphere PlacedSphere(const Vector3& position, const Quaternion& rotation, const Vector3& scale, const Box& local,
                    float localRadius);

/// The box around every vertex of the mesh (a zero box at the origin for an empty mesh).
Box MeshBounds(const Mesh& mesh);
/// The world box around a local box carried by `matrix`.
Box TransformBox(const Matrix4x4& matrix, const Box& box);
/// Distance from `point` to the nearest point of `box` (0 inside).
float DistanceToBox(const Vector3& point, const Box& box);

/// The six planes of a view-projection (GL clip depth), normals pointing inwards. The tests are
/// inline: a build makes thousands of them.
class Frustum {
public:
    Frustum() = default;
    explicit Frustum(const glm::mat4& viewProjection);
    /// False only when the box lies wholly outside one plane (a conservative test).
    bool Overlaps(const Box& box) const {
        for (const glm::vec4& p : planes_) {
            const float distance = p.x * box.center.x + p.y * box.center.y + p.z * box.center.z + p.w;
            const float reach =
                std::abs(p.x) * box.extents.x + std::abs(p.y) * box.extents.y + std::abs(p.z) * box.extents.z;
            if (distance + reach < 0.0f) {
                return false;
            }
        }
        return true;
    }
    bool OverlapsSphere(const Vector3& c, float radius) const {
        for (const glm::vec4& p : planes_) {
            if (p.x * c.x + p.y * c.y + p.z * c.z + p.w < -radius) {
                return false;
            }
        }
        return true;
    }

private:
    glm::vec4 planes_[6]{};
};

} // namespace render
} // namespace dino
