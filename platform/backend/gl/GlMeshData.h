#pragma once
// A mesh turned into the arrays the GPU takes, on the CPU: interleaved positions and normals,
// RGBA8 colours (white where the mesh has none), joints and weights, and the index list, checked
// against the vertex count. A mesh without normals is split into one vertex per triangle corner
// so each face gets its own flat normal. A second index list, for the depth-only shadow pass,
// points every corner at the first vertex that lands in the same place whatever the pose.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Rendering.h"

namespace dino::gl {

/// Bytes per vertex of each array.
inline constexpr std::size_t kPositionNormalStride = 6 * sizeof(float);
inline constexpr std::size_t kSkinStride = 4 + 4 * sizeof(float);

struct MeshData {
    std::vector<float> positionNormal; // 6 floats per vertex
    std::vector<std::uint8_t> colors;  // 4 per vertex
    std::vector<std::uint8_t> skin;    // kSkinStride bytes per vertex; empty when not skinned
    std::vector<std::uint32_t> indices;
    // `indices` with each vertex replaced by the first one of equal position, joints, weights and
    // blend-shape offsets; empty when no two vertices are equal in those. A depth-only pass needs
    // nothing else of a vertex, so drawing with it runs the vertex shader once per distinct corner
    // where the GL caches transformed vertices (flat-shaded meshes repeat every corner per face).
    std::vector<std::uint32_t> weldedIndices;
    std::vector<SubMesh> subMeshes;
    std::vector<std::uint32_t> sourceVertex; // flat normals: mesh vertex of each vertex
    bool flatNormals = false;
    std::string problem; // why the mesh cannot be drawn; empty when it can

    std::uint32_t vertexCount() const { return static_cast<std::uint32_t>(positionNormal.size() / 6); }
};

MeshData BuildMeshData(const Mesh& mesh);

/// The welded index list of `data` (see MeshData::weldedIndices), from its arrays and the blend
/// shapes of `mesh`, which `data` was built from.
std::vector<std::uint32_t> WeldedIndices(const Mesh& mesh, const MeshData& data);

/// Writes the mesh's positions and normals with the blend shapes applied at `weights`
/// (fractions, one per shape) into `positionNormal`, in the layout BuildMeshData made.
void BlendVertices(const Mesh& mesh, const std::vector<float>& weights, const std::vector<std::uint32_t>& sourceVertex,
                   std::vector<float>& positionNormal);

/// Whether any weight is far enough from zero to change a vertex.
bool AnyWeight(const std::vector<float>& weights);

} // namespace dino::gl
