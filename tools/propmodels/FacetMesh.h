#pragma once
// A flat-shaded, vertex-coloured triangle mesh: every triangle has its own three corners, so each
// face keeps one normal and one colour and the props read as faceted low-poly shapes. Positions are
// in game space (left-handed, x right, y up, z forward, metres).

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace dino::props {

struct FacetMesh {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec4> colours;
    std::vector<std::uint32_t> indices;

    std::size_t TriangleCount() const { return indices.size() / 3; }

    /// Adds one face, wound so that its normal points along `outward` (the corners are swapped when
    /// they come the other way round). Faces too small to have a direction are dropped.
    void AddTriangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 colour, glm::vec3 outward);
    /// Adds a quad (a, b, c, d in order round its edge) as two faces facing `outward`.
    void AddQuad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 colour, glm::vec3 outward);
    /// Appends another mesh.
    void Append(const FacetMesh& other);
    /// Recomputes each face's normal after its corners were moved, keeping the side it faced;
    /// faces squashed to nothing are removed.
    void RecomputeNormals();
    /// Moves every corner by `offset`.
    void Translate(glm::vec3 offset);

    /// The lowest and highest corner on each axis; zero for an empty mesh.
    glm::vec3 Min() const;
    glm::vec3 Max() const;
};

} // namespace dino::props
