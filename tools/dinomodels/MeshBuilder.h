#pragma once
// Builds low-poly meshes out of lofts: rings of vertices along a centre line, joined by quads and
// closed with a pointed or flat cap. Every vertex remembers the part it belongs to, so the young
// body shape can be derived from the adult one afterwards.

#include "tools/dinomodels/ModelData.h"

#include <glm/glm.hpp>

#include <array>
#include <optional>
#include <vector>

namespace dino::models {

/// Up to two joints moving a vertex; the weights add up to 1.
struct Influence {
    std::array<Joint, 2> joints{Joint::Hips, Joint::Hips};
    std::array<float, 2> weights{1.0f, 0.0f};
};
Influence Rigid(Joint joint);
/// `second` weighs `t` (0..1), `first` the rest.
Influence Blend(Joint first, Joint second, float t);

/// Colours across a ring: `back` at the top, `side` at the flanks, `belly` underneath.
struct RingColours {
    glm::vec3 back{1.0f};
    glm::vec3 side{1.0f};
    glm::vec3 belly{1.0f};
    glm::vec3 spot{1.0f};
    std::uint32_t spotMask = 0; // bit k set: the ring's k-th vertex (0 on top) has the spot colour
};
RingColours Uniform(glm::vec3 colour);

/// An elliptical cross-section. The half height differs above and below the centre line.
struct Ring {
    glm::vec3 centre{0.0f};
    float halfWidth = 0.1f;
    float halfHeightTop = 0.1f;
    float halfHeightBottom = 0.1f;
    Influence influence;
    RingColours colours;
};

struct VertexRole {
    PartKind kind = PartKind::Body;
    glm::vec3 anchor{0.0f};  // ornaments: the point they grow from; arms: the shoulder
    float youngScale = 0.0f; // ornaments: their young size relative to the adult one; 0: the part's default
};

/// How a loft is closed at one end.
struct Cap {
    glm::vec3 tip{0.0f};
    std::optional<Influence> influence; // the ring's own when empty
    std::optional<glm::vec3> colour;    // the ring's side colour when empty
};

class MeshBuilder {
public:
    /// Adds a tube through `rings` with `segments` vertices per ring. `side` is the direction the
    /// rings' width runs along (it is made perpendicular to the centre line).
    void AddLoft(const std::vector<Ring>& rings, int segments, glm::vec3 side, const std::optional<Cap>& start,
                 const std::optional<Cap>& end, const VertexRole& role);

    /// Adds triangles over new vertices; `triangles` index into `points`, wound so that
    /// cross(b - a, c - a) points outward.
    void AddSurface(const std::vector<glm::vec3>& points, const std::vector<glm::vec3>& pointColours,
                    const std::vector<std::uint32_t>& triangles, const Influence& influence, const VertexRole& role);

    std::size_t VertexCount() const { return positions.size(); }
    const std::vector<glm::vec3>& Positions() const { return positions; }
    const std::vector<VertexRole>& Roles() const { return roles; }

    /// The finished mesh with smooth normals; skinned when `skinned` is true.
    MeshData Finish(bool skinned) const;

private:
    std::uint32_t AddVertex(glm::vec3 position, glm::vec3 colour, const Influence& influence, const VertexRole& role);

    std::vector<glm::vec3> positions;
    std::vector<glm::vec4> colours;
    std::vector<Influence> influences;
    std::vector<VertexRole> roles;
    std::vector<std::uint32_t> indices;
};

/// Area-weighted vertex normals of an indexed triangle list.
std::vector<glm::vec3> SmoothNormals(const std::vector<glm::vec3>& positions,
                                     const std::vector<std::uint32_t>& indices);

/// A morph target that moves the mesh's vertices to `moved`, with the matching normal deltas.
MorphTarget MakeTarget(std::string name, const MeshData& mesh, const std::vector<glm::vec3>& moved);

} // namespace dino::models
