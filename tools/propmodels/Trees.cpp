/*
 * Assembles each tree, bush and rock from tubes and blobs standing on y = 0 around the y axis.
 * Every builder seeds its own Painter with a fixed number, so a model comes out the same on each
 * run and does not depend on the others. The pieces go into one mesh, and KeepWithinRadius runs
 * last, because it moves finished corners and then refreshes the normals. Colours are fixed when a
 * piece is added, so these later moves do not reshade them.
 */
#include "tools/propmodels/Trees.h"

#include <cmath>

#include "tools/propmodels/PropModel.h"
#include "tools/propmodels/Shapes.h"

namespace dino::props {
namespace {

constexpr float kPi = 3.14159265358979f;

// Both ends stay open: the foot stands on the ground and the top must end inside the foliage. The
// broadleaf's crown reaches down to about 2.9, below its trunk top at 3.0.
void AddTrunk(FacetMesh& mesh, float height, float baseRadius, float topRadius, Painter& painter) {
    AddTube(mesh,
            {.base = glm::vec3(0.0f),
             .top = glm::vec3(0.0f, height, 0.0f),
             .baseRadius = baseRadius,
             .topRadius = topRadius,
             .sides = 6,
             .capBase = false,
             .capTop = false,
             .colour = Hex(0x7a5230),
             .variation = 0.05f},
            painter);
}

} // namespace

// Scales x and z by one factor and leaves y alone, so a corner slides straight towards the axis.
// With radius 0.98, a corner at x 1.2, z 0.5 is 1.3 away and moves to about 0.90, 0.38. Copies of
// a corner at the same position land on the same spot, so closed pieces stay closed.
void KeepWithinRadius(FacetMesh& mesh, float radius) {
    for (glm::vec3& position : mesh.positions) {
        const float distance = std::sqrt(position.x * position.x + position.z * position.z);
        if (distance > radius) {
            position.x *= radius / distance;
            position.z *= radius / distance;
        }
    }
    // Moving corners tilts their faces, so the old normals no longer match.
    mesh.RecomputeNormals();
}

FacetMesh BuildBroadleafTree() {
    Painter painter(707);
    FacetMesh mesh;
    AddTrunk(mesh, 3.0f, 0.26f, 0.15f, painter);
    // A big crown and two smaller lumps low on opposite sides, in two greens.
    const glm::vec3 leaf = Hex(0x57b03c);
    const glm::vec3 leafShade = Hex(0x2f7a2c);
    const glm::vec3 deep = Hex(0x3f9136);
    const glm::vec3 deepShade = Hex(0x24602a);
    // Jitter can take the crown's radius to 0.93 * 1.07, just under 1.0, so the limit of 0.98
    // below does trim some outcomes.
    AddBlob(mesh,
            {.centre = glm::vec3(0.0f, 4.35f, 0.0f),
             .radii = glm::vec3(0.93f, 1.45f, 0.93f),
             .subdivisions = 1,
             .jitter = 0.07f,
             .colour = leaf,
             .bottomColour = leafShade,
             .variation = 0.05f},
            painter);
    AddBlob(mesh,
            {.centre = glm::vec3(0.36f, 2.95f, -0.2f),
             .radii = glm::vec3(0.6f, 0.62f, 0.6f),
             .subdivisions = 1,
             .jitter = 0.07f,
             .colour = deep,
             .bottomColour = deepShade,
             .variation = 0.05f},
            painter);
    AddBlob(mesh,
            {.centre = glm::vec3(-0.34f, 3.45f, 0.28f),
             .radii = glm::vec3(0.58f, 0.6f, 0.58f),
             .subdivisions = 1,
             .jitter = 0.07f,
             .colour = deep,
             .bottomColour = deepShade,
             .variation = 0.05f},
            painter);
    KeepWithinRadius(mesh, 0.98f);
    return mesh;
}

FacetMesh BuildPine() {
    Painter painter(808);
    FacetMesh mesh;
    AddTrunk(mesh, 1.6f, 0.17f, 0.12f, painter);
    // Three stacked cones, each overlapping the one below, darker at the foot of each tier.
    struct Tier {
        float foot;
        float apex;
        float radius;
    };
    // Each foot lies below the apex of the tier beneath, 2.4 under 3.7 and 3.9 under 5.3, so no
    // gap shows between them. The trunk ends at 1.6, inside the first tier.
    constexpr Tier kTiers[] = {{0.9f, 3.7f, 0.78f}, {2.4f, 5.3f, 0.62f}, {3.9f, 6.95f, 0.45f}};
    const glm::vec3 needles[] = {Hex(0x2f7d4a), Hex(0x36895a), Hex(0x3f9665)};
    for (int i = 0; i < 3; ++i) {
        const Tier& tier = kTiers[i];
        AddTube(mesh,
                {.base = glm::vec3(0.0f, tier.foot, 0.0f),
                 .top = glm::vec3(0.0f, tier.apex, 0.0f),
                 .baseRadius = tier.radius,
                 .topRadius = 0.0f,
                 .sides = 9,
                 .turn = 0.7f * static_cast<float>(i),
                 .colour = needles[i],
                 .capColour = Hex(0x1f5233),
                 .variation = 0.06f},
                painter);
    }
    // The widest ring is 0.78 and tubes have no jitter, so widening a tier beyond 0.79 would have
    // its rim pulled in here.
    KeepWithinRadius(mesh, 0.79f);
    return mesh;
}

FacetMesh BuildBush() {
    Painter painter(909);
    FacetMesh mesh;
    // Four low lumps round a taller middle one: a mound, not a ball, and plain green so it is
    // never taken for food.
    const glm::vec3 green = Hex(0x5aa83a);
    const glm::vec3 shade = Hex(0x2f6e25);
    AddBlob(mesh,
            {.centre = glm::vec3(0.0f, 0.5f, 0.0f),
             .radii = glm::vec3(0.5f, 0.48f, 0.5f),
             .subdivisions = 0,
             .jitter = 0.08f,
             .colour = green,
             .bottomColour = shade,
             .variation = 0.06f},
            painter);
    for (int i = 0; i < 3; ++i) {
        // Spaces the lumps 120 degrees apart, starting from 0.5 radians.
        const float angle = 2.0f * kPi * static_cast<float>(i) / 3.0f + 0.5f;
        // An unsplit icosahedron has no corner at its pole; its lowest ones sit at about 0.85 of
        // the vertical radius, here 0.3 - 0.29, or roughly 0.01 before jitter. Raising
        // `subdivisions` would add a pole corner near -0.04, below the ground.
        AddBlob(mesh,
                {.centre = glm::vec3(0.42f * std::cos(angle), 0.3f, 0.42f * std::sin(angle)),
                 .radii = glm::vec3(0.38f, 0.34f, 0.38f),
                 .subdivisions = 0,
                 .jitter = 0.1f,
                 .colour = green * 0.94f,
                 .bottomColour = shade,
                 .variation = 0.06f},
                painter);
    }
    KeepWithinRadius(mesh, 0.85f);
    return mesh;
}

FacetMesh BuildRock() {
    Painter painter(1010);
    FacetMesh mesh;
    // A lumpy boulder cut flat underneath where it beds into the ground.
    AddBlob(mesh,
            {.centre = glm::vec3(0.0f, 0.5f, 0.0f),
             .radii = glm::vec3(0.72f, 0.62f, 0.66f),
             .subdivisions = 1,
             .jitter = 0.13f,
             .colour = Hex(0xa39b8b),
             .bottomColour = Hex(0x6f695e),
             .variation = 0.07f},
            painter);
    // The lowest corner starts at 0.5 - 0.62 = -0.12 and stays below zero at any jitter, so the
    // underside is always flattened onto y = 0.
    for (glm::vec3& position : mesh.positions) {
        position.y = std::max(position.y, 0.0f);
    }
    mesh.RecomputeNormals();
    // Jitter can carry the x radius to 0.72 * 1.13, about 0.81, so the limit matters here. It
    // leaves y unchanged, which keeps the flat base flat.
    KeepWithinRadius(mesh, 0.74f);
    return mesh;
}

} // namespace dino::props
