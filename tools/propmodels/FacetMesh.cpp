/*
 * Adds, merges and measures faces held in four arrays: a position, normal and colour per corner,
 * and indices in threes. AddTriangle settles winding and normals, and AddQuad and RecomputeNormals
 * go through it, while Append copies finished corners as they are. Translate leaves the normals
 * alone, since moving a mesh turns none of its faces.
 */
#include "tools/propmodels/FacetMesh.h"

#include <algorithm>
#include <utility>

namespace dino::props {

void FacetMesh::AddTriangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 colour, glm::vec3 outward) {
    glm::vec3 normal = glm::cross(b - a, c - a);
    const float length = glm::length(normal);
    // A sliver this thin has no direction to shade by; leaving it out keeps every normal valid.
    if (length < 1e-9f) {
        return;
    }
    normal /= length;
    // With a at the origin, b at (1, 0, 0) and c at (0, 1, 0), the normal is (0, 0, 1). An outward
    // of (0, 0, -1) gives a dot of -1, so b and c swap.
    if (glm::dot(normal, outward) < 0.0f) {
        std::swap(b, c);
        normal = -normal;
    }
    const auto first = static_cast<std::uint32_t>(positions.size());
    for (const glm::vec3& corner : {a, b, c}) {
        positions.push_back(corner);
        normals.push_back(normal);
        colours.emplace_back(colour, 1.0f);
    }
    indices.insert(indices.end(), {first, first + 1, first + 2});
}

void FacetMesh::AddQuad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 colour, glm::vec3 outward) {
    AddTriangle(a, b, c, colour, outward);
    AddTriangle(a, c, d, colour, outward);
}

void FacetMesh::Append(const FacetMesh& other) {
    // Read before the corners go in: with 6 already here, the other mesh's index 2 becomes 8.
    const auto offset = static_cast<std::uint32_t>(positions.size());
    positions.insert(positions.end(), other.positions.begin(), other.positions.end());
    normals.insert(normals.end(), other.normals.begin(), other.normals.end());
    colours.insert(colours.end(), other.colours.begin(), other.colours.end());
    for (const std::uint32_t index : other.indices) {
        indices.push_back(index + offset);
    }
}

void FacetMesh::RecomputeNormals() {
    // Built afresh because a dropped face renumbers the corners after it.
    FacetMesh kept;
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const std::uint32_t a = indices[i];
        const std::uint32_t b = indices[i + 1];
        const std::uint32_t c = indices[i + 2];
        kept.AddTriangle(positions[a], positions[b], positions[c], glm::vec3(colours[a]), normals[a]);
    }
    *this = std::move(kept);
}

void FacetMesh::Translate(glm::vec3 offset) {
    for (glm::vec3& position : positions) {
        position += offset;
    }
}

glm::vec3 FacetMesh::Min() const {
    if (positions.empty()) {
        return glm::vec3(0.0f);
    }
    // Starting from zero would be wrong for a mesh wholly above the origin.
    glm::vec3 low = positions.front();
    for (const glm::vec3& position : positions) {
        low = glm::min(low, position);
    }
    return low;
}

glm::vec3 FacetMesh::Max() const {
    if (positions.empty()) {
        return glm::vec3(0.0f);
    }
    glm::vec3 high = positions.front();
    for (const glm::vec3& position : positions) {
        high = glm::max(high, position);
    }
    return high;
}

} // namespace dino::props
