/*
 * Builds simple solids as flat-coloured triangles added to a mesh the caller passes in. Each Add
 * function places its corners, derives an outward direction from the solid's own shape, has the
 * Painter shade the colour for the face's normal, and hands corners, colour and direction to the
 * mesh. The Painter's generator is state shared by all pieces drawn with it, so adding, dropping
 * or reordering a call changes the colours and irregularities of whatever comes later.
 */
#include "tools/propmodels/Shapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

namespace dino::props {
namespace {

constexpr float kPi = 3.14159265358979f;

// Only red is tested: the default of -1 means unset, while black (0, 0, 0) counts as set.
bool IsSet(glm::vec3 colour) {
    return colour.r >= 0.0f;
}

// The cross product gives the plane's normal, and `outward` only picks its sign, so corner order
// does not matter and `outward` need not be unit length.
glm::vec3 FaceNormal(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 outward) {
    glm::vec3 normal = glm::cross(b - a, c - a);
    const float length = glm::length(normal);
    // A sliver with almost no area has no usable direction; returning straight up avoids dividing
    // by zero and spreading NaN into the colour.
    if (length < 1e-9f) {
        return glm::vec3(0.0f, 1.0f, 0.0f);
    }
    normal /= length;
    return glm::dot(normal, outward) < 0.0f ? -normal : normal;
}

void Face(FacetMesh& mesh, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 colour, glm::vec3 outward, Painter& painter,
          float variation) {
    const glm::vec3 normal = FaceNormal(a, b, c, outward);
    mesh.AddTriangle(a, b, c, painter.Shade(colour, normal, variation), outward);
}

struct Icosphere {
    std::vector<glm::vec3> corners; // on the unit sphere
    std::vector<std::array<std::uint32_t, 3>> faces;
};

// Starts from an icosahedron of 12 corners and 20 faces. Each level splits every face into four
// and pushes the new corners onto the unit sphere, so one level gives 42 corners and 80 faces.
// Zero or a negative count leaves the icosahedron as it is.
Icosphere MakeIcosphere(int subdivisions) {
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    Icosphere sphere;
    for (const glm::vec3& corner :
         {glm::vec3(-1, t, 0), glm::vec3(1, t, 0), glm::vec3(-1, -t, 0), glm::vec3(1, -t, 0), glm::vec3(0, -1, t),
          glm::vec3(0, 1, t), glm::vec3(0, -1, -t), glm::vec3(0, 1, -t), glm::vec3(t, 0, -1), glm::vec3(t, 0, 1),
          glm::vec3(-t, 0, -1), glm::vec3(-t, 0, 1)}) {
        sphere.corners.push_back(glm::normalize(corner));
    }
    sphere.faces = {{0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                    {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                    {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    for (int level = 0; level < subdivisions; ++level) {
        // Keyed by the edge's two indices, smaller first, because neighbouring faces walk their
        // shared edge in opposite directions. Without this each would get its own midpoint, and
        // jittering them separately would open a crack.
        std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> midpoints;
        auto midpoint = [&](std::uint32_t a, std::uint32_t b) {
            const auto key = std::minmax(a, b);
            if (const auto found = midpoints.find(key); found != midpoints.end()) {
                return found->second;
            }
            sphere.corners.push_back(glm::normalize(sphere.corners[a] + sphere.corners[b]));
            const auto index = static_cast<std::uint32_t>(sphere.corners.size() - 1);
            midpoints.emplace(key, index);
            return index;
        };
        std::vector<std::array<std::uint32_t, 3>> finer;
        for (const auto& [a, b, c] : sphere.faces) {
            const std::uint32_t ab = midpoint(a, b);
            const std::uint32_t bc = midpoint(b, c);
            const std::uint32_t ca = midpoint(c, a);
            // Three corner triangles and the middle one, all keeping the parent's winding.
            finer.push_back({a, ab, ca});
            finer.push_back({b, bc, ab});
            finer.push_back({c, ca, bc});
            finer.push_back({ab, bc, ca});
        }
        sphere.faces = std::move(finer);
    }
    return sphere;
}

// A unit vector at right angles to `axis`, chosen the same way every time.
glm::vec3 Perpendicular(glm::vec3 axis) {
    // A helper parallel to `axis` would give a zero cross product, so an axis near z uses x
    // instead. For an upright axis (0, 1, 0) the result is (1, 0, 0).
    const glm::vec3 helper = std::abs(axis.z) < 0.9f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(1.0f, 0.0f, 0.0f);
    return glm::normalize(glm::cross(axis, helper));
}

float Cross2(glm::vec2 a, glm::vec2 b) {
    return a.x * b.y - a.y * b.x;
}

// The shoelace sum: positive for a counter-clockwise outline, negative for a clockwise one, zero
// for an empty one. The modulo closes the last edge back to the first point.
float SignedArea(const std::vector<glm::vec2>& outline) {
    float area = 0.0f;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        area += Cross2(outline[i], outline[(i + 1) % outline.size()]);
    }
    return area * 0.5f;
}

// Expects a, b, c counter-clockwise. Points on an edge count as inside, so a corner that merely
// touches a candidate ear still blocks it.
bool InsideTriangle(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c) {
    return Cross2(b - a, p - a) >= 0.0f && Cross2(c - b, p - b) >= 0.0f && Cross2(a - c, p - c) >= 0.0f;
}

} // namespace

glm::vec3 Painter::Shade(glm::vec3 colour, glm::vec3 normal, float variation) {
    // The factor runs from 0.92 facing down through 1 sideways to 1.08 facing up, provided
    // `normal` is unit length.
    const float light = 1.0f + 0.08f * normal.y;
    // A value is drawn even when `variation` is 0, so setting a piece's variation to 0 does not
    // shift the draws of later pieces.
    const float jitter = 1.0f + variation * static_cast<float>(random.Noise());
    return glm::clamp(colour * (light * jitter), glm::vec3(0.0f), glm::vec3(1.0f));
}

float Painter::Range(float low, float high) {
    return static_cast<float>(random.Range(low, high));
}

void AddBlob(FacetMesh& mesh, const Blob& blob, Painter& painter) {
    const Icosphere sphere = MakeIcosphere(blob.subdivisions);
    // Jitter the shared corners, not the faces' copies, so the lump stays closed.
    std::vector<glm::vec3> corners;
    corners.reserve(sphere.corners.size());
    for (const glm::vec3& unit : sphere.corners) {
        // One draw moves the corner along its own radius: a jitter of 0.07 scales it between 0.93
        // and 1.07. All corners are drawn before the first face is shaded.
        const float scale = 1.0f + blob.jitter * painter.Range(-1.0f, 1.0f);
        corners.push_back(blob.centre + unit * blob.radii * scale);
    }
    for (const auto& [a, b, c] : sphere.faces) {
        const glm::vec3 middle = (corners[a] + corners[b] + corners[c]) / 3.0f;
        const glm::vec3 outward = middle - blob.centre;
        glm::vec3 colour = blob.colour;
        if (IsSet(blob.bottomColour)) {
            // Maps the normal's y from -1..1 to 0..1: a face looking down takes `bottomColour`,
            // one looking sideways an even mix, one looking up `colour`.
            const float up =
                glm::clamp(FaceNormal(corners[a], corners[b], corners[c], outward).y * 0.5f + 0.5f, 0.0f, 1.0f);
            colour = glm::mix(blob.bottomColour, blob.colour, up);
        }
        Face(mesh, corners[a], corners[b], corners[c], colour, outward, painter, blob.variation);
    }
}

void AddTube(FacetMesh& mesh, const Tube& tube, Painter& painter) {
    // `base` and `top` must differ, since a zero-length axis cannot be normalised.
    const glm::vec3 axis = glm::normalize(tube.top - tube.base);
    const glm::vec3 u = Perpendicular(axis);
    const glm::vec3 w = glm::cross(axis, u);
    std::vector<glm::vec3> bottom;
    std::vector<glm::vec3> top;
    std::vector<glm::vec3> directions;
    for (int i = 0; i < tube.sides; ++i) {
        const float angle = tube.turn + 2.0f * kPi * static_cast<float>(i) / static_cast<float>(tube.sides);
        // `u` and `w` are unit vectors at right angles to the axis, so this walks a circle round
        // it. Both rings use the same directions, which keeps the sides from twisting.
        const glm::vec3 direction = std::cos(angle) * u + std::sin(angle) * w;
        directions.push_back(direction);
        bottom.push_back(tube.base + tube.baseRadius * direction);
        top.push_back(tube.top + tube.topRadius * direction);
    }
    // A cone's top ring would collapse into one point, so its sides are single triangles and it
    // gets no top cap.
    const bool cone = tube.topRadius <= 0.0f;
    for (int i = 0; i < tube.sides; ++i) {
        const int j = (i + 1) % tube.sides;
        // The sum of two neighbouring directions points out through the middle of the side. This
        // needs at least three sides; with two, the directions cancel out.
        const glm::vec3 outward = directions[static_cast<std::size_t>(i)] + directions[static_cast<std::size_t>(j)];
        const auto bi = bottom[static_cast<std::size_t>(i)];
        const auto bj = bottom[static_cast<std::size_t>(j)];
        if (cone) {
            Face(mesh, bi, bj, tube.top, tube.colour, outward, painter, tube.variation);
        } else {
            const auto ti = top[static_cast<std::size_t>(i)];
            const auto tj = top[static_cast<std::size_t>(j)];
            // One colour for both halves, so a side reads as one facet rather than two.
            const glm::vec3 colour = painter.Shade(tube.colour, FaceNormal(bi, bj, tj, outward), tube.variation);
            mesh.AddQuad(bi, bj, tj, ti, colour, outward);
        }
    }
    const glm::vec3 capColour = IsSet(tube.capColour) ? tube.capColour : tube.colour;
    // Each cap is a fan from ring corner 0, giving `sides` - 2 triangles: six sides make four.
    for (int i = 1; i + 1 < tube.sides; ++i) {
        const auto a = static_cast<std::size_t>(i);
        if (tube.capBase && tube.baseRadius > 0.0f) {
            Face(mesh, bottom[0], bottom[a], bottom[a + 1], capColour, -axis, painter, tube.variation);
        }
        if (tube.capTop && !cone) {
            Face(mesh, top[0], top[a], top[a + 1], capColour, axis, painter, tube.variation);
        }
    }
}

// Repeatedly cuts off an ear, a convex corner whose triangle holds no other remaining point, until
// three corners are left; n corners give n - 2 triangles. For the square (0,0), (1,0), (1,1),
// (0,1) the first ear is 3, 0, 1 and the rest is 1, 2, 3. The triples are counter-clockwise even
// when the outline is not, and fewer than three points give none.
std::vector<std::uint32_t> TriangulateOutline(const std::vector<glm::vec2>& outline) {
    std::vector<std::uint32_t> remaining;
    for (std::uint32_t i = 0; i < outline.size(); ++i) {
        remaining.push_back(i);
    }
    // Work counter-clockwise, so a convex corner is one that turns left.
    if (SignedArea(outline) < 0.0f) {
        std::reverse(remaining.begin(), remaining.end());
    }
    std::vector<std::uint32_t> triangles;
    // Each pass cuts one corner or leaves the loop, so this bound lies well above the passes
    // needed.
    std::size_t guard = remaining.size() * remaining.size();
    while (remaining.size() > 3 && guard-- > 0) {
        const std::size_t n = remaining.size();
        bool clipped = false;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t ia = remaining[(i + n - 1) % n];
            const std::uint32_t ib = remaining[i];
            const std::uint32_t ic = remaining[(i + 1) % n];
            const glm::vec2 a = outline[ia];
            const glm::vec2 b = outline[ib];
            const glm::vec2 c = outline[ic];
            // Zero is skipped as well, because a corner on a straight line would give a triangle
            // without area.
            if (Cross2(b - a, c - b) <= 0.0f) {
                continue;
            }
            bool empty = true;
            for (const std::uint32_t other : remaining) {
                if (other != ia && other != ib && other != ic && InsideTriangle(outline[other], a, b, c)) {
                    empty = false;
                    break;
                }
            }
            if (!empty) {
                continue;
            }
            triangles.insert(triangles.end(), {ia, ib, ic});
            // Later indices shift down after the erase, so the scan breaks off and starts again on
            // the shorter list.
            remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
            break;
        }
        // Only a self-crossing outline has no ear left; what was covered so far is kept.
        if (!clipped) {
            break;
        }
    }
    if (remaining.size() == 3) {
        triangles.insert(triangles.end(), {remaining[0], remaining[1], remaining[2]});
    }
    return triangles;
}

void AddExtrusion(FacetMesh& mesh, const Extrusion& extrusion, Painter& painter) {
    const Frame& frame = extrusion.frame;
    // `forward` should be unit length, otherwise the slab's thickness is scaled by it.
    const glm::vec3 half = frame.forward * (extrusion.depth * 0.5f);
    auto place = [&](glm::vec2 p) { return frame.origin + frame.right * p.x + frame.up * p.y; };
    const std::vector<std::uint32_t> caps = TriangulateOutline(extrusion.outline);
    for (std::size_t i = 0; i + 2 < caps.size(); i += 3) {
        const glm::vec3 a = place(extrusion.outline[caps[i]]);
        const glm::vec3 b = place(extrusion.outline[caps[i + 1]]);
        const glm::vec3 c = place(extrusion.outline[caps[i + 2]]);
        Face(mesh, a + half, b + half, c + half, extrusion.faceColour, frame.forward, painter, extrusion.variation);
        Face(mesh, a - half, b - half, c - half, extrusion.faceColour, -frame.forward, painter, extrusion.variation);
    }
    // Flips the rim's outward direction for a clockwise outline. On a counter-clockwise one, a
    // bottom edge running (1, 0) gives (0, -1), which points down and away from the interior.
    const float winding = SignedArea(extrusion.outline) < 0.0f ? -1.0f : 1.0f;
    const std::size_t n = extrusion.outline.size();
    for (std::size_t i = 0; i < n; ++i) {
        const glm::vec2 p = extrusion.outline[i];
        const glm::vec2 q = extrusion.outline[(i + 1) % n];
        const glm::vec2 edge = q - p;
        // The interior of a counter-clockwise outline lies to the left of each edge.
        const glm::vec2 out2 = winding * glm::vec2(edge.y, -edge.x);
        const glm::vec3 outward = frame.right * out2.x + frame.up * out2.y;
        const glm::vec3 a = place(p);
        const glm::vec3 b = place(q);
        const glm::vec3 colour =
            painter.Shade(extrusion.edgeColour, FaceNormal(a + half, b + half, b - half, outward), extrusion.variation);
        mesh.AddQuad(a + half, b + half, b - half, a - half, colour, outward);
    }
}

void AddBox(FacetMesh& mesh, glm::vec3 centre, glm::vec3 halfSize, glm::vec3 colour, Painter& painter,
            float variation) {
    // Builds six faces, one for each axis and sign. With `axis` 0 the face spans y and z, with
    // `axis` 1 z and x, with `axis` 2 x and y.
    for (int axis = 0; axis < 3; ++axis) {
        for (const float sign : {-1.0f, 1.0f}) {
            glm::vec3 normal(0.0f);
            normal[axis] = sign;
            const int u = (axis + 1) % 3;
            const int v = (axis + 2) % 3;
            std::array<glm::vec3, 4> corners;
            const std::array<glm::vec2, 4> square = {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1),
                                                     glm::vec2(-1, 1)};
            for (std::size_t k = 0; k < 4; ++k) {
                // Starts at the middle of the face, since `normal` is zero on the other two axes;
                // the next two steps move out to the corner.
                glm::vec3 corner = centre + normal * halfSize;
                corner[u] += square[k].x * halfSize[u];
                corner[v] += square[k].y * halfSize[v];
                corners[k] = corner;
            }
            // The corners run in the same order for both signs, so seen from outside, opposite
            // faces wind opposite ways; `normal` tells the mesh which side is out.
            mesh.AddQuad(corners[0], corners[1], corners[2], corners[3], painter.Shade(colour, normal, variation),
                         normal);
        }
    }
}

} // namespace dino::props
