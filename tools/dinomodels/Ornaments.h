#pragma once
// Small closed shapes added to a mesh builder: cones for horns, claws, teeth and plates, a fan for
// the frill, a bent tube for the crest and an ellipsoid for bumps and the tail club.

#include <vector>

#include <glm/glm.hpp>

#include "tools/dinomodels/MeshBuilder.h"

namespace dino::models {

/// How the vertices of one shape are coloured, skinned and moved by the young shape.
struct PartStyle {
    glm::vec3 colour{1.0f};
    Influence influence;
    VertexRole role;
};

/// A cone from `base` along `direction`; `radii` are (across, along `alongHint`) at the base; the
/// tip bends by `bend` × length towards +y (negative: down).
void AddSpike(MeshBuilder& builder, glm::vec3 base, glm::vec3 direction, glm::vec3 alongHint, float length,
              glm::vec2 radii, float bend, const PartStyle& style);
/// A fan from `base`: `length` up along `direction` in the middle, `radii.x` out to each side
/// along x, its sides sweeping back down; `radii.y` is its half thickness. The outer edge has
/// `rimColour`.
void AddPaddle(MeshBuilder& builder, glm::vec3 base, glm::vec3 direction, float length, glm::vec2 radii,
               glm::vec3 rimColour, const PartStyle& style);
/// A tube through `path` with a radius per point, closed at both ends.
void AddTube(MeshBuilder& builder, const std::vector<glm::vec3>& path, const std::vector<float>& radii,
             const PartStyle& style);
/// An ellipsoid around `centre`, `length` long along `direction`, with (x, y) radii across it.
void AddBlob(MeshBuilder& builder, glm::vec3 centre, glm::vec3 direction, float length, glm::vec2 radii,
             const PartStyle& style);

} // namespace dino::models
