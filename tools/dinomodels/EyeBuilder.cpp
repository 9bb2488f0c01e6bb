#include "tools/dinomodels/EyeBuilder.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "tools/dinomodels/MeshBuilder.h"
#include "tools/dinomodels/YoungShape.h"

namespace dino::models {
namespace {

constexpr float kDegrees = 3.14159265358979323846f / 180.0f;
constexpr int kEyeSegments = 10;
constexpr int kLidColumns = 9;
constexpr int kLidRows = 4;
constexpr float kOuterLid = 1.14f; // lid radii as multiples of the eyeball's
constexpr float kInnerLid = 1.06f;
constexpr float kPupilAngle = 13.0f;
constexpr float kIrisAngle = 32.0f;

const glm::vec3 kSclera(0.95f, 0.95f, 0.92f);
const glm::vec3 kPupil(0.04f, 0.04f, 0.05f);

// Lid edges in degrees around the eye's x axis, measured from straight up towards the gaze (+z):
// 0 is the top of the eyeball, 90 the centre of the pupil, 180 the bottom. In the right eye's
// own space the snout side is -x, so "front" terms close the corner nearest the snout.
struct LidShape {
    float upperBase;
    float upperFront;
    float upperBack;
    float lowerBase;
    float lowerMiddle; // negative raises the middle of the lower lid
    float pupilScale;
};

// Indexed like kEyeShapes.
constexpr LidShape kLidShapes[] = {
    {35.0f, 0.0f, 0.0f, 150.0f, 0.0f, 1.0f},   // Neutral
    {35.0f, 45.0f, 0.0f, 140.0f, 0.0f, 1.0f},  // Angry: brow down on the snout side
    {45.0f, 0.0f, 0.0f, 150.0f, -45.0f, 1.0f}, // Happy: the lower lid arches up
    {82.0f, 0.0f, 0.0f, 130.0f, 0.0f, 1.0f},   // Sleepy: both lids half closed
    {12.0f, 0.0f, 0.0f, 160.0f, 0.0f, 0.6f},   // Surprised: wide open, small pupil
    {35.0f, 0.0f, 40.0f, 145.0f, 0.0f, 1.0f},  // Sad: the outer corner droops
};
static_assert(std::size(kLidShapes) == kEyeShapes.size());

float UpperEdge(const LidShape& shape, float beta) {
    const float front = 0.5f * (1.0f - std::cos(beta));
    const float back = 0.5f * (1.0f + std::cos(beta));
    return shape.upperBase + shape.upperFront * front + shape.upperBack * back;
}

float LowerEdge(const LidShape& shape, float beta) {
    return shape.lowerBase + shape.lowerMiddle * std::sin(beta);
}

glm::vec3 LidPoint(float beta, float thetaDegrees, float radius) {
    const float theta = thetaDegrees * kDegrees;
    return radius * glm::vec3(std::cos(beta), std::sin(beta) * std::cos(theta), std::sin(beta) * std::sin(theta));
}

Ring SphereRing(float radius, float polarDegrees, glm::vec3 colour) {
    Ring ring;
    ring.centre = {0.0f, 0.0f, radius * std::cos(polarDegrees * kDegrees)};
    const float r = radius * std::sin(polarDegrees * kDegrees);
    ring.halfWidth = ring.halfHeightTop = ring.halfHeightBottom = r;
    ring.influence = Rigid(Joint::Head);
    ring.colours = Uniform(colour);
    return ring;
}

void AddEyeball(MeshBuilder& builder, float radius, const LidShape& shape, glm::vec3 iris) {
    const glm::vec3 side(1.0f, 0.0f, 0.0f);
    const float pupil = kPupilAngle * shape.pupilScale;
    std::vector<Ring> sclera;
    for (float polar : {165.0f, 135.0f, 105.0f, 75.0f, 50.0f, kIrisAngle}) {
        sclera.push_back(SphereRing(radius, polar, kSclera));
    }
    Cap back;
    back.tip = {0.0f, 0.0f, -radius};
    builder.AddLoft(sclera, kEyeSegments, side, back, std::nullopt, {});
    builder.AddLoft({SphereRing(radius, kIrisAngle, iris), SphereRing(radius, pupil, iris)}, kEyeSegments, side,
                    std::nullopt, std::nullopt, {});
    Cap front;
    front.tip = {0.0f, 0.0f, radius};
    builder.AddLoft({SphereRing(radius, pupil, kPupil)}, kEyeSegments, side, std::nullopt, front, {});
}

// One lid: an outer and an inner shell between two edges (degrees, per column), and the rim that
// joins them along `rimAtEnd` (the end edge) or the start edge.
void AddLid(MeshBuilder& builder, float radius, float (*start)(const LidShape&, float),
            float (*end)(const LidShape&, float), const LidShape& shape, bool rimAtEnd, const Palette& colours) {
    std::vector<glm::vec3> points;
    std::vector<glm::vec3> pointColours;
    for (float shell : {kOuterLid, kInnerLid}) {
        for (int j = 0; j < kLidColumns; ++j) {
            const float beta = 180.0f * kDegrees * static_cast<float>(j) / (kLidColumns - 1);
            for (int k = 0; k < kLidRows; ++k) {
                const float t = static_cast<float>(k) / (kLidRows - 1);
                const float theta = glm::mix(start(shape, beta), end(shape, beta), t);
                points.push_back(LidPoint(beta, theta, radius * shell));
                pointColours.push_back(shell == kOuterLid ? colours.skin : colours.back * 0.6f);
            }
        }
    }
    const auto at = [](int shell, int j, int k) {
        return static_cast<std::uint32_t>(shell * kLidColumns * kLidRows + j * kLidRows + k);
    };
    std::vector<std::uint32_t> triangles;
    for (int j = 0; j + 1 < kLidColumns; ++j) {
        for (int k = 0; k + 1 < kLidRows; ++k) {
            const std::uint32_t a = at(0, j, k), b = at(0, j + 1, k), c = at(0, j + 1, k + 1), d = at(0, j, k + 1);
            triangles.insert(triangles.end(), {a, b, c, a, c, d});
            const std::uint32_t e = at(1, j, k), f = at(1, j + 1, k), g = at(1, j + 1, k + 1), h = at(1, j, k + 1);
            triangles.insert(triangles.end(), {e, g, f, e, h, g});
        }
        const int edge = rimAtEnd ? kLidRows - 1 : 0;
        const std::uint32_t o0 = at(0, j, edge), o1 = at(0, j + 1, edge), i0 = at(1, j, edge), i1 = at(1, j + 1, edge);
        if (rimAtEnd) {
            triangles.insert(triangles.end(), {o0, o1, i1, o0, i1, i0});
        } else {
            triangles.insert(triangles.end(), {o0, i1, o1, o0, i0, i1});
        }
    }
    builder.AddSurface(points, pointColours, triangles, Rigid(Joint::Head), {});
}

float UpperBack(const LidShape&, float) {
    return -75.0f;
}
float LowerBack(const LidShape&, float) {
    return 255.0f;
}

// The right eye in its own space: gaze along +z, y up.
MeshData BuildEye(const SpeciesDesc& species, const LidShape& shape) {
    MeshBuilder builder;
    const float radius = species.head.eyeRadius;
    AddEyeball(builder, radius, shape, species.colours.iris);
    AddLid(builder, radius, &UpperBack, &UpperEdge, shape, true, species.colours);
    AddLid(builder, radius, &LowerEdge, &LowerBack, shape, false, species.colours);
    return builder.Finish(false);
}

MeshData BuildRightEye(const SpeciesDesc& species) {
    MeshData eye = BuildEye(species, kLidShapes[0]);
    for (std::size_t i = 0; i < kEyeShapes.size(); ++i) {
        const MeshData shaped = BuildEye(species, kLidShapes[i]);
        eye.targets.push_back(MakeTarget(std::string(kEyeShapes[i]), eye, shaped.positions));
    }
    return eye;
}

glm::vec3 MirrorX(glm::vec3 v) {
    return {-v.x, v.y, v.z};
}

MeshData MirrorMesh(const MeshData& mesh) {
    MeshData mirror = mesh;
    for (glm::vec3& p : mirror.positions) {
        p = MirrorX(p);
    }
    for (glm::vec3& n : mirror.normals) {
        n = MirrorX(n);
    }
    for (std::size_t i = 0; i + 2 < mirror.indices.size(); i += 3) {
        std::swap(mirror.indices[i + 1], mirror.indices[i + 2]);
    }
    for (MorphTarget& target : mirror.targets) {
        for (glm::vec3& d : target.positionDeltas) {
            d = MirrorX(d);
        }
        for (glm::vec3& d : target.normalDeltas) {
            d = MirrorX(d);
        }
    }
    return mirror;
}

struct EyeSocket {
    glm::vec3 surface; // on the skull, relative to the head joint
    glm::vec3 normal;  // outward
};

// Where the right eye meets the skull's surface at the eye's place.
EyeSocket RightEyeSocket(const HeadDesc& head) {
    const auto& keys = head.upper;
    const auto next =
        std::find_if(keys.begin(), keys.end(), [&](const HeadKey& k) { return k.forward >= head.eyeForward; });
    const HeadKey& b = next == keys.end() ? keys.back() : *next;
    const HeadKey& a = next == keys.begin() || next == keys.end() ? b : *(next - 1);
    const float t = b.forward > a.forward ? (head.eyeForward - a.forward) / (b.forward - a.forward) : 0.0f;
    const float up = glm::mix(a.up, b.up, t);
    const float halfWidth = glm::mix(a.halfWidth, b.halfWidth, t);
    const float halfHeight = glm::mix(a.halfHeightTop, b.halfHeightTop, t);
    const float angle = head.eyeAngle * kDegrees;
    const glm::vec3 surface(std::sin(angle) * halfWidth, up + std::cos(angle) * halfHeight, head.eyeForward);
    const glm::vec3 normal = glm::normalize(glm::vec3(std::sin(angle) / halfWidth, std::cos(angle) / halfHeight, 0.0f));
    return {surface, normal};
}

// An eyeball sunk by this share of its radius into the skull shows its lids meeting the skin. The
// young eye is bigger than the head's growth alone would make it, so it sinks deeper to stay
// inside the outline of its rounder head.
constexpr float kEyeSink = 0.35f;
constexpr float kYoungEyeSink = 0.6f;

NodePose Pose(glm::vec3 translation, float yawDegrees, float scale) {
    NodePose pose;
    pose.translation = translation;
    pose.rotation = glm::angleAxis(yawDegrees * kDegrees, glm::vec3(0.0f, 1.0f, 0.0f));
    pose.scale = glm::vec3(scale);
    return pose;
}

} // namespace

EyeSet BuildEyes(const SpeciesDesc& species, const JointPositions& joints) {
    EyeSet eyes;
    eyes.right = BuildRightEye(species);
    eyes.left = MirrorMesh(eyes.right);

    const YoungShape young(species, joints[Index(Joint::Head)]);
    const EyeSocket socket = RightEyeSocket(species.head);
    const glm::vec3 centre = socket.surface - socket.normal * (kEyeSink * species.head.eyeRadius);
    const float youngScale = YoungShape::kHeadScale * YoungShape::kEyeScale;
    const glm::vec3 youngCentre =
        young.HeadLocal(socket.surface) - socket.normal * (kYoungEyeSink * species.head.eyeRadius * youngScale);
    // Young eyes look further forward: it reads as curious rather than wary.
    const float yaw = species.head.eyeYaw;
    const float youngYaw = 0.7f * yaw;
    eyes.rightPose = Pose(centre, yaw, 1.0f);
    eyes.leftPose = Pose(MirrorX(centre), -yaw, 1.0f);
    eyes.markers = {
        {std::string(kEyeMarkerYoungLeft), Pose(MirrorX(youngCentre), -youngYaw, youngScale)},
        {std::string(kEyeMarkerYoungRight), Pose(youngCentre, youngYaw, youngScale)},
        {std::string(kEyeMarkerOldLeft), eyes.leftPose},
        {std::string(kEyeMarkerOldRight), eyes.rightPose},
    };
    return eyes;
}

} // namespace dino::models
