// The dinosaur model generator: every species comes out complete, consistent and distinct, with
// the young shape, eye shapes, markers and clips the rig relies on.

#include <algorithm>
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "tests/platform/models/ModelsTestSupport.h"
#include "tools/dinomodels/GltfWriter.h"
#include "tools/dinomodels/RigNames.h"
#include "tools/dinomodels/YoungShape.h"

namespace dino::models {
namespace {

// Sum of the signed volumes of the tetrahedra from the origin: positive when every closed part
// of the mesh has its faces pointing outward.
double SignedVolume(const MeshData& mesh, const std::vector<glm::vec3>& positions) {
    double volume = 0.0;
    // The `i + 2` form also covers an empty index list, where `size() - 2` would wrap around.
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const glm::dvec3 a = positions[mesh.indices[i]];
        const glm::dvec3 b = positions[mesh.indices[i + 1]];
        const glm::dvec3 c = positions[mesh.indices[i + 2]];
        // The triple product is positive when a, b, c run counter-clockwise seen from outside. The
        // corners (1,0,0), (0,1,0), (0,0,1) give 1/6, and swapping two of them gives -1/6. On a
        // closed surface the parts outside the body cancel, so the choice of origin does not
        // matter.
        volume += glm::dot(a, glm::cross(b, c)) / 6.0;
    }
    return volume;
}

// Runs each test once per species id. The model is built again inside every test, so no test sees
// another's changes.
class EverySpecies : public ::testing::TestWithParam<std::string> {
protected:
    // The pointer is used unchecked, so the parameter must be an id that FindSpecies knows;
    // SpeciesIds takes them from AllSpecies.
    const SpeciesDesc& species() const { return *FindSpecies(GetParam()); }
};

std::vector<std::string> SpeciesIds() {
    std::vector<std::string> ids;
    for (const SpeciesDesc& species : AllSpecies()) {
        ids.push_back(species.id);
    }
    return ids;
}

TEST_P(EverySpecies, BodyIsAConsistentSkinnedMesh) {
    const DinosaurModel model = BuildModel(species());
    const MeshData& body = model.body;
    const std::size_t n = body.positions.size();
    ASSERT_GT(n, 100u);
    EXPECT_EQ(body.normals.size(), n);
    EXPECT_EQ(body.colours.size(), n);
    ASSERT_EQ(body.joints.size(), n);
    ASSERT_EQ(body.weights.size(), n);
    for (std::size_t i = 0; i < n; ++i) {
        const glm::vec4& w = body.weights[i];
        // Skinning adds up the joint transforms by weight, so a sum other than 1 would shrink or
        // stretch the vertex towards the origin.
        EXPECT_NEAR(w.x + w.y + w.z + w.w, 1.0f, 1e-5f) << "vertex " << i;
        // All four joint slots are checked, including those with zero weight, since a reader may
        // look up the matrix before multiplying.
        for (std::uint8_t joint : body.joints[i]) {
            EXPECT_LT(joint, kJointCount);
        }
    }
    ASSERT_EQ(body.indices.size() % 3, 0u);
    EXPECT_TRUE(std::all_of(body.indices.begin(), body.indices.end(), [&](std::uint32_t i) { return i < n; }));
    EXPECT_GT(SignedVolume(body, body.positions), 0.0);
}

TEST_P(EverySpecies, BodyBlendShapeZeroIsTheYoungShape) {
    const DinosaurModel model = BuildModel(species());
    // The shape must be the only one on the body, because it is addressed by index 0.
    ASSERT_EQ(model.body.targets.size(), 1u);
    const MorphTarget& young = model.body.targets[0];
    EXPECT_EQ(young.name, kYoungShape);
    ASSERT_EQ(young.positionDeltas.size(), model.body.positions.size());

    std::vector<glm::vec3> adultHead, youngHead;
    float adultShin = 0.0f, youngShin = 0.0f, lowest = 1e9f;
    for (std::size_t i = 0; i < model.body.positions.size(); ++i) {
        const glm::vec3 adult = model.body.positions[i];
        // Deltas are offsets from the adult position, so adding one in full gives the shape at
        // full weight.
        const glm::vec3 grown = adult + young.positionDeltas[i];
        lowest = std::min({lowest, adult.y, grown.y});
        // Only vertices held by a single joint are compared. A vertex shared between joints may
        // mix their scales, and no single factor would fit it.
        const bool rigid = model.body.weights[i].x == 1.0f;
        const Joint joint = static_cast<Joint>(model.body.joints[i][0]);
        // Depth of the eyes in model space: the head joint plus the species' forward offset. Head
        // vertices with a z up to this value count as cranium, those beyond it as snout.
        const float eyes = model.jointPositions[Index(Joint::Head)].z + species().head.eyeForward;
        if (rigid && joint == Joint::Head && model.bodyParts[i] == PartKind::Head && adult.z <= eyes) {
            adultHead.push_back(adult);
            youngHead.push_back(grown);
        }
        // Keeps the highest point of the right hind shin in each shape, as a measure of leg length
        // above the ground at y = 0.
        if (rigid && joint == Joint::HindShinRight) {
            adultShin = std::max(adultShin, adult.y);
            youngShin = std::max(youngShin, grown.y);
        }
    }
    // The skull is built first, so the first vertex on the head is a skull vertex; the cranium
    // (the skull behind the eyes) grows about the head joint by the head scale (horns, frills and
    // crests grow less, the snout less along its length).
    ASSERT_FALSE(adultHead.empty());
    int scaledLikeTheSkull = 0;
    for (std::size_t i = 0; i < adultHead.size(); ++i) {
        // Comparing differences from the first vertex removes any shift of the whole head. With a
        // scale of 2, points at 1 and 3 move to 2 and 6, or to 7 and 11 if the head also moves by
        // 5; the difference is 4 both times.
        const glm::vec3 expected = YoungShape::kHeadScale * (adultHead[i] - adultHead[0]);
        scaledLikeTheSkull += glm::distance(youngHead[i] - youngHead[0], expected) < 1e-4f ? 1 : 0;
    }
    EXPECT_EQ(scaledLikeTheSkull, static_cast<int>(adultHead.size()));
    // The first vertex matches itself trivially, so a minimum number is required for the
    // comparison to mean something.
    EXPECT_GE(adultHead.size(), 9u);
    // A shin that reaches 0.5 in the adult must stay below 0.4 in the young.
    EXPECT_LT(youngShin, adultShin * 0.8f);
    // Covers both shapes: neither may sink more than 0.005 below the ground.
    EXPECT_GT(lowest, -0.005f);
}

TEST_P(EverySpecies, EyesShareTheExpressionShapes) {
    const DinosaurModel model = BuildModel(species());
    for (const MeshData* eye : {&model.eyeLeft, &model.eyeRight}) {
        ASSERT_EQ(eye->targets.size(), kEyeShapes.size());
        for (std::size_t i = 0; i < kEyeShapes.size(); ++i) {
            EXPECT_EQ(eye->targets[i].name, kEyeShapes[i]);
            // The longest movement of any vertex stands for the whole shape, as an expression may
            // leave many vertices in place.
            float largest = 0.0f;
            for (const glm::vec3& d : eye->targets[i].positionDeltas) {
                largest = std::max(largest, glm::length(d));
            }
            // Shape 0 stands for "no expression" and must not move; every other one must.
            if (i == 0) {
                EXPECT_EQ(largest, 0.0f);
            } else {
                // The limit scales with the eye, so a species with small eyes is held to the same
                // relative movement.
                EXPECT_GT(largest, 0.1f * species().head.eyeRadius) << kEyeShapes[i];
            }
        }
        // Negating x turns a mesh inside out, so for both eyes to be positive the mirrored one
        // must also have its triangles reversed.
        EXPECT_GT(SignedVolume(*eye, eye->positions), 0.0);
    }
    // The left eye is the right one mirrored.
    ASSERT_EQ(model.eyeLeft.positions.size(), model.eyeRight.positions.size());
    for (std::size_t i = 0; i < model.eyeLeft.positions.size(); ++i) {
        const glm::vec3 r = model.eyeRight.positions[i];
        EXPECT_EQ(model.eyeLeft.positions[i], glm::vec3(-r.x, r.y, r.z));
    }
}

// The order of the markers is fixed: young left, young right, old left, old right. That is why
// `side` and `side + 2` below are the two ages of the same eye.
TEST_P(EverySpecies, MarkersPlaceYoungEyesBiggerAndTheAdultEyesWhereTheEyesAre) {
    const DinosaurModel model = BuildModel(species());
    ASSERT_EQ(model.markers.size(), 4u);
    EXPECT_EQ(model.markers[0].name, kEyeMarkerYoungLeft);
    EXPECT_EQ(model.markers[1].name, kEyeMarkerYoungRight);
    EXPECT_EQ(model.markers[2].name, kEyeMarkerOldLeft);
    EXPECT_EQ(model.markers[3].name, kEyeMarkerOldRight);
    EXPECT_EQ(model.markers[2].pose.translation, model.eyeLeftPose.translation);
    EXPECT_EQ(model.markers[3].pose.translation, model.eyeRightPose.translation);
    // Left is negative x in the generator's space.
    EXPECT_LT(model.eyeLeftPose.translation.x, 0.0f);
    EXPECT_GT(model.eyeRightPose.translation.x, 0.0f);
    for (int side = 0; side < 2; ++side) {
        const NodePose& young = model.markers[static_cast<std::size_t>(side)].pose;
        const NodePose& old = model.markers[static_cast<std::size_t>(side + 2)].pose;
        EXPECT_GT(young.scale.x, old.scale.x * 1.3f);
        EXPECT_GT(glm::distance(young.translation, old.translation), 0.1f * species().head.eyeRadius);
    }
}

TEST_P(EverySpecies, HasOneClipPerAnimationState) {
    const DinosaurModel model = BuildModel(species());
    ASSERT_EQ(model.clips.size(), kStateClips.size());
    // The clip count alone would let one motion appear twice in place of another; the set of
    // distinct motions must reach the same size.
    std::set<int> motions;
    for (const Clip& clip : model.clips) {
        motions.insert(static_cast<int>(clip.motion));
        ASSERT_GE(clip.times.size(), 2u);
        EXPECT_EQ(clip.times.front(), 0.0f);
        EXPECT_TRUE(std::is_sorted(clip.times.begin(), clip.times.end()));
        // Every track has one value per key time, because all tracks of a clip share the same
        // `times`.
        EXPECT_EQ(clip.hipsOffsets.size(), clip.times.size());
        EXPECT_FALSE(clip.rotations.empty());
        for (const RotationTrack& track : clip.rotations) {
            EXPECT_EQ(track.rotations.size(), clip.times.size());
        }
        if (ClipOf(clip.motion).loop) {
            // A loop must close on itself or it jumps at the seam.
            for (const RotationTrack& track : clip.rotations) {
                // The absolute value is taken because q and -q are the same rotation; a result of
                // 1 means the first and last keys agree.
                EXPECT_NEAR(std::abs(glm::dot(track.rotations.front(), track.rotations.back())), 1.0f, 1e-5f);
            }
        }
    }
    EXPECT_EQ(motions.size(), kStateClips.size());
}

// Builds and encodes twice from scratch. WritesTheFileOfTheSpecies relies on this, as it compares
// a file with a fresh encoding.
TEST_P(EverySpecies, EncodingIsDeterministic) {
    const std::vector<unsigned char> first = EncodeGlb(BuildModel(species()));
    const std::vector<unsigned char> second = EncodeGlb(BuildModel(species()));
    ASSERT_GT(first.size(), 1000u);
    EXPECT_TRUE(first == second);
}

// The id becomes the test's suffix, so it must be unique and consist of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Species, EverySpecies, ::testing::ValuesIn(SpeciesIds()),
                         [](const auto& info) { return info.param; });

TEST(Generator, ShipsAtLeastSixSpeciesWithDistinctProportionsAndColours) {
    struct Summary {
        glm::vec3 size;
        glm::vec3 colour;
    };
    std::vector<Summary> summaries;
    for (const SpeciesDesc& species : AllSpecies()) {
        const DinosaurModel model = BuildModel(species);
        // The box starts inside out, so the first vertex sets both corners.
        glm::vec3 lo(1e9f), hi(-1e9f), colour(0.0f);
        for (std::size_t i = 0; i < model.body.positions.size(); ++i) {
            lo = glm::min(lo, model.body.positions[i]);
            hi = glm::max(hi, model.body.positions[i]);
            colour += glm::vec3(model.body.colours[i]);
        }
        // Stores the size of the bounding box and the mean vertex colour without alpha. Entries
        // keep the order of AllSpecies, which the messages below use to name a pair.
        summaries.push_back({hi - lo, colour / static_cast<float>(model.body.positions.size())});
    }
    ASSERT_GE(summaries.size(), 6u);
    for (std::size_t a = 0; a < summaries.size(); ++a) {
        for (std::size_t b = a + 1; b < summaries.size(); ++b) {
            const glm::vec3 ratio = summaries[a].size / summaries[b].size;
            // One axis that differs is enough. Depths of 4 and 3.8 give a ratio of 1.053 and pass
            // the 0.05 limit; 4 and 3.9 give 1.026 and fail if the other axes agree.
            const float shape =
                std::max({std::abs(ratio.x - 1.0f), std::abs(ratio.y - 1.0f), std::abs(ratio.z - 1.0f)});
            EXPECT_GT(shape, 0.05f) << AllSpecies()[a].id << " and " << AllSpecies()[b].id << " have the same build";
            EXPECT_GT(glm::distance(summaries[a].colour, summaries[b].colour), 0.03f)
                << AllSpecies()[a].id << " and " << AllSpecies()[b].id << " have the same colours";
        }
    }
}

TEST(Generator, RefusesAnUnknownSpecies) {
    const std::string error = GenerateSpecies("dodo", test::ScratchDir());
    EXPECT_NE(error.find("dodo"), std::string::npos);
    // A refusal must come before any output is created.
    EXPECT_FALSE(std::filesystem::exists(test::ScratchDir() / "dodo.glb"));
}

TEST(Generator, WritesTheFileOfTheSpecies) {
    const std::string path = test::GeneratedModel("stegosaur");
    const std::vector<unsigned char> bytes = test::ReadFileBytes(path);
    ASSERT_GT(bytes.size(), 12u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "glTF");
    EXPECT_TRUE(bytes == EncodeGlb(BuildModel(*FindSpecies("stegosaur"))));
}

} // namespace
} // namespace dino::models
