#include "tools/propmodels/PowerUps.h"

#include "tools/propmodels/PropModel.h"
#include "tools/propmodels/Shapes.h"

namespace dino::props {
namespace {

constexpr float kBaseRadius = 0.42f;
constexpr float kBaseHeight = 0.1f;

// The round stand every power-up floats on: a pale top with a rim in the icon's colour.
void AddBase(FacetMesh& mesh, glm::vec3 rim, Painter& painter) {
    AddTube(mesh,
            {.base = glm::vec3(0.0f),
             .top = glm::vec3(0.0f, kBaseHeight, 0.0f),
             .baseRadius = kBaseRadius,
             .topRadius = kBaseRadius * 0.92f,
             .sides = 12,
             .colour = rim,
             .capColour = Hex(0xfff6e0)},
            painter);
}

} // namespace

FacetMesh BuildSpeedBolt() {
    Painter painter(404);
    FacetMesh mesh;
    const glm::vec3 orange = Hex(0xf77f14);
    AddBase(mesh, orange, painter);
    // A zig-zag bolt 1 m tall, its tip touching the base.
    Extrusion bolt;
    bolt.outline = {{0.0f, 1.0f},   {0.27f, 1.0f},   {0.07f, 0.6f},  {0.25f, 0.6f},
                    {-0.23f, 0.0f}, {-0.05f, 0.46f}, {-0.23f, 0.46f}};
    for (glm::vec2& point : bolt.outline) {
        point += glm::vec2(-0.02f, kBaseHeight);
    }
    bolt.depth = 0.16f;
    bolt.faceColour = Hex(0xffd21f);
    // A rim only a little deeper than the faces: where the crossed bolts overlap they still merge
    // into one bolt rather than a tangle of outlines.
    bolt.edgeColour = Hex(0xffa51f);
    // Two bolts at right angles: whichever way the power-up has spun, one of them faces the camera.
    bolt.frame = {.origin = glm::vec3(0.0f), .right = {1, 0, 0}, .up = {0, 1, 0}, .forward = {0, 0, 1}};
    AddExtrusion(mesh, bolt, painter);
    bolt.frame = {.origin = glm::vec3(0.0f), .right = {0, 0, 1}, .up = {0, 1, 0}, .forward = {-1, 0, 0}};
    AddExtrusion(mesh, bolt, painter);
    return mesh;
}

FacetMesh BuildHealCross() {
    Painter painter(505);
    FacetMesh mesh;
    const glm::vec3 green = Hex(0x3ccf5a);
    AddBase(mesh, Hex(0x249c3e), painter);
    // A plus with arms along x and z as well as the upright: it is a plus from every side.
    constexpr float kArm = 0.15f;
    const float middle = kBaseHeight + 0.5f;
    AddBox(mesh, glm::vec3(0.0f, middle, 0.0f), glm::vec3(kArm, 0.5f, kArm), green, painter);
    AddBox(mesh, glm::vec3(0.0f, middle + 0.05f, 0.0f), glm::vec3(0.42f, kArm, kArm), green, painter);
    AddBox(mesh, glm::vec3(0.0f, middle + 0.05f, 0.0f), glm::vec3(kArm, kArm, 0.42f), green, painter);
    return mesh;
}

FacetMesh BuildLevelArrow() {
    Painter painter(606);
    FacetMesh mesh;
    AddBase(mesh, Hex(0x3a4fd8), painter);
    // A flat arrow crossed with a copy at right angles, like the fins of a dart: seen edge-on one
    // copy hides inside the other's shaft, so it is an arrow from every side.
    const float neck = kBaseHeight + 0.55f;
    Extrusion shaft;
    shaft.outline = {{-0.13f, kBaseHeight}, {0.13f, kBaseHeight}, {0.13f, neck}, {-0.13f, neck}};
    shaft.depth = 0.18f;
    shaft.faceColour = Hex(0x4a78f5);
    shaft.edgeColour = Hex(0x3a5fd8);
    Extrusion head;
    head.outline = {{-0.38f, neck}, {0.38f, neck}, {0.0f, kBaseHeight + 1.05f}};
    head.depth = 0.18f;
    head.faceColour = Hex(0x9a6cff);
    head.edgeColour = Hex(0x7a4fe0);
    for (const Frame& frame :
         {Frame{.right = {1, 0, 0}, .forward = {0, 0, 1}}, Frame{.right = {0, 0, 1}, .forward = {-1, 0, 0}}}) {
        shaft.frame = frame;
        head.frame = frame;
        AddExtrusion(mesh, shaft, painter);
        AddExtrusion(mesh, head, painter);
    }
    return mesh;
}

} // namespace dino::props
