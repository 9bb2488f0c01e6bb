#include "platform/backend/gl/GlMeshData.h"

#include <set>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

namespace dino::test {
namespace {

using Place = std::tuple<float, float, float>;

Place PlaceOf(const gl::MeshData& data, std::uint32_t vertex) {
    const float* v = data.positionNormal.data() + std::size_t{vertex} * 6;
    return {v[0], v[1], v[2]};
}

// A flat-shaded square pyramid as a model file has it: every triangle has three vertices of its
// own with its face normal, so its 5 corners come as 18 vertices.
Mesh FlatPyramid() {
    const Vector3 apex{0, 1, 0}, a{-1, 0, -1}, b{1, 0, -1}, c{1, 0, 1}, d{-1, 0, 1};
    const Vector3 faces[6][3] = {{a, apex, b}, {b, apex, c}, {c, apex, d}, {d, apex, a}, {a, b, c}, {a, c, d}};
    Mesh mesh;
    mesh.name = "Pyramid";
    for (const auto& face : faces) {
        const Vector3 normal = Cross(face[1] - face[0], face[2] - face[0]).Normalized();
        for (const Vector3& p : face) {
            mesh.indices.push_back(static_cast<std::uint32_t>(mesh.positions.size()));
            mesh.positions.push_back(p);
            mesh.normals.push_back(normal);
        }
    }
    mesh.subMeshes.push_back({0, static_cast<std::uint32_t>(mesh.indices.size())});
    return mesh;
}

Mesh Skinned(Mesh mesh, bool apexOnItsOwnJoint) {
    for (const Vector3& p : mesh.positions) {
        const bool apex = p.y > 0.5f;
        // Every apex vertex but the first rides on joint 1: those cannot share a place with it.
        const bool own = apexOnItsOwnJoint && apex && mesh.boneIndices.size() > 1;
        mesh.boneIndices.push_back({static_cast<std::uint16_t>(own ? 1 : 0), 0, 0, 0});
        mesh.boneWeights.push_back({1, 0, 0, 0});
    }
    mesh.bindPoses.assign(2, Matrix4x4::Identity());
    return mesh;
}

Mesh WithShape(Mesh mesh, bool apexSplits) {
    BlendShape shape;
    shape.name = "Grow";
    for (std::size_t v = 0; v < mesh.positions.size(); ++v) {
        const bool apex = mesh.positions[v].y > 0.5f;
        // The first face's apex moves differently from the others' when `apexSplits`.
        shape.positionDeltas.push_back(apex ? Vector3{0, apexSplits && v < 3 ? 2.0f : 1.0f, 0} : Vector3::Zero());
    }
    mesh.blendShapes.push_back(shape);
    return mesh;
}

struct WeldCase {
    std::string name;
    Mesh mesh;
    std::size_t places; // distinct vertices the welded list uses
};

TEST(GlMeshDataTest, TheDepthIndicesUseOneVertexPerPlaceAndKeepEveryTriangle) {
    const Mesh flat = FlatPyramid();
    Mesh noNormals = flat;
    noNormals.normals.clear(); // split per corner when uploaded, as the flat-normal path does
    const WeldCase cases[] = {
        {"flat-shaded", flat, 5},
        {"without normals", noNormals, 5},
        {"skinned on one joint", Skinned(flat, false), 5},
        {"apex on two joints", Skinned(flat, true), 6},
        {"blend shape moving the corners alike", WithShape(flat, false), 5},
        {"blend shape splitting the apex", WithShape(flat, true), 6},
    };
    for (const WeldCase& c : cases) {
        SCOPED_TRACE(c.name);
        const gl::MeshData data = gl::BuildMeshData(c.mesh);
        ASSERT_TRUE(data.problem.empty());
        ASSERT_EQ(data.weldedIndices.size(), data.indices.size());
        const std::set<std::uint32_t> used(data.weldedIndices.begin(), data.weldedIndices.end());
        EXPECT_EQ(used.size(), c.places);
        // Each corner of each triangle, in order, lands where the colour pass puts it.
        for (std::size_t i = 0; i < data.indices.size(); ++i) {
            EXPECT_EQ(PlaceOf(data, data.weldedIndices[i]), PlaceOf(data, data.indices[i]));
            if (!data.skin.empty()) {
                EXPECT_EQ(data.skin[data.weldedIndices[i] * gl::kSkinStride],
                          data.skin[data.indices[i] * gl::kSkinStride]);
            }
        }
    }
}

TEST(GlMeshDataTest, AMeshWithNoRepeatedPlacesKeepsOneIndexList) {
    Mesh triangle;
    triangle.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    triangle.normals.assign(3, Vector3{0, 0, -1});
    triangle.indices = {0, 1, 2};
    triangle.subMeshes.push_back({0, 3});
    EXPECT_TRUE(gl::BuildMeshData(triangle).weldedIndices.empty());
}

} // namespace
} // namespace dino::test
