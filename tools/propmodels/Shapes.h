#pragma once
// The low-poly pieces the props are put together from: faceted blobs, tapered tubes and cones,
// extruded outlines and boxes. Each piece colours its own faces through a Painter, which lights
// upward faces a little and varies neighbouring faces slightly, so a flat colour still reads as
// facets in daylight.

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

#include "tools/common/Pcg32.h"
#include "tools/propmodels/FacetMesh.h"

namespace dino::props {

/// Turns a piece's colour into the colour of one face. Deterministic: the variation comes from a
/// generator seeded by the prop's recipe.
class Painter {
public:
    explicit Painter(std::uint64_t seed) : random(seed, 7) {}

    /// `colour` lit by the face's direction (upward faces up to 8% brighter, downward ones darker)
    /// and varied by up to ±`variation` (a fraction of the colour).
    glm::vec3 Shade(glm::vec3 colour, glm::vec3 normal, float variation);
    /// A uniform value in [low, high), for shapes that want their own irregularity.
    float Range(float low, float high);

private:
    tools::Pcg32 random;
};

/// A rounded lump (foliage, berries, stone): an icosahedron split `subdivisions` times (0: 20
/// faces, 1: 80), pushed out to the ellipsoid `radii` around `centre`, each corner moved in or out
/// by up to `jitter` (a fraction of its radius).
struct Blob {
    glm::vec3 centre{0.0f};
    glm::vec3 radii{0.5f};
    int subdivisions = 1;
    float jitter = 0.0f;
    glm::vec3 colour{1.0f};
    glm::vec3 bottomColour{-1.0f}; ///< when set (non-negative), faces blend to it downward
    float variation = 0.03f;
};
void AddBlob(FacetMesh& mesh, const Blob& blob, Painter& painter);

/// A tube from `base` to `top` with `sides` facets; a `topRadius` of 0 makes a cone.
struct Tube {
    glm::vec3 base{0.0f};
    glm::vec3 top{0.0f, 1.0f, 0.0f};
    float baseRadius = 0.5f;
    float topRadius = 0.5f;
    int sides = 6;
    bool capBase = true;
    bool capTop = true;
    float turn = 0.0f; ///< turns the facets round the axis, in radians
    glm::vec3 colour{1.0f};
    glm::vec3 capColour{-1.0f}; ///< the caps' colour when set (non-negative), else `colour`
    float variation = 0.02f;
};
void AddTube(FacetMesh& mesh, const Tube& tube, Painter& painter);

/// Where an extruded outline stands: the outline's x runs along `right`, its y along `up`, and
/// the slab is `depth` thick, centred on `origin` along `forward`.
struct Frame {
    glm::vec3 origin{0.0f};
    glm::vec3 right{1.0f, 0.0f, 0.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    glm::vec3 forward{0.0f, 0.0f, 1.0f};
};

/// A flat outline (a simple polygon, either winding) made into a slab.
struct Extrusion {
    std::vector<glm::vec2> outline;
    float depth = 0.2f;
    Frame frame;
    glm::vec3 faceColour{1.0f}; ///< the two flat sides
    glm::vec3 edgeColour{1.0f}; ///< the rim
    float variation = 0.0f;
};
void AddExtrusion(FacetMesh& mesh, const Extrusion& extrusion, Painter& painter);

/// An axis-aligned box.
void AddBox(FacetMesh& mesh, glm::vec3 centre, glm::vec3 halfSize, glm::vec3 colour, Painter& painter,
            float variation = 0.0f);

/// Triangles covering a simple polygon, as index triples into `outline` (ear clipping).
std::vector<std::uint32_t> TriangulateOutline(const std::vector<glm::vec2>& outline);

} // namespace dino::props
