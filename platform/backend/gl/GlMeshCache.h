#pragma once
// GPU copies of the meshes draw lists name, one upload per mesh, keyed by the mesh (meshes are
// immutable while alive) and dropped when no draw list has named one for kKeepFrames frames. A
// copy checks the mesh's array sizes and storage against what it was built from, so a new mesh
// that happens to reuse a freed one's address is uploaded afresh. Blend-shaped renderers get a
// vertex buffer of their own, re-blended on the CPU only when their weights change.

#include <epoxy/gl.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/Rendering.h"

namespace dino::gl {

/// Frames a mesh or a renderer's buffer survives without being drawn.
inline constexpr std::uint64_t kKeepFrames = 180;

/// Where a mesh's identity is checked: the storage and sizes of its arrays when it was uploaded.
struct MeshFingerprint {
    const void* positions = nullptr;
    const void* indices = nullptr;
    std::size_t vertexCount = 0;
    std::size_t indexCount = 0;
    friend bool operator==(const MeshFingerprint&, const MeshFingerprint&) = default;
};

struct GpuMesh {
    GLuint vao = 0;
    GLuint vertexBuffer = 0; // position + normal, interleaved
    GLuint colorBuffer = 0;  // RGBA8
    GLuint skinBuffer = 0;   // four joint indices (u8) + four weights (float)
    GLuint indexBuffer = 0;
    GLenum indexType = GL_UNSIGNED_SHORT;
    std::uint32_t indexSize = 2;
    std::uint32_t indexCount = 0;
    // Where the welded copy of the index list starts in the index buffer, for depth-only draws
    // (see MeshData::weldedIndices); 0 when the mesh has none and both passes use the one list.
    std::uint32_t depthIndexBase = 0;
    std::uint32_t vertexCount = 0;
    std::vector<SubMesh> subMeshes;          // clamped to the index list
    std::vector<std::uint32_t> sourceVertex; // flat-normal meshes: the mesh vertex of each GPU vertex
    bool skinned = false;
    bool drawable = false; // false: the mesh was empty or broken; nothing is drawn
    std::int64_t bytes = 0;
    std::uint64_t lastUsedFrame = 0;
    MeshFingerprint fingerprint;
};

/// A blend-shaped renderer's own positions and normals, drawn with the mesh's other buffers.
struct BlendedVertices {
    const Mesh* mesh = nullptr;
    MeshFingerprint fingerprint;
    std::vector<float> weights;
    GLuint vao = 0;
    GLuint vertexBuffer = 0;
    std::int64_t bytes = 0;
    std::uint64_t lastUsedFrame = 0;
};

class MeshCache {
public:
    MeshCache() = default;
    MeshCache(const MeshCache&) = delete;
    MeshCache& operator=(const MeshCache&) = delete;
    ~MeshCache();

    /// The GPU copy of `mesh`, uploaded on first use; marks it used this frame.
    const GpuMesh& Get(const Mesh& mesh, std::uint64_t frame);
    /// The VAO to draw renderer `serial` with: the mesh's own, or (with blend shapes and a
    /// non-zero weight) the renderer's blended copy, updated when `weights` changed.
    GLuint VertexArrayFor(const Mesh& mesh, const GpuMesh& gpu, std::uint64_t serial, const std::vector<float>& weights,
                          std::uint64_t frame);
    /// Binds the per-instance attributes (world matrix, tint) of the bound VAO to `buffer` at
    /// byte `offset`.
    static void PointInstances(GLuint buffer, std::size_t offset);

    /// Drops what no draw list named for kKeepFrames frames.
    void Evict(std::uint64_t frame);
    std::int64_t bytes() const { return bytes_; }
    std::size_t meshCount() const { return meshes_.size(); }

private:
    GpuMesh Upload(const Mesh& mesh);
    void Release(GpuMesh& gpu);
    void Release(BlendedVertices& blended);
    BlendedVertices& BlendedFor(const Mesh& mesh, const GpuMesh& gpu, std::uint64_t serial);
    void Reblend(const Mesh& mesh, const GpuMesh& gpu, BlendedVertices& blended, const std::vector<float>& weights);

    std::unordered_map<const Mesh*, GpuMesh> meshes_;
    std::unordered_map<std::uint64_t, BlendedVertices> blended_;
    std::vector<float> scratch_;
    std::int64_t bytes_ = 0;
};

} // namespace dino::gl
