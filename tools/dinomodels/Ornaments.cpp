/*
 * Turns a few numbers per ornament into closed geometry on a MeshBuilder. Spikes, tubes and blobs
 * become a short list of rings, which AddLoft closes with a tip at each end. The fan computes its
 * own vertices and triangles and hands them to AddSurface. Directions are made unit length first,
 * since the offsets and perpendiculars rely on that, and nothing is kept between calls.
 */
#include "tools/dinomodels/Ornaments.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace dino::models {
namespace {

glm::vec3 Direction(glm::vec3 v) {
    const float length = glm::length(v);
    // A zero vector has no direction, and dividing by its length would give NaN positions, so up
    // stands in for it.
    return length > 1e-8f ? v / length : glm::vec3(0.0f, 1.0f, 0.0f);
}

// The part of `hint` perpendicular to `axis`, or another perpendicular when they are parallel.
glm::vec3 Perpendicular(glm::vec3 axis, glm::vec3 hint) {
    // Subtracting the projection like this is right only for a unit-length `axis`; callers pass
    // the result of Direction.
    glm::vec3 p = hint - axis * glm::dot(hint, axis);
    if (glm::length(p) < 1e-4f) {
        // x is used unless the axis is close to it, then z. Either way at least about 0.43 of the
        // vector remains, so the normalise below has something to work on.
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
    // For an upright spike +y has no perpendicular part, so Perpendicular falls back and the tip
    // bends along x instead.
    const glm::vec3 bendTowards = Perpendicular(d, glm::vec3(0.0f, 1.0f, 0.0f)) * (bend * length);
    // The base ring sits below `base` and the rear tip twice as deep, which sinks the spike's foot
    // into the body: radii of 0.018 and 0.025 give 0.0075 and 0.015.
    const float sink = 0.3f * std::max(radii.x, radii.y);
    // The middle ring, at half length, takes a quarter of the bend, as on a parabola (0.5 squared
    // is 0.25), so the spike curves instead of just leaning over.
    const std::vector<Ring> rings = {
        MakeRing(base - d * sink, radii.x, radii.y, style),
        MakeRing(base + d * (0.5f * length) + bendTowards * 0.25f, radii.x * 0.55f, radii.y * 0.55f, style),
    };
    builder.AddLoft(rings, 6, across, Tip(base - d * (2.0f * sink)), Tip(base + d * length + bendTowards), style.role);
}

void AddPaddle(MeshBuilder& builder, glm::vec3 base, glm::vec3 direction, float length, glm::vec2 radii,
               glm::vec3 rimColour, const PartStyle& style) {
    // A fan, not a flat blade: its middle rises along `direction`, its sides reach out along x and
    // droop down beside the neck, so it shows as a broad fan from the side as well as from the
    // front.
    const glm::vec3 d = Direction(direction);
    const glm::vec3 x(1.0f, 0.0f, 0.0f);
    const glm::vec3 down(0.0f, -1.0f, 0.0f);
    // An odd count gives a middle spoke: spokes 0 to 12 are 15 degrees apart, and spoke 6 points
    // exactly along `direction`.
    constexpr int kSpokes = 13;
    constexpr int kBands = 5;
    const auto at = [&](int spoke, int band) {
        const float phi = glm::radians(-90.0f + 180.0f * static_cast<float>(spoke) / (kSpokes - 1));
        // Band 0 starts 0.12 of the way out; at 0 every spoke would meet in one point and leave
        // triangles without area.
        const float t = 0.12f + 0.88f * static_cast<float>(band) / (kBands - 1);
        const float droop = std::abs(std::sin(phi));
        // The rim bulges a little between the spokes' ends, like a scalloped edge.
        const float scallop = band == kBands - 1 && spoke % 2 == 1 ? 1.05f : 1.0f;
        // At the outermost spokes the cosine is 0, so with `radii.x` 0.64 and length 0.86 the rim
        // ends 0.64 to the side and 0.516 below `base`.
        return base +
               t * scallop * (std::cos(phi) * length * d + std::sin(phi) * radii.x * x + droop * 0.6f * length * down);
    };
    std::vector<glm::vec3> mid;
    for (int i = 0; i < kSpokes; ++i) {
        for (int k = 0; k < kBands; ++k) {
            mid.push_back(at(i, k));
        }
    }
    const auto index = [](int spoke, int band) { return static_cast<std::size_t>(spoke * kBands + band); };
    const glm::vec3 front = Direction(glm::cross(x, d));
    // Each face is offset half the thickness along the fan's normal (forward, towards the head).
    std::vector<glm::vec3> points;
    std::vector<glm::vec3> colours;
    // The front face fills the first 65 points and the back face the next 65; `vertex` below
    // counts on this order.
    for (float side : {1.0f, -1.0f}) {
        for (int i = 0; i < kSpokes; ++i) {
            for (int k = 0; k < kBands; ++k) {
                const glm::vec3 alongSpoke =
                    mid[index(i, std::min(k + 1, kBands - 1))] - mid[index(i, std::max(k - 1, 0))];
                const glm::vec3 across =
                    mid[index(std::min(i + 1, kSpokes - 1), k)] - mid[index(std::max(i - 1, 0), k)];
                glm::vec3 normal = Direction(glm::cross(across, alongSpoke));
                // Unless all normals lie on one side, `side` would push neighbouring points to
                // opposite faces and the fan would cross itself.
                if (glm::dot(normal, front) < 0.0f) {
                    normal = -normal;
                }
                const float thickness = radii.y * (1.0f - 0.5f * static_cast<float>(k) / (kBands - 1));
                points.push_back(mid[index(i, k)] + side * thickness * normal);
                colours.push_back(k >= kBands - 2 ? rimColour : style.colour);
            }
        }
    }
    const auto vertex = [&](int face, int spoke, int band) {
        return static_cast<std::uint32_t>(face * kSpokes * kBands + spoke * kBands + band);
    };
    std::vector<std::uint32_t> triangles;
    const auto quad = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t e) {
        triangles.insert(triangles.end(), {a, b, c, a, c, e});
    };
    for (int i = 0; i + 1 < kSpokes; ++i) {
        for (int k = 0; k + 1 < kBands; ++k) {
            quad(vertex(0, i, k), vertex(0, i, k + 1), vertex(0, i + 1, k + 1), vertex(0, i + 1, k));
            quad(vertex(1, i, k), vertex(1, i + 1, k), vertex(1, i + 1, k + 1), vertex(1, i, k + 1));
        }
        // Outer rim and inner edge join the two faces.
        quad(vertex(0, i, kBands - 1), vertex(1, i, kBands - 1), vertex(1, i + 1, kBands - 1),
             vertex(0, i + 1, kBands - 1));
        quad(vertex(0, i, 0), vertex(0, i + 1, 0), vertex(1, i + 1, 0), vertex(1, i, 0));
    }
    for (int k = 0; k + 1 < kBands; ++k) {
        quad(vertex(0, 0, k), vertex(1, 0, k), vertex(1, 0, k + 1), vertex(0, 0, k + 1));
        quad(vertex(0, kSpokes - 1, k), vertex(0, kSpokes - 1, k + 1), vertex(1, kSpokes - 1, k + 1),
             vertex(1, kSpokes - 1, k));
    }
    // Winding follows the faces' orientation; flip the whole fan if its front face points inward.
    const glm::vec3 a = points[triangles[0]], b = points[triangles[1]], c = points[triangles[2]];
    const glm::vec3 outward = points[vertex(0, kSpokes / 2, 2)] - points[vertex(1, kSpokes / 2, 2)];
    // All quads share one winding and the first triangle lies on the front face, so this single
    // test decides for the whole fan.
    if (glm::dot(glm::cross(b - a, c - a), outward) < 0.0f) {
        for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
            std::swap(triangles[i + 1], triangles[i + 2]);
        }
    }
    builder.AddSurface(points, colours, triangles, style.influence, style.role);
}

void AddTube(MeshBuilder& builder, const std::vector<glm::vec3>& path, const std::vector<float>& radii,
             const PartStyle& style) {
    // A path that is too short or does not match its radii adds nothing, without any error; the
    // end directions below need two points.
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
    // Ring sizes follow the ellipse: f = 0.6 gives r = 0.8, and 0.92 gives about 0.39. The ends at
    // -1 and 1 are left to the tips, since a ring there would have no size.
    for (float f : {-0.92f, -0.6f, -0.2f, 0.2f, 0.6f, 0.92f}) {
        const float r = std::sqrt(1.0f - f * f);
        rings.push_back(MakeRing(centre + d * (f * half), radii.x * r, radii.y * r, style));
    }
    builder.AddLoft(rings, 8, side, Tip(centre - d * half), Tip(centre + d * half), style.role);
}

} // namespace dino::models
