#include "tools/propmodels/Food.h"

#include <cmath>

#include "tools/propmodels/PropModel.h"
#include "tools/propmodels/Shapes.h"

namespace dino::props {
namespace {

constexpr float kPi = 3.14159265358979f;

// A leaf as a thin slab: `base` is where it joins the stalk, `tip` its far end, `flat` the
// direction its face looks.
void AddLeaf(FacetMesh& mesh, glm::vec3 base, glm::vec3 tip, glm::vec3 flat, float width, glm::vec3 colour,
             Painter& painter) {
    const glm::vec3 along = tip - base;
    const float length = glm::length(along);
    Extrusion leaf;
    leaf.outline = {{0.0f, 0.0f},   {width * 0.5f, length * 0.35f},  {width * 0.3f, length * 0.75f},
                    {0.0f, length}, {-width * 0.3f, length * 0.75f}, {-width * 0.5f, length * 0.35f}};
    leaf.depth = 0.02f;
    leaf.frame.origin = base;
    leaf.frame.up = along / length;
    leaf.frame.forward = glm::normalize(flat - leaf.frame.up * glm::dot(flat, leaf.frame.up));
    leaf.frame.right = glm::cross(leaf.frame.up, leaf.frame.forward);
    leaf.faceColour = colour;
    leaf.edgeColour = colour * 0.8f;
    AddExtrusion(mesh, leaf, painter);
}

void AddCarrot(FacetMesh& mesh, glm::vec3 crown, glm::vec3 tip, Painter& painter) {
    const glm::vec3 orange = Hex(0xf28a1e);
    const glm::vec3 axis = glm::normalize(tip - crown);
    const glm::vec3 shoulder = crown + (tip - crown) * 0.45f;
    AddTube(mesh,
            {.base = crown,
             .top = shoulder,
             .baseRadius = 0.11f,
             .topRadius = 0.085f,
             .sides = 7,
             .capTop = false,
             .colour = orange,
             .capColour = Hex(0xe0741a),
             .variation = 0.04f},
            painter);
    AddTube(mesh,
            {.base = shoulder,
             .top = tip,
             .baseRadius = 0.085f,
             .topRadius = 0.0f,
             .sides = 7,
             .capBase = false,
             .colour = Hex(0xf5a043),
             .variation = 0.04f},
            painter);
    // A tuft of three blades fanning up and back from the crown, so the carrot reads as one from
    // any side and the pair shows green at both ends.
    const glm::vec3 green = Hex(0x4fb32a);
    const glm::vec3 back = -axis;
    const glm::vec3 side = glm::normalize(glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), back));
    for (int i = -1; i <= 1; ++i) {
        const float spread = 0.55f * static_cast<float>(i);
        const glm::vec3 direction = glm::normalize(back * 0.65f + glm::vec3(0.0f, 0.75f, 0.0f) + side * spread);
        AddLeaf(mesh, crown - axis * 0.02f, crown + direction * 0.24f, side, 0.1f, green, painter);
    }
}

} // namespace

FacetMesh BuildBerries() {
    Painter painter(101);
    FacetMesh mesh;
    const glm::vec3 red = Hex(0xd9412b);
    const glm::vec3 shade = Hex(0x9e2418);
    constexpr float kRadius = 0.135f;
    // Three berries on the ground around the stalk and one resting on top of them.
    for (int i = 0; i < 3; ++i) {
        const float angle = 2.0f * kPi * static_cast<float>(i) / 3.0f + 0.4f;
        const glm::vec3 centre(0.14f * std::cos(angle), kRadius, 0.14f * std::sin(angle));
        AddBlob(mesh,
                {.centre = centre,
                 .radii = glm::vec3(kRadius),
                 .subdivisions = 0,
                 .jitter = 0.05f,
                 .colour = red,
                 .bottomColour = shade,
                 .variation = 0.04f},
                painter);
    }
    const glm::vec3 top(0.0f, kRadius * 2.55f, 0.0f);
    AddBlob(mesh,
            {.centre = top,
             .radii = glm::vec3(kRadius * 0.95f),
             .subdivisions = 0,
             .jitter = 0.05f,
             .colour = red,
             .bottomColour = shade,
             .variation = 0.04f},
            painter);
    const glm::vec3 stalkTop = top + glm::vec3(0.0f, kRadius + 0.08f, 0.0f);
    AddTube(mesh,
            {.base = top + glm::vec3(0.0f, kRadius * 0.6f, 0.0f),
             .top = stalkTop,
             .baseRadius = 0.02f,
             .topRadius = 0.015f,
             .sides = 4,
             .colour = Hex(0x6b5a2a)},
            painter);
    const glm::vec3 leafGreen = Hex(0x5cb82e);
    AddLeaf(mesh, stalkTop, stalkTop + glm::vec3(0.2f, 0.06f, 0.04f), glm::vec3(0.0f, 1.0f, 0.2f), 0.12f, leafGreen,
            painter);
    AddLeaf(mesh, stalkTop, stalkTop + glm::vec3(-0.16f, 0.07f, -0.1f), glm::vec3(0.1f, 1.0f, 0.0f), 0.11f,
            leafGreen * 0.9f, painter);
    return mesh;
}

FacetMesh BuildCarrots() {
    Painter painter(202);
    FacetMesh mesh;
    // Two carrots crossed in an X, crowns raised a little, so from the chase camera the pair shows
    // as a long pointed cross rather than a ball.
    AddCarrot(mesh, glm::vec3(-0.2f, 0.2f, -0.2f), glm::vec3(0.21f, 0.03f, 0.19f), painter);
    AddCarrot(mesh, glm::vec3(0.2f, 0.16f, -0.2f), glm::vec3(-0.2f, 0.1f, 0.19f), painter);
    return mesh;
}

FacetMesh BuildMeat() {
    Painter painter(303);
    FacetMesh mesh;
    const glm::vec3 gold = Hex(0xffcf4a);
    const float boneHeight = 0.27f;
    // The joint: a big faceted lump, plum on the underside and glazed violet on top.
    AddBlob(mesh,
            {.centre = glm::vec3(0.0f, 0.26f, 0.0f),
             .radii = glm::vec3(0.28f, 0.25f, 0.3f),
             .subdivisions = 1,
             .jitter = 0.06f,
             .colour = Hex(0xb05ae8),
             .bottomColour = Hex(0x5e2277),
             .variation = 0.05f},
            painter);
    // The bone through it, with a double knob at each end: the dumbbell outline is what sets it apart.
    AddTube(mesh,
            {.base = glm::vec3(-0.36f, boneHeight, 0.0f),
             .top = glm::vec3(0.36f, boneHeight, 0.0f),
             .baseRadius = 0.055f,
             .topRadius = 0.055f,
             .sides = 6,
             .colour = gold,
             .variation = 0.03f},
            painter);
    for (const float end : {-1.0f, 1.0f}) {
        for (const float side : {-1.0f, 1.0f}) {
            AddBlob(mesh,
                    {.centre = glm::vec3(end * 0.385f, boneHeight + 0.01f, side * 0.052f),
                     .radii = glm::vec3(0.068f),
                     .subdivisions = 0,
                     .colour = Hex(0xffe08a),
                     .bottomColour = Hex(0xd9a21f),
                     .variation = 0.03f},
                    painter);
        }
    }
    return mesh;
}

} // namespace dino::props
