/*
 * Collects coloured, joint-weighted vertices from lofts and free surfaces, then turns them into a
 * MeshData with smooth normals. AddLoft and AddSurface append through AddVertex, which keeps the
 * per-vertex lists the same length, and Finish copies the result out. Normals come from the
 * triangles' winding, so each added triangle has to be wound outward. MakeTarget works on a
 * finished mesh and recomputes normals the same way for the moved vertices.
 */
#include "tools/dinomodels/MeshBuilder.h"

#include <cmath>

namespace dino::models {
namespace {

constexpr float kTwoPi = 6.28318530717958647692f;

// Vectors of length 1e-8 or less have no usable direction, and dividing by their length could give
// infinities or NaN.
glm::vec3 SafeNormalize(glm::vec3 v, glm::vec3 fallback) {
    const float length = glm::length(v);
    return length > 1e-8f ? v / length : fallback;
}

// Tangent of the loft at ring i: along the centre line, one-sided at the ends.
glm::vec3 Tangent(const std::vector<Ring>& rings, std::size_t i) {
    // A single ring has no neighbours, so both indices are 0, the difference is zero and the
    // tangent falls back to +z.
    const std::size_t before = i == 0 ? 0 : i - 1;
    const std::size_t after = i + 1 < rings.size() ? i + 1 : i;
    return SafeNormalize(rings[after].centre - rings[before].centre, glm::vec3(0.0f, 0.0f, 1.0f));
}

// Flanks stay purely `side` while `up` lies within 0.15 of zero. An `up` of 0.5 is halfway from
// 0.15 to 0.85 and mixes side and back equally; on the underside the same point is reached at
// -0.45.
glm::vec3 RingColour(const RingColours& colours, float up) {
    // up is the cosine from the top of the ring: 1 on the back, -1 on the belly.
    if (up >= 0.0f) {
        return glm::mix(colours.side, colours.back, glm::smoothstep(0.15f, 0.85f, up));
    }
    return glm::mix(colours.side, colours.belly, glm::smoothstep(0.15f, 0.75f, -up));
}

} // namespace

// The second slot repeats the joint with weight 0, so the weights still add up to 1.
Influence Rigid(Joint joint) {
    Influence influence;
    influence.joints = {joint, joint};
    influence.weights = {1.0f, 0.0f};
    return influence;
}

// A `t` of 0.25 gives 0.75 to `first` and 0.25 to `second`. Values outside 0..1 are clamped, so no
// weight goes negative, and a joint blended with itself becomes rigid.
Influence Blend(Joint first, Joint second, float t) {
    t = glm::clamp(t, 0.0f, 1.0f);
    if (first == second) {
        return Rigid(first);
    }
    Influence influence;
    influence.joints = {first, second};
    influence.weights = {1.0f - t, t};
    return influence;
}

RingColours Uniform(glm::vec3 colour) {
    return {colour, colour, colour};
}

// Places each ring across the local tangent, joins neighbours with quads and closes the ends that
// have a cap. Three rings of 8 segments with both caps give 26 vertices and 48 triangles.
void MeshBuilder::AddLoft(const std::vector<Ring>& rings, int segments, glm::vec3 side, const std::optional<Cap>& start,
                          const std::optional<Cap>& end, const VertexRole& role) {
    // Fewer than three segments enclose no area, and without rings front() and back() below would
    // be invalid.
    if (rings.empty() || segments < 3) {
        return;
    }
    const auto n = static_cast<std::uint32_t>(segments);
    std::vector<std::uint32_t> firsts;
    for (std::size_t i = 0; i < rings.size(); ++i) {
        const Ring& ring = rings[i];
        const glm::vec3 t = Tangent(rings, i);
        // Used when `side` runs along the tangent and nothing is left of it after the projection.
        // The z axis replaces x when the tangent is mostly along x, so the cross product below
        // cannot vanish.
        const glm::vec3 fallbackSide = std::abs(t.x) < 0.9f ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::vec3(0.0f, 0.0f, 1.0f);
        // Removes the part of `side` that lies along the tangent. For a tangent of +z and a side
        // of +x, s stays +x and u becomes +y, which puts vertex 0 on top.
        const glm::vec3 s = SafeNormalize(side - t * glm::dot(side, t), fallbackSide);
        const glm::vec3 u = glm::cross(t, s);
        // Earlier parts may already fill the lists, so each ring's first vertex index is
        // remembered for the triangles.
        firsts.push_back(static_cast<std::uint32_t>(positions.size()));
        for (std::uint32_t k = 0; k < n; ++k) {
            // With 8 segments, vertex 0 is at the top, 2 on the +s flank, 4 at the bottom and 6 on
            // the other flank.
            const float angle = kTwoPi * static_cast<float>(k) / static_cast<float>(n);
            const float c = std::cos(angle);
            const float halfHeight = c >= 0.0f ? ring.halfHeightTop : ring.halfHeightBottom;
            const glm::vec3 p = ring.centre + u * (c * halfHeight) + s * (std::sin(angle) * ring.halfWidth);
            // The mask has 32 bits and a larger shift would be undefined, so vertices from 32 on
            // get no spot. A mask of 5 marks vertices 0 and 2.
            const bool spot = k < 32 && ((ring.colours.spotMask >> k) & 1u) != 0;
            AddVertex(p, spot ? ring.colours.spot : RingColour(ring.colours, c), ring.influence, role);
        }
    }
    // Quads between neighbouring rings, wound so that cross(b - a, c - a) points outward.
    for (std::size_t i = 0; i + 1 < rings.size(); ++i) {
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::uint32_t a = firsts[i] + k;
            // The remainder closes the ring: with 8 segments, vertex 7 is joined to vertex 0.
            const std::uint32_t b = firsts[i] + (k + 1) % n;
            const std::uint32_t c = firsts[i + 1] + (k + 1) % n;
            const std::uint32_t d = firsts[i + 1] + k;
            indices.insert(indices.end(), {a, c, b, a, d, c});
        }
    }
    // The fan reuses the ring's vertices and adds only the tip, so normals are smoothed over the
    // rim. A tip in the ring's plane closes it flat.
    if (start) {
        const Ring& ring = rings.front();
        const std::uint32_t tip = AddVertex(start->tip, start->colour.value_or(ring.colours.side),
                                            start->influence.value_or(ring.influence), role);
        for (std::uint32_t k = 0; k < n; ++k) {
            indices.insert(indices.end(), {tip, firsts.front() + k, firsts.front() + (k + 1) % n});
        }
    }
    if (end) {
        const Ring& ring = rings.back();
        const std::uint32_t tip =
            AddVertex(end->tip, end->colour.value_or(ring.colours.side), end->influence.value_or(ring.influence), role);
        for (std::uint32_t k = 0; k < n; ++k) {
            // The ring corners are swapped compared with the start cap, because this end faces the
            // opposite way.
            indices.insert(indices.end(), {tip, firsts.back() + (k + 1) % n, firsts.back() + k});
        }
    }
}

// `pointColours` needs an entry for each point.
void MeshBuilder::AddSurface(const std::vector<glm::vec3>& points, const std::vector<glm::vec3>& pointColours,
                             const std::vector<std::uint32_t>& triangles, const Influence& influence,
                             const VertexRole& role) {
    // Taken before the points are added: if 26 vertices exist already, local index 2 becomes 28.
    const auto first = static_cast<std::uint32_t>(positions.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        AddVertex(points[i], pointColours[i], influence, role);
    }
    for (std::uint32_t index : triangles) {
        indices.push_back(first + index);
    }
}

std::uint32_t MeshBuilder::AddVertex(glm::vec3 position, glm::vec3 colour, const Influence& influence,
                                     const VertexRole& role) {
    positions.push_back(position);
    colours.emplace_back(colour, 1.0f);
    influences.push_back(influence);
    roles.push_back(role);
    return static_cast<std::uint32_t>(positions.size() - 1);
}

// Copies everything, so the builder keeps its contents and can be finished again.
MeshData MeshBuilder::Finish(bool skinned) const {
    MeshData mesh;
    mesh.positions = positions;
    mesh.normals = SmoothNormals(positions, indices);
    mesh.colours = colours;
    mesh.indices = indices;
    if (skinned) {
        // glTF wants four joints and weights per vertex, so the two unused slots are filled with
        // zeros.
        for (const Influence& influence : influences) {
            mesh.joints.push_back(
                {static_cast<std::uint8_t>(influence.joints[0]), static_cast<std::uint8_t>(influence.joints[1]), 0, 0});
            mesh.weights.emplace_back(influence.weights[0], influence.weights[1], 0.0f, 0.0f);
        }
    }
    return mesh;
}

std::vector<glm::vec3> SmoothNormals(const std::vector<glm::vec3>& positions,
                                     const std::vector<std::uint32_t>& indices) {
    std::vector<glm::vec3> normals(positions.size(), glm::vec3(0.0f));
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const glm::vec3& a = positions[indices[i]];
        const glm::vec3& b = positions[indices[i + 1]];
        const glm::vec3& c = positions[indices[i + 2]];
        // Unnormalised: larger triangles weigh more.
        const glm::vec3 face = glm::cross(b - a, c - a);
        normals[indices[i]] += face;
        normals[indices[i + 1]] += face;
        normals[indices[i + 2]] += face;
    }
    // Vertices without a triangle, or whose faces cancel out, get an upward normal.
    for (glm::vec3& normal : normals) {
        normal = SafeNormalize(normal, glm::vec3(0.0f, 1.0f, 0.0f));
    }
    return normals;
}

// `moved` must match the mesh's positions in count and order, and the mesh needs its normals
// already. Deltas are differences: a vertex going from y 1.0 to 1.4 stores 0.4, so weight 0.5 puts
// it at 1.2.
MorphTarget MakeTarget(std::string name, const MeshData& mesh, const std::vector<glm::vec3>& moved) {
    MorphTarget target;
    target.name = std::move(name);
    const std::vector<glm::vec3> movedNormals = SmoothNormals(moved, mesh.indices);
    target.positionDeltas.resize(mesh.positions.size());
    target.normalDeltas.resize(mesh.positions.size());
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        target.positionDeltas[i] = moved[i] - mesh.positions[i];
        target.normalDeltas[i] = movedNormals[i] - mesh.normals[i];
    }
    return target;
}

} // namespace dino::models
