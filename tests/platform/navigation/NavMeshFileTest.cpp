/*
 * Checks the navigation mesh file format, from encoding a mesh to loading it with a scene. One
 * mesh is baked and encoded once, and the cases write that file, or a damaged form of it, to a
 * temporary path and read it back. Damage comes in two kinds: raw bytes are cut or altered, or the
 * mesh is changed and encoded again so that the content checks are reached behind a right
 * checksum. A refused load must leave the mesh already in use untouched. The scene test also flips
 * a static switch on the builder and has to put it back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <span>

#include "NavigationTestSupport.h"
#include "platform/internal/navigation/NavMeshData.h"
#include "platform/internal/navigation/NavMeshFile.h"
#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourNavMesh.h>

namespace dino::test {
namespace {

// Converts by copying, because the encoder yields std::byte while the file helpers and the cases
// here work on char.
std::vector<char> Bytes(const std::vector<std::byte>& from) {
    std::vector<char> out(from.size());
    std::memcpy(out.data(), from.data(), from.size());
    return out;
}

/// A baked mesh and its file, shared by the cases below (baking once keeps the suite quick).
struct Baked {
    NavMeshData mesh;
    // Always the encoding of `mesh`, so a case can compare what it read from the file with the
    // mesh itself.
    std::vector<char> file;

    static const Baked& Get() {
        // A function-local static runs this lambda on the first call and never again. The world
        // dies when the lambda returns, which is why the mesh is copied out by value.
        static const Baked baked = [] {
            NavWorld world;
            world.StaticCapsule({0.0f, 0.0f, 0.0f}, 1.0f, 2.0f);
            EXPECT_TRUE(world.builder->Bake());
            Baked b;
            b.mesh = *world.builder->navMesh();
            b.file = Bytes(EncodeNavMesh(b.mesh));
            return b;
        }();
        return baked;
    }
};

/// The file re-encoded after `change`, so that its checksum is right and only the content is wrong.
std::vector<char> Reencoded(const std::function<void(NavMeshData&)>& change) {
    // Works on a copy: the shared mesh is const and the other cases rely on it staying as baked.
    NavMeshData mesh = Baked::Get().mesh;
    change(mesh);
    return Bytes(EncodeNavMesh(mesh));
}

// Views the start of the tile's bytes as Detour's header. The reference points into `tile.data`,
// so writing through it changes what gets encoded, and resizing the data invalidates it.
dtMeshHeader& HeaderOf(NavMeshTile& tile) {
    return *reinterpret_cast<dtMeshHeader*>(tile.data.data());
}

// Finds the polygons by Detour's tile layout: header, then vertices of three floats each, then
// polygons, with each section padded to four bytes. With 10 vertices the polygons start 120 bytes
// after the padded header. The offset relies on `vertCount`, so call this before changing that
// count.
dtPoly& FirstPolygon(NavMeshTile& tile) {
    const dtMeshHeader& h = HeaderOf(tile);
    const std::size_t at = static_cast<std::size_t>(dtAlign4(sizeof(dtMeshHeader))) +
                           static_cast<std::size_t>(dtAlign4(static_cast<int>(sizeof(float) * 3 * h.vertCount)));
    return *reinterpret_cast<dtPoly*>(tile.data.data() + at);
}

TEST(NavMeshFile, SavedMeshesLoadBackAsTheyWere) {
    const std::string path = TempPath("round-trip.navmesh");
    WriteAll(path, Baked::Get().file);
    NavMeshFileResult read = ReadNavMeshFile(path);
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.navMesh, Baked::Get().mesh);
}

TEST(NavMeshFile, ChecksumIsTheStandardCrc32) {
    const char text[] = "123456789";
    // 0xcbf43926 is the published check value of CRC-32 for these nine digits. The span is given
    // the length 9 to leave out the string's terminating zero.
    EXPECT_EQ(Crc32(std::as_bytes(std::span(text, 9))), 0xcbf43926u);
}

TEST(NavMeshFile, BadFilesAreRefusedWithOneClearMessageAndTheOldMeshStays) {
    const std::vector<char>& good = Baked::Get().file;
    struct Case {
        const char* name;
        std::function<std::vector<char>()> bytes; // null: no file at all
        const char* message;
    };
    // Keeps the first `size` bytes; `size` must not exceed the length of the good file.
    const auto cut = [&good](std::size_t size) { return std::vector<char>(good.begin(), good.begin() + size); };
    // The cases up to the newer version work on raw bytes; from the bad settings on they go
    // through Reencoded, since a wrong checksum would otherwise hide the fault under test. Detour
    // stores an inner neighbour as its polygon index plus one and marks links to other tiles with
    // the top bit, so 0x7fff names inner polygon 32766, far more than the tile holds. Likewise
    // 0xfffe asks for vertex 65534.
    const std::vector<Case> cases = {
        {"missing", nullptr, "does not exist"},
        {"empty", [] { return std::vector<char>{}; }, "not a navigation mesh file"},
        {"heights file", [] { return std::vector<char>{'D', 'G', 'H', 'T', 1, 0, 0, 0, 2, 0, 0, 0}; },
         "not a navigation mesh file"},
        {"text",
         [] {
             std::string t = "{\"version\": 1}";
             return std::vector<char>(t.begin(), t.end());
         },
         "not a navigation mesh file"},
        {"cut in the envelope", [&] { return cut(10); }, "truncated: it ends inside its header"},
        {"cut in the payload", [&] { return cut(good.size() / 2); }, "is truncated"},
        {"one byte short", [&] { return cut(good.size() - 1); }, "is truncated"},
        {"trailing bytes",
         [&] {
             auto b = good;
             b.push_back(0);
             return b;
         },
         "bytes after its end"},
        {"a flipped bit",
         [&] {
             auto b = good;
             // The exclusive or flips a single bit and leaves the length alone, so the truncation
             // and trailing-bytes checks have nothing to report.
             b[b.size() / 3] ^= 0x10;
             return b;
         },
         "checksum does not match"},
        {"a newer version",
         [&] {
             auto b = good;
             // The version follows the four leading tag bytes, lowest byte first, so this alone
             // turns it into 2. The message must speak of the version, not of damage.
             b[4] = 2;
             return b;
         },
         "format version 2"},
        {"bad settings", [] { return Reencoded([](NavMeshData& m) { m.settings.agentMaxSlope = 400.0f; }); },
         "bake settings are invalid"},
        {"no tiles", [] { return Reencoded([](NavMeshData& m) { m.tiles.clear(); }); }, "holds 0 tiles"},
        {"a repeated tile", [] { return Reencoded([](NavMeshData& m) { m.tiles.push_back(m.tiles.back()); }); },
         "out of order or repeated"},
        {"a foreign tile", [] { return Reencoded([](NavMeshData& m) { HeaderOf(m.tiles[0]).magic = 0; }); },
         "not a tile"},
        {"a misplaced tile", [] { return Reencoded([](NavMeshData& m) { m.tiles[0].x += 1; }); },
         "its header places it"},
        {"a short tile",
         [] { return Reencoded([](NavMeshData& m) { m.tiles[0].data.resize(m.tiles[0].data.size() - 4); }); },
         "its header describes"},
        {"an inflated count", [] { return Reencoded([](NavMeshData& m) { HeaderOf(m.tiles[0]).vertCount += 1; }); },
         "its header describes"},
        {"a vertex out of range",
         [] { return Reencoded([](NavMeshData& m) { FirstPolygon(m.tiles[0]).verts[0] = 0xfffe; }); },
         "polygon 0 refers outside"},
        {"a neighbour out of range",
         [] { return Reencoded([](NavMeshData& m) { FirstPolygon(m.tiles[0]).neis[0] = 0x7fff; }); },
         "polygon 0 refers outside"},
        {"a grid too big", [] { return Reencoded([](NavMeshData& m) { m.maxTiles = 1 << 16; }); },
         "does not fit polygon references"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavWorld world;
        ASSERT_TRUE(world.builder->Bake());
        const auto before = world.builder->navMesh();
        const std::string path = TempPath(std::string("bad-") + c.name + ".navmesh");
        // A file left by an earlier run would spoil the "missing" case, which writes nothing.
        // Removing a path that does not exist is not an error.
        std::filesystem::remove(path);
        // A std::function made from nullptr is empty and tests false.
        if (c.bytes) {
            WriteAll(path, c.bytes());
        }
        EXPECT_FALSE(world.builder->Load(path));
        const std::string& error = world.builder->lastError();
        // Searching backwards from position 0 can only match at the very start, so this tests that
        // the message begins with the path.
        EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << "the message names the file: " << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(world.builder->navMesh(), before) << "the old mesh stays";
        EXPECT_TRUE(world.service->hasNavMesh());
    }
}

TEST(NavMeshFile, SceneLoadReadsTheNamedFileOrRefusesTheScene) {
    const std::string dir = std::filesystem::path(TempPath("assets")).string();
    std::filesystem::create_directories(dir + "/navigation");
    WriteAll(dir + "/navigation/good.navmesh", Baked::Get().file);
    // Thirty bytes of the good file: enough to exist and be opened, too few to be a whole mesh.
    WriteAll(dir + "/navigation/bad.navmesh",
             std::vector<char>(Baked::Get().file.begin(), Baked::Get().file.begin() + 30));
    const ComponentType& type = TypeOf<NavigationSurfaceBuilder>();
    const AssetContext context{dir, "scenes/Game.json"};
    struct Case {
        const char* file;
        bool readFiles;
        bool loads;
        bool hasMesh;
    };
    // With reading switched off, a missing or damaged file no longer refuses the scene, but no
    // mesh appears either. An empty name is no error even when reading is on; it just means no
    // mesh.
    const Case cases[] = {
        {"navigation/good.navmesh", true, true, true},   {"navigation/bad.navmesh", true, false, false},
        {"navigation/none.navmesh", true, false, false}, {"navigation/none.navmesh", false, true, false},
        {"navigation/bad.navmesh", false, true, false},  {"", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.readFiles ? "" : " (not read)"));
        ObjectTemplate level("level", "Level");
        auto& builder = level.root().AddComponent<NavigationSurfaceBuilder>();
        builder.navMeshFile = c.file;
        NavigationSurfaceBuilder::SetReadFilesOnSceneLoad(c.readFiles);
        // The hook reports failure through its text: an empty string means the scene may load.
        const std::string error = type.afterLoad(builder, context);
        // The switch is static and outlives this builder, so it is set back to true before the
        // checks; otherwise later tests would run with reading still off.
        NavigationSurfaceBuilder::SetReadFilesOnSceneLoad(true);
        EXPECT_EQ(error.empty(), c.loads) << error;
        if (!c.loads) {
            EXPECT_NE(error.find(c.file), std::string::npos) << error;
        }
        EXPECT_EQ(builder.hasNavMesh(), c.hasMesh);
    }
}

TEST(NavMeshFile, SavingWithoutAMeshOrIntoAMissingFolderFails) {
    NavWorld world;
    EXPECT_FALSE(world.builder->Save(TempPath("nothing.navmesh")));
    EXPECT_NE(world.builder->lastError().find("nothing to save"), std::string::npos);
    // Baking first gives the second save something to write, so its failure can only come from the
    // missing folder.
    ASSERT_TRUE(world.builder->Bake());
    EXPECT_FALSE(world.builder->Save(TempPath("no/such/folder/x.navmesh")));
    EXPECT_NE(world.builder->lastError().find("cannot be created"), std::string::npos);
}

} // namespace
} // namespace dino::test
