// Runs dinogrove-props the way the build does and checks what the game gets: every model imports,
// is shaded and coloured, stands on its ground, stays inside the collider or obstacle of the
// template that shows it, keeps its triangle budget, and comes out byte for byte the same.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Model.h"
#include "platform/Rendering.h"

namespace dino::props {
namespace {

namespace fs = std::filesystem;

// How far outside its bounds a corner may lie: float rounding, not design slack.
constexpr float kTolerance = 1e-3f;

/// The room a template gives its model, in the template root's space.
struct Bounds {
    enum class Kind { Sphere, Box, Upright } kind = Kind::Sphere;
    float radius = 0.0f; // Sphere: around `centre`; Upright: round the y axis, seen from above
    float low = 0.0f;    // Upright: the lowest and highest y
    float high = 0.0f;
    std::array<float, 3> centre{};
    std::array<float, 3> half{}; // Box
};

struct ExpectedProp {
    const char* id;
    const char* templatePath; // under assets/templates/
    std::size_t triangleLimit;
};

// Every prop with the template that shows it. The limits are the design's: trees are drawn
// thousands of times, rocks and bushes most of all.
constexpr std::array<ExpectedProp, 10> kProps = {{
    {"food/berries", "food/Food.json", 300},
    {"food/carrots", "food/FoodLv2.json", 300},
    {"food/meat", "food/FoodLv3.json", 300},
    {"powerups/speed", "powerups/SpeedUp.json", 300},
    {"powerups/heal", "powerups/Heal.json", 300},
    {"powerups/levelup", "powerups/LevelUp.json", 300},
    {"trees/broadleaf", "trees/BroadleafTree.json", 300},
    {"trees/pine", "trees/Pine.json", 300},
    {"trees/bush", "trees/Bush.json", 100},
    {"trees/rock", "trees/Rock.json", 100},
}};

nlohmann::json ReadJson(const fs::path& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in, nullptr, false);
}

std::array<float, 3> Triple(const nlohmann::json& value, std::array<float, 3> fallback) {
    if (!value.is_array() || value.size() != 3) {
        return fallback;
    }
    return {value[0].get<float>(), value[1].get<float>(), value[2].get<float>()};
}

// The bounds a template sets: its trigger (food, power-ups) or its navigation obstacle (trees). A
// bush has no obstacle, since agents walk through it; it keeps to the mound its old look filled.
Bounds BoundsOf(const nlohmann::json& object) {
    for (const nlohmann::json& component : object.value("components", nlohmann::json::array())) {
        const std::string type = component.value("type", "");
        const nlohmann::json fields = component.value("fields", nlohmann::json::object());
        const std::array<float, 3> centre = Triple(fields.value("center", nlohmann::json()), {0.0f, 0.0f, 0.0f});
        if (type == "SphereCollider") {
            return {.kind = Bounds::Kind::Sphere, .radius = fields.value("radius", 0.5f), .centre = centre};
        }
        if (type == "BoxCollider") {
            const std::array<float, 3> size = Triple(fields.value("size", nlohmann::json()), {1.0f, 1.0f, 1.0f});
            return {.kind = Bounds::Kind::Box, .centre = centre, .half = {size[0] / 2, size[1] / 2, size[2] / 2}};
        }
        if (type == "NavigationObstacle" && fields.value("shape", "") == "Capsule") {
            const float height = fields.value("height", 2.0f);
            return {.kind = Bounds::Kind::Upright,
                    .radius = fields.value("radius", 0.5f),
                    .low = centre[1] - height / 2,
                    .high = centre[1] + height / 2};
        }
        if (type == "NavigationObstacle" && fields.value("shape", "") == "Box") {
            // Trees are planted at any turn, so the stone must fit the box's inscribed circle.
            const std::array<float, 3> size = Triple(fields.value("size", nlohmann::json()), {1.0f, 1.0f, 1.0f});
            return {.kind = Bounds::Kind::Upright,
                    .radius = std::min(size[0], size[2]) / 2,
                    .low = centre[1] - size[1] / 2,
                    .high = centre[1] + size[1] / 2};
        }
    }
    return {.kind = Bounds::Kind::Upright, .radius = 0.9f, .low = 0.0f, .high = 1.2f};
}

// How far `p` lies outside `bounds` (0 inside).
float Outside(const Bounds& bounds, const Vector3& p) {
    switch (bounds.kind) {
    case Bounds::Kind::Sphere: {
        const float dx = p.x - bounds.centre[0];
        const float dy = p.y - bounds.centre[1];
        const float dz = p.z - bounds.centre[2];
        return std::max(0.0f, std::sqrt(dx * dx + dy * dy + dz * dz) - bounds.radius);
    }
    case Bounds::Kind::Box: {
        float worst = 0.0f;
        const std::array<float, 3> q{p.x, p.y, p.z};
        for (std::size_t axis = 0; axis < 3; ++axis) {
            worst = std::max(worst, std::abs(q[axis] - bounds.centre[axis]) - bounds.half[axis]);
        }
        return worst;
    }
    case Bounds::Kind::Upright:
        return std::max({0.0f, std::sqrt(p.x * p.x + p.z * p.z) - bounds.radius, bounds.low - p.y, p.y - bounds.high});
    }
    return 0.0f;
}

std::vector<unsigned char> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the tool twice, each time into a fresh folder, as the build does.
class PropFiles : public testing::Test {
protected:
    static void SetUpTestSuite() {
        for (fs::path& folder : folders) {
            std::string pattern = (fs::temp_directory_path() / "dinogrove-props-XXXXXX").string();
            ASSERT_NE(mkdtemp(pattern.data()), nullptr);
            folder = pattern;
            const std::string command =
                std::string("\"") + DINOGROVE_PROPS_TOOL + "\" --out \"" + folder.string() + "\"";
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
        }
    }

    static void TearDownTestSuite() {
        ClearModelCache();
        for (const fs::path& folder : folders) {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    }

    static fs::path File(int run, const char* id) { return folders[run] / (std::string(id) + ".glb"); }

    // The model `id` as the game imports it; a refusal fails the test.
    static std::shared_ptr<const Model> Load(const char* id) {
        std::string error;
        std::shared_ptr<const Model> model = LoadModel(File(0, id).string(), error);
        EXPECT_NE(model, nullptr) << error;
        return model;
    }

    static std::array<fs::path, 2> folders;
};

std::array<fs::path, 2> PropFiles::folders;

TEST_F(PropFiles, EveryModelImportsAsOneShadedColouredMeshWithAWhiteMaterial) {
    for (const ExpectedProp& prop : kProps) {
        SCOPED_TRACE(prop.id);
        const std::shared_ptr<const Model> model = Load(prop.id);
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->nodes.size(), 1u);
        ASSERT_EQ(model->meshes.size(), 1u);
        EXPECT_TRUE(model->clips.empty());
        const Mesh& mesh = *model->meshes[0].mesh;
        ASSERT_FALSE(mesh.positions.empty());
        EXPECT_FALSE(mesh.isSkinned());
        ASSERT_EQ(mesh.normals.size(), mesh.positions.size());
        ASSERT_EQ(mesh.colors.size(), mesh.positions.size());
        for (const Vector3& normal : mesh.normals) {
            ASSERT_NEAR(std::sqrt(Dot(normal, normal)), 1.0f, 1e-3f);
        }
        for (const Color& colour : mesh.colors) {
            ASSERT_TRUE(colour.r >= 0 && colour.r <= 1 && colour.g >= 0 && colour.g <= 1 && colour.b >= 0 &&
                        colour.b <= 1 && colour.a == 1.0f);
        }
        ASSERT_EQ(model->meshes[0].materials.size(), 1u);
        EXPECT_EQ(model->meshes[0].materials[0]->color, Color::White());
    }
}

// Flat shading: each face's normal is its own plane's, on the side its winding faces; and the
// pieces are closed and wound outward, so the enclosed volume comes out positive (a model turned
// inside out, e.g. by a wrong mirror, gives a negative one).
TEST_F(PropFiles, FacesAreFlatAndWoundOutward) {
    for (const ExpectedProp& prop : kProps) {
        SCOPED_TRACE(prop.id);
        const std::shared_ptr<const Model> model = Load(prop.id);
        ASSERT_NE(model, nullptr);
        const Mesh& mesh = *model->meshes[0].mesh;
        ASSERT_EQ(mesh.indices.size() % 3, 0u);
        double volume = 0.0;
        for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
            const Vector3& a = mesh.positions[mesh.indices[i]];
            const Vector3& b = mesh.positions[mesh.indices[i + 1]];
            const Vector3& c = mesh.positions[mesh.indices[i + 2]];
            const Vector3 face = Cross(b - a, c - a);
            const float area2 = std::sqrt(Dot(face, face));
            ASSERT_GT(area2, 0.0f) << "triangle " << i / 3 << " has no area";
            for (std::size_t k = 0; k < 3; ++k) {
                ASSERT_GT(Dot(mesh.normals[mesh.indices[i + k]], face) / area2, 0.999f) << "triangle " << i / 3;
            }
            volume += Dot(a, Cross(b, c)) / 6.0;
        }
        EXPECT_GT(volume, 0.001);
    }
}

TEST_F(PropFiles, EveryModelStandsOnItsGroundAndKeepsItsTriangleBudget) {
    for (const ExpectedProp& prop : kProps) {
        SCOPED_TRACE(prop.id);
        const std::shared_ptr<const Model> model = Load(prop.id);
        ASSERT_NE(model, nullptr);
        const Mesh& mesh = *model->meshes[0].mesh;
        float lowest = mesh.positions.front().y;
        for (const Vector3& p : mesh.positions) {
            lowest = std::min(lowest, p.y);
        }
        EXPECT_NEAR(lowest, 0.0f, 0.02f);
        EXPECT_LE(mesh.indices.size() / 3, prop.triangleLimit);
    }
}

// The object that names the model: the root, or a pickup's "Look" child (which spins while the
// root's trigger stays still).
const nlohmann::json& ModelHolder(const nlohmann::json& object) {
    const auto children = object.find("children");
    if (children == object.end() || !children->is_array()) {
        return object;
    }
    for (const nlohmann::json& child : *children) {
        if (child.is_object() && child.value("name", "") == "Look") {
            return child;
        }
    }
    return object;
}

// Read from the templates themselves, so a resized collider or obstacle fails here until the model
// is resized with it.
TEST_F(PropFiles, EveryModelFitsTheColliderOrObstacleOfTheTemplateThatShowsIt) {
    for (const ExpectedProp& prop : kProps) {
        SCOPED_TRACE(prop.id);
        const nlohmann::json object =
            ReadJson(fs::path(DINOGROVE_SOURCE_DIR) / "assets" / "templates" / prop.templatePath);
        ASSERT_TRUE(object.is_object()) << prop.templatePath;
        const nlohmann::json& holder = ModelHolder(object);
        EXPECT_EQ(holder.value("model", ""), std::string("models/props/") + prop.id + ".glb");
        EXPECT_FALSE(holder.contains("transform")) << "the model's holder sits at the root's origin";
        const Bounds bounds = BoundsOf(object);
        const std::shared_ptr<const Model> model = Load(prop.id);
        ASSERT_NE(model, nullptr);
        const ModelNode& node = model->nodes[0];
        EXPECT_EQ(node.scale, Vector3::One());
        float worst = 0.0f;
        for (const Vector3& p : model->meshes[0].mesh->positions) {
            const Vector3 placed{p.x + node.position.x, p.y + node.position.y, p.z + node.position.z};
            worst = std::max(worst, Outside(bounds, placed));
        }
        EXPECT_LE(worst, kTolerance);
    }
}

// The three food levels must differ in outline, not only in colour: each pair differs clearly in
// width, depth or height, and the rarer level is the bigger one.
TEST_F(PropFiles, FoodLevelsDifferInSizeAndGrowWithTheirLevel) {
    std::vector<std::array<float, 3>> extents;
    for (const char* id : {"food/berries", "food/carrots", "food/meat"}) {
        const std::shared_ptr<const Model> model = Load(id);
        ASSERT_NE(model, nullptr);
        const std::vector<Vector3>& positions = model->meshes[0].mesh->positions;
        Vector3 low = positions.front();
        Vector3 high = positions.front();
        for (const Vector3& p : positions) {
            low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
        }
        extents.push_back({high.x - low.x, high.y - low.y, high.z - low.z});
    }
    auto footprint = [](const std::array<float, 3>& e) { return e[0] * e[2]; };
    EXPECT_LT(footprint(extents[0]), footprint(extents[1]));
    EXPECT_LT(footprint(extents[1]), footprint(extents[2]));
    for (std::size_t i = 0; i < extents.size(); ++i) {
        for (std::size_t j = i + 1; j < extents.size(); ++j) {
            float difference = 0.0f;
            for (std::size_t axis = 0; axis < 3; ++axis) {
                difference = std::max(difference, std::abs(extents[i][axis] - extents[j][axis]));
            }
            EXPECT_GE(difference, 0.1f) << "levels " << i + 1 << " and " << j + 1;
        }
    }
}

TEST_F(PropFiles, TwoRunsWriteTheSameBytes) {
    for (const ExpectedProp& prop : kProps) {
        SCOPED_TRACE(prop.id);
        const std::vector<unsigned char> first = ReadBytes(File(0, prop.id));
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(first, ReadBytes(File(1, prop.id)));
    }
}

TEST_F(PropFiles, AnUnknownIdIsRefusedAndWritesNothing) {
    const fs::path folder = folders[0] / "refused";
    const std::string command = std::string("\"") + DINOGROVE_PROPS_TOOL + "\" --out \"" + folder.string() +
                                "\" food/berries ../escape 2>/dev/null";
    EXPECT_NE(std::system(command.c_str()), 0);
    EXPECT_FALSE(fs::exists(folder / "food" / "berries.glb"));
    EXPECT_FALSE(fs::exists(folder.parent_path() / "escape.glb"));
}

} // namespace
} // namespace dino::props
