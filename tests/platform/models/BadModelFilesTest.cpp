// Model files that cannot be used: each is refused with one message naming the file, nothing is
// added to the template, and no file, however mangled, brings the importer down.

#include <cstring>

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "tests/platform/models/ModelsTestSupport.h"

namespace dino {
namespace {

// Feeds ImportModel input it must refuse, and one file it must accept. Triangle assembles small
// text glTF documents, and the RefusedFile table runs them with one piece swapped per case; the
// TruncatedModel tests take the bytes of a generated .glb and cut or overwrite them. The bytes go
// to a scratch file and are imported into a new ObjectTemplate. The returned string then tells the
// outcome, empty meaning success, and an object count of 1 shows that the template still holds
// just its root.
std::string Base64(const std::vector<unsigned char>& bytes) {
    static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Three bytes form one 24-bit number that is read back as four 6-bit digits. Bytes past
        // the end count as zero, and the digits they would have filled become '='. A lone byte 77
        // gives n = 5046272, digits 19 and 16, and so "TQ==".
        const std::uint32_t n = (bytes[i] << 16) | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) |
                                (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += kDigits[(n >> 18) & 63];
        out += kDigits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
    }
    return out;
}

// One triangle: three float positions (0,0,0) (1,0,0) (0,1,0) and three short indices.
std::string TriangleBuffer(std::uint16_t third = 2) {
    // Nine 4-byte floats and three 2-byte indices make 42 bytes, with the indices at offset 36.
    // The byteLength and byteOffset values written by Triangle repeat these numbers, so both must
    // change together.
    std::vector<unsigned char> bytes(42, 0);
    const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const std::uint16_t indices[3] = {0, 1, third};
    std::memcpy(bytes.data(), positions, 36);
    std::memcpy(bytes.data() + 36, indices, 6);
    return "data:application/octet-stream;base64," + Base64(bytes);
}

// The arguments are pasted into the JSON as raw text. `accessor0` and `primitive` land inside
// braces that are already open, `nodes` brings its own brackets, and `extra` follows the node
// array, so it must start with a comma. The scene lists node 0 alone: whatever a case wants
// imported has to hang from that node.
std::string Triangle(const std::string& accessor0 = R"("count":3,"type":"VEC3","componentType":5126)",
                     const std::string& primitive = R"("attributes":{"POSITION":0},"indices":1)",
                     const std::string& nodes = R"([{"name":"Tri","mesh":0,"translation":[1,2,3]}])",
                     const std::string& extra = "", std::uint16_t third = 2) {
    return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],)"
           R"("buffers":[{"byteLength":42,"uri":")" +
           TriangleBuffer(third) +
           R"("}],"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":6}],)"
           R"("accessors":[{"bufferView":0,)" +
           accessor0 + R"(},{"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"}],)" +
           R"("meshes":[{"name":"Tri","primitives":[{)" + primitive + R"(}]}],"nodes":)" + nodes + extra + "}";
}

// One row of the table. The name serves both as the scratch file's name and as the test's suffix,
// so it must be unique and keep to letters, digits and underscores, as GoogleTest requires.
struct Refusal {
    const char* name;
    std::string content;
    const char* says; // a part of the message, besides the file's path
};

class RefusedFile : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedFile, IsRefusedWithOneMessageNamingTheFile) {
    const Refusal& refusal = GetParam();
    const std::string path = test::WriteScratch(std::string(refusal.name) + ".gltf", refusal.content);
    ObjectTemplate owner("templates/bad", "Bad");
    const std::string error = ImportModel(path, owner, owner.root());
    // Searching backwards from position 0 can match only at the very start, so this is a "begins
    // with" check.
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(refusal.says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    // The one remaining object is the root; a node added before the error was noticed would raise
    // the count.
    EXPECT_EQ(owner.objects().size(), 1u);
    EXPECT_TRUE(owner.root().components().empty());
}

// The brackets are balanced, so the text is valid JSON and only its depth can be the reason for a
// refusal.
std::string Deep(int levels) {
    return R"({"asset":{"version":"2.0"},"extras":)" + std::string(static_cast<std::size_t>(levels), '[') +
           std::string(static_cast<std::size_t>(levels), ']') + "}";
}

// Each case has its own reason to fail. Four VEC3 floats need 48 bytes where the view has 36; VEC2
// supplies two components instead of three; 5123 means unsigned shorts, which fit the view but are
// not floats; index 5 exceeds the last vertex, 2; mode 1 means lines. In "own_child" node 0 is a
// scene root and also its own child. In "skin_outside_scene" joint 1 hangs from no scene node. In
// "channel_count" a rotation, which needs four components, reads VEC3 values; the expected text
// fixes only the animation's name.
INSTANTIATE_TEST_SUITE_P(
    Files, RefusedFile,
    ::testing::Values(
        Refusal{"empty", "", "not a glTF file"}, Refusal{"text", "hello, world", "not a glTF file"},
        Refusal{"deep", Deep(200), "nested"},
        Refusal{"past_the_end", Triangle(R"("count":4,"type":"VEC3","componentType":5126)"), "reads past the end"},
        Refusal{"wrong_type", Triangle(R"("count":3,"type":"VEC2","componentType":5126)"), "expected 3"},
        Refusal{"integers", Triangle(R"("count":3,"type":"VEC3","componentType":5123)"), "not normalised"},
        Refusal{"vertex_out_of_range",
                Triangle(R"("count":3,"type":"VEC3","componentType":5126)",
                         R"("attributes":{"POSITION":0},"indices":1)", R"([{"name":"Tri","mesh":0}])", "", 5),
                "uses vertex 5"},
        Refusal{"lines",
                Triangle(R"("count":3,"type":"VEC3","componentType":5126)",
                         R"("attributes":{"POSITION":0},"indices":1,"mode":1)"),
                "triangle lists"},
        Refusal{"two_parents",
                Triangle(R"("count":3,"type":"VEC3","componentType":5126)", R"("attributes":{"POSITION":0})",
                         R"([{"name":"A","children":[2]},{"name":"B","children":[2]},{"name":"C","mesh":0}])"),
                "more than one parent"},
        Refusal{"own_child",
                Triangle(R"("count":3,"type":"VEC3","componentType":5126)", R"("attributes":{"POSITION":0})",
                         R"([{"name":"A","children":[0],"mesh":0}])"),
                "more than one parent"},
        Refusal{"skin_outside_scene",
                Triangle(R"("count":3,"type":"VEC3","componentType":5126)", R"("attributes":{"POSITION":0})",
                         R"([{"name":"Tri","mesh":0,"skin":0},{"name":"Loose"}])", R"(,"skins":[{"joints":[1]}])"),
                "not in the scene"},
        Refusal{"channel_count",
                Triangle(R"("count":3,"type":"VEC3","componentType":5126)", R"("attributes":{"POSITION":0})",
                         R"([{"name":"Tri","mesh":0}])",
                         R"(,"animations":[{"name":"Spin","samplers":[{"input":1,"output":0}],)"
                         R"("channels":[{"sampler":0,"target":{"node":0,"path":"rotation"}}]}])"),
                "animation \"Spin\""},
        Refusal{"draco",
                Triangle(R"("count":3,"type":"VEC3","componentType":5126)", R"("attributes":{"POSITION":0})",
                         R"([{"name":"Tri","mesh":0}])",
                         R"(,"extensionsUsed":["KHR_draco_mesh_compression"],)"
                         R"("extensionsRequired":["KHR_draco_mesh_compression"])"),
                "KHR_draco_mesh_compression"}),
    [](const auto& info) { return std::string(info.param.name); });

// Compares the whole message, unlike the table above, which looks for a part of it.
TEST(BadModelFiles, AMissingFileIsNamed) {
    const std::string path = (test::ScratchDir() / "nowhere.glb").string();
    ObjectTemplate owner("templates/bad", "Bad");
    const std::string error = ImportModel(path, owner, owner.root());
    EXPECT_EQ(error, path + ": no such file");
}

// The control for the table: the unmodified document imports, so a refusal there comes from the
// piece that was swapped.
TEST(BadModelFiles, AWellFormedTriangleImportsAsAStaticMesh) {
    const std::string path = test::WriteScratch("triangle.gltf", Triangle());
    ObjectTemplate owner("templates/ok", "Ok");
    ASSERT_EQ(ImportModel(path, owner, owner.root()), "");
    SceneObject* tri = test::FindPath(owner.root(), "Tri");
    ASSERT_NE(tri, nullptr);
    // The file says (1, 2, 3); the importer negates x on the way into game space.
    EXPECT_EQ(tri->transform().localPosition(), (Vector3{-1.0f, 2.0f, 3.0f}));
    // Without a skin or blend shapes the node gets the plain renderer, and without animations the
    // root gets no Animator.
    const auto* renderer = tri->GetComponent<MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(tri->GetComponent<SkinnedMeshRenderer>(), nullptr);
    EXPECT_EQ(owner.root().GetComponent<Animator>(), nullptr);
    const Mesh& mesh = *renderer->sharedMesh();
    ASSERT_EQ(mesh.positions.size(), 3u);
    EXPECT_EQ(mesh.positions[1], (Vector3{-1.0f, 0.0f, 0.0f}));
    // The triangle faced +z in the file; mirrored across x it still does.
    EXPECT_NEAR(mesh.normals[0].z, 1.0f, 1e-6f);
    // Mirroring alone would turn the triangle over: (-1,0,0) × (0,1,0) has z = -1. The cross
    // product is positive only if the importer also reverses the index order, as (0,1,0) ×
    // (-1,0,0) has z = 1.
    const Vector3 face = Cross(mesh.positions[mesh.indices[1]] - mesh.positions[mesh.indices[0]],
                               mesh.positions[mesh.indices[2]] - mesh.positions[mesh.indices[0]]);
    EXPECT_GT(face.z, 0.0f);
    EXPECT_TRUE(mesh.colors.empty());
}

// Holds the bytes of an intact binary model. The tests damage copies of `full`, so the offsets
// they compute from it stay valid.
class TruncatedModel : public ::testing::Test {
protected:
    void SetUp() override {
        // The quiet flag belongs to Log and not to the fixture, so it outlives the test; TearDown
        // switches it back, and GoogleTest runs that even when the size assertion below fails.
        Log::SetQuiet(true);
        full = test::ReadFileBytes(test::GeneratedModel("raptor"));
        ASSERT_GT(full.size(), 1000u);
    }
    void TearDown() override { Log::SetQuiet(false); }

    // Imports `bytes` from a fresh file and returns the message.
    std::string Import(const std::vector<unsigned char>& bytes, ObjectTemplate& owner) {
        // Every call writes to the same path, so the cache is emptied first to keep a result from
        // an earlier call out of this one.
        ClearModelCache();
        const std::string path = test::WriteScratch("mangled.glb", bytes);
        const std::string error = ImportModel(path, owner, owner.root());
        if (!error.empty()) {
            EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
        }
        return error;
    }

    std::vector<unsigned char> full;
};

TEST_F(TruncatedModel, EveryCutIsRefused) {
    std::uint32_t jsonLength;
    // A .glb starts with a 12-byte header, then the first chunk's length at 12, its type at 16 and
    // its JSON at 20.
    std::memcpy(&jsonLength, full.data() + 12, 4);
    // The hand-picked cuts fall on and just before the layout's borders: inside the magic, one
    // byte short of the header, before the JSON, halfway through it, right after it, and one byte
    // before the end.
    std::vector<std::size_t> cuts = {0, 3, 4, 11, 12, 19, 20, 20 + jsonLength / 2, 20 + jsonLength, full.size() - 1};
    // Adds 39 evenly spaced cuts. Multiplying before dividing keeps them even: a size of 2010
    // gives 50, 100, 150, 201 and so on.
    for (std::size_t k = 1; k < 40; ++k) {
        cuts.push_back(full.size() * k / 40);
    }
    for (std::size_t cut : cuts) {
        ObjectTemplate owner("templates/cut", "Cut");
        const std::vector<unsigned char> bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
        const std::string error = Import(bytes, owner);
        EXPECT_NE(error, "") << "cut at " << cut;
        EXPECT_EQ(owner.objects().size(), 1u) << "cut at " << cut;
    }
}

TEST_F(TruncatedModel, CutsThatAlsoFixTheHeaderLengthAreRefused) {
    // The header then agrees with the file, so the chunks and accessors are what must catch it.
    std::uint32_t jsonLength;
    std::memcpy(&jsonLength, full.data() + 12, 4);
    // Two cuts end inside the JSON, and one leaves the JSON whole with 12 bytes after it: an
    // 8-byte chunk header and 4 bytes of data. Every cut is at least 24 bytes long, so the length
    // field at offset 8 can be overwritten.
    for (std::size_t cut : {std::size_t{24}, std::size_t{20} + jsonLength - 10, std::size_t{20} + jsonLength + 12,
                            full.size() / 2, full.size() - 4}) {
        std::vector<unsigned char> bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
        const auto length = static_cast<std::uint32_t>(bytes.size());
        std::memcpy(bytes.data() + 8, &length, 4);
        ObjectTemplate owner("templates/cut", "Cut");
        EXPECT_NE(Import(bytes, owner), "") << "cut at " << cut;
        EXPECT_EQ(owner.objects().size(), 1u);
    }
}

TEST_F(TruncatedModel, AFutureBinaryVersionIsRefusedByName) {
    std::vector<unsigned char> bytes = full;
    // The version is a little-endian number at offset 4, so changing its low byte from 2 to 3 is
    // enough.
    bytes[4] = 3;
    ObjectTemplate owner("templates/v3", "V3");
    EXPECT_NE(Import(bytes, owner).find("version 3"), std::string::npos);
}

TEST_F(TruncatedModel, MangledJsonNeverCrashesTheImporter) {
    std::uint32_t jsonLength;
    std::memcpy(&jsonLength, full.data() + 12, 4);
    const char replacements[] = {'}', '9', '"', '-', '[', 'x'};
    int refused = 0;
    for (std::size_t k = 0; k < 120; ++k) {
        std::vector<unsigned char> bytes = full;
        // The large step scatters the changes over the JSON while keeping them repeatable. With a
        // JSON length of 10000, k = 1 puts '9' at 7919 and k = 2 puts a quote at 5838. Both
        // headers and the binary data stay intact.
        bytes[20 + (k * 7919) % jsonLength] = static_cast<unsigned char>(replacements[k % 6]);
        ObjectTemplate owner("templates/mangled", "Mangled");
        const std::string error = Import(bytes, owner);
        // A changed file may still import, which is accepted; only a refusal must leave the
        // template as it was.
        if (!error.empty()) {
            ++refused;
            EXPECT_EQ(owner.objects().size(), 1u);
        }
    }
    // Most single-byte changes break the JSON or a reference; some only change a number.
    EXPECT_GT(refused, 30);
}

} // namespace
} // namespace dino
