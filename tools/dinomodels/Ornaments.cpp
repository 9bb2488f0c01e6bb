#include "tools/dinomodels/Ornaments.h"

#include <algorithm>
#include <cmath>

namespace dino::models {
namespace {

glm::vec3 Direction(glm::vec3 v) {
    const float length = glm::length(v);
    return length > 1e-8f ? v / length : glm::vec3(0.0f, 1.0f, 0.0f);
}

// The part of `hint` perpendicular to `axis`, or another perpendicular when they are parallel.
glm::vec3 Perpendicular(glm::vec3 axis, glm::vec3 hint) {
    glm::vec3 p = hint - axis * glm::dot(hint, axis);
    if (glm::length(p) < 1e-4f) {
        const glm::vec3 other = std::abs(axis.x) < 0.9f ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::vec3(0.0f, 0.0f, 1.0f);
        p = other - axis * glm::dot(other, axis);
    }
    return glm::normalize(p);
}

Ring MakeRing(glm::vec3 centre, float halfWidth, float halfHeight, const PartStyle& style) {
    Ring ring;
    ring.centre = centre;
    ring.halfWidth = halfWidth;
    ring.halfHeightTop = halfHeight;
    ring.halfHeightBottom = halfHeight;
    ring.influence = style.influence;
    ring.colours = Uniform(style.colour);
    return ring;
}

Cap Tip(glm::vec3 point) {
    Cap cap;
    cap.tip = point;
    return cap;
}

} // namespace

void AddSpike(MeshBuilder& builder, glm::vec3 base, glm::vec3 direction, glm::vec3 alongHint, float length,
              glm::vec2 radii, float bend, const PartStyle& style) {
    const glm::vec3 d = Direction(direction);
    const glm::vec3 along = Perpendicular(d, alongHint);
    const glm::vec3 across = glm::cross(d, along);
    const glm::vec3 bendTowards = Perpendicular(d, glm::vec3(0.0f, 1.0f, 0.0f)) * (bend * length);
    const float sink = 0.3f * std::max(radii.x, radii.y);
    const std::vector<Ring> rings = {
        MakeRing(base - d * sink, radii.x, radii.y, style),
        MakeRing(base + d * (0.5f * length) + bendTowards * 0.25f, radii.x * 0.55f, radii.y * 0.55f, style),
    };
    builder.AddLoft(rings, 6, across, Tip(base - d * (2.0f * sink)), Tip(base + d * length + bendTowards), style.role);
}

void AddPaddle(MeshBuilder& builder, glm::vec3 base, glm::vec3 direction, float length, glm::vec2 radii,
               const PartStyle& style) {
    const glm::vec3 d = Direction(direction);
    const glm::vec3 across = Perpendicular(d, glm::vec3(1.0f, 0.0f, 0.0f));
    constexpr float kAt[] = {0.0f, 0.35f, 0.7f, 0.95f};
    constexpr float kWidth[] = {0.55f, 0.95f, 1.0f, 0.75f};
    constexpr float kThickness[] = {1.0f, 0.9f, 0.8f, 0.6f};
    std::vector<Ring> rings;
    for (int i = 0; i < 4; ++i) {
        rings.push_back(MakeRing(base + d * (kAt[i] * length), radii.x * kWidth[i], radii.y * kThickness[i], style));
    }
    builder.AddLoft(rings, 10, across, Tip(base - d * radii.y), Tip(base + d * (1.05f * length)), style.role);
}

void AddTube(MeshBuilder& builder, const std::vector<glm::vec3>& path, const std::vector<float>& radii,
             const PartStyle& style) {
    if (path.size() < 2 || radii.size() != path.size()) {
        return;
    }
    std::vector<Ring> rings;
    for (std::size_t i = 0; i < path.size(); ++i) {
        rings.push_back(MakeRing(path[i], radii[i], radii[i], style));
    }
    const glm::vec3 first = Direction(path[1] - path[0]);
    const glm::vec3 last = Direction(path.back() - path[path.size() - 2]);
    builder.AddLoft(rings, 7, glm::vec3(1.0f, 0.0f, 0.0f), Tip(path.front() - first * (0.5f * radii.front())),
                    Tip(path.back() + last * radii.back()), style.role);
}

void AddBlob(MeshBuilder& builder, glm::vec3 centre, glm::vec3 direction, float length, glm::vec2 radii,
             const PartStyle& style) {
    const glm::vec3 d = Direction(direction);
    const glm::vec3 side = Perpendicular(d, glm::vec3(1.0f, 0.0f, 0.0f));
    const float half = 0.5f * length;
    std::vector<Ring> rings;
    for (float f : {-0.92f, -0.6f, -0.2f, 0.2f, 0.6f, 0.92f}) {
        const float r = std::sqrt(1.0f - f * f);
        rings.push_back(MakeRing(centre + d * (f * half), radii.x * r, radii.y * r, style));
    }
    builder.AddLoft(rings, 8, side, Tip(centre - d * half), Tip(centre + d * half), style.role);
}

} // namespace dino::models
