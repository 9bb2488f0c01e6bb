/*
 * Uploads meshes to GL buffers and vertex arrays on demand, and hands the draw passes what they
 * need to bind. A draw first calls Get, which uploads or refreshes the mesh's copy, then passes
 * that copy to VertexArrayFor, which may swap in a vertex array with positions and normals blended
 * for one renderer. Blended vertex arrays borrow the mesh copy's colour, skin and index buffers,
 * so they must not be drawn with after that copy is released. Both kinds are stamped with the
 * frame of their last use, which Evict reads, and both count towards one byte total.
 */
#include "platform/backend/gl/GlMeshCache.h"

#include <limits>

#include "platform/Log.h"
#include "platform/backend/gl/GlMeshData.h"

namespace dino::gl {
namespace {

// Attribute locations shared with the shaders (GlShaderSources.cpp).
constexpr GLuint kPosition = 0, kNormal = 1, kColor = 2, kJoints = 3, kWeights = 4, kWorld = 5, kTint = 9;

// Compares addresses and sizes only, never contents, so the check is cheap enough for every Get;
// values changed in place would go unnoticed.
MeshFingerprint FingerprintOf(const Mesh& mesh) {
    return {mesh.positions.data(), mesh.indices.data(), mesh.positions.size(), mesh.indices.size()};
}

// Leaves the buffer bound to `target`. For GL_ELEMENT_ARRAY_BUFFER that binding is stored in the
// bound VAO, so the right VAO must be bound first. Null `data` reserves storage without filling
// it.
GLuint MakeBuffer(GLenum target, std::size_t bytes, const void* data, GLenum usage) {
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(target, buffer);
    glBufferData(target, static_cast<GLsizeiptr>(bytes), data, usage);
    return buffer;
}

// Writes into the VAO bound at the time. Each pointer call captures the buffer then bound to
// GL_ARRAY_BUFFER, so the bind has to come first.
void PointPositionNormal(GLuint buffer) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glEnableVertexAttribArray(kPosition);
    glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, kPositionNormalStride, nullptr);
    glEnableVertexAttribArray(kNormal);
    glVertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, kPositionNormalStride,
                          reinterpret_cast<const void*>(3 * sizeof(float)));
}

// The attributes every VAO of a mesh shares: colour, skin, indices.
void PointSharedAttributes(const GpuMesh& gpu) {
    glBindBuffer(GL_ARRAY_BUFFER, gpu.colorBuffer);
    glEnableVertexAttribArray(kColor);
    glVertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, 4, nullptr);
    if (gpu.skinBuffer) {
        glBindBuffer(GL_ARRAY_BUFFER, gpu.skinBuffer);
        glEnableVertexAttribArray(kJoints);
        glVertexAttribIPointer(kJoints, 4, GL_UNSIGNED_BYTE, kSkinStride, nullptr);
        glEnableVertexAttribArray(kWeights);
        glVertexAttribPointer(kWeights, 4, GL_FLOAT, GL_FALSE, kSkinStride, reinterpret_cast<const void*>(4));
    }
    // A mat4 attribute takes four locations, here 5 to 8, one per column. The divisors are VAO
    // state and set once; the pointers change with each batch and are left to PointInstances.
    for (GLuint column = 0; column < 4; ++column) {
        glVertexAttribDivisor(kWorld + column, 1);
    }
    glVertexAttribDivisor(kTint, 1);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indexBuffer);
}

// Keeps only the low 16 bits of each index. Upload calls it for at most 65535 vertices, where the
// largest valid index is 65534.
std::vector<std::uint16_t> Narrow(const std::vector<std::uint32_t>& indices) {
    return {indices.begin(), indices.end()};
}

} // namespace

MeshCache::~MeshCache() {
    for (auto& [serial, blended] : blended_) {
        Release(blended);
    }
    for (auto& [mesh, gpu] : meshes_) {
        Release(gpu);
    }
}

// The reference survives later insertions, as unordered_map does not move its elements, but not
// the erasure of this entry, here or in Evict.
const GpuMesh& MeshCache::Get(const Mesh& mesh, std::uint64_t frame) {
    auto found = meshes_.find(&mesh);
    if (found != meshes_.end() && found->second.fingerprint != FingerprintOf(mesh)) {
        // GpuMesh has no destructor that frees GL objects, so they must be released before the
        // entry is erased.
        Release(found->second);
        meshes_.erase(found);
        found = meshes_.end();
    }
    if (found == meshes_.end()) {
        found = meshes_.emplace(&mesh, Upload(mesh)).first;
    }
    found->second.lastUsedFrame = frame;
    return found->second;
}

GpuMesh MeshCache::Upload(const Mesh& mesh) {
    GpuMesh gpu;
    gpu.fingerprint = FingerprintOf(mesh);
    const MeshData data = BuildMeshData(mesh);
    if (!data.problem.empty()) {
        Log::Error("renderer: mesh '" + mesh.name + "' is not drawn: " + data.problem);
        // The undrawable copy is cached too, so the error is logged once per upload and not on
        // every draw.
        return gpu;
    }
    if (data.flatNormals) {
        Log::Info("renderer: mesh '" + mesh.name + "' has no normals; drawing it with flat ones");
    }
    gpu.vertexCount = data.vertexCount();
    gpu.indexCount = static_cast<std::uint32_t>(data.indices.size());
    gpu.subMeshes = data.subMeshes;
    gpu.sourceVertex = data.sourceVertex;
    gpu.skinned = !data.skin.empty();
    glGenVertexArrays(1, &gpu.vao);
    glBindVertexArray(gpu.vao);
    gpu.vertexBuffer = MakeBuffer(GL_ARRAY_BUFFER, data.positionNormal.size() * sizeof(float),
                                  data.positionNormal.data(), GL_STATIC_DRAW);
    PointPositionNormal(gpu.vertexBuffer);
    gpu.colorBuffer = MakeBuffer(GL_ARRAY_BUFFER, data.colors.size(), data.colors.data(), GL_STATIC_DRAW);
    if (gpu.skinned) {
        gpu.skinBuffer = MakeBuffer(GL_ARRAY_BUFFER, data.skin.size(), data.skin.data(), GL_STATIC_DRAW);
    }
    // One buffer holds both lists, so the depth pass only starts its draws further in.
    std::vector<std::uint32_t> indices = data.indices;
    if (!data.weldedIndices.empty()) {
        // Counted in indices, not bytes. With 36 indices in the main list, a sub-mesh starting at
        // 12 has its depth-only copy at 48, which is byte 96 with 16-bit indices.
        gpu.depthIndexBase = gpu.indexCount;
        indices.insert(indices.end(), data.weldedIndices.begin(), data.weldedIndices.end());
    }
    if (gpu.vertexCount <= 0xFFFF) {
        const std::vector<std::uint16_t> narrow = Narrow(indices);
        gpu.indexBuffer = MakeBuffer(GL_ELEMENT_ARRAY_BUFFER, narrow.size() * 2, narrow.data(), GL_STATIC_DRAW);
    } else {
        gpu.indexType = GL_UNSIGNED_INT;
        gpu.indexSize = 4;
        gpu.indexBuffer = MakeBuffer(GL_ELEMENT_ARRAY_BUFFER, indices.size() * 4, indices.data(), GL_STATIC_DRAW);
    }
    // Must follow the creation of the index buffer, whose name it binds into the VAO.
    PointSharedAttributes(gpu);
    glBindVertexArray(0);
    gpu.bytes = static_cast<std::int64_t>(data.positionNormal.size() * sizeof(float) + data.colors.size() +
                                          data.skin.size() + indices.size() * gpu.indexSize);
    gpu.drawable = true;
    bytes_ += gpu.bytes;
    return gpu;
}

GLuint MeshCache::VertexArrayFor(const Mesh& mesh, const GpuMesh& gpu, std::uint64_t serial,
                                 const std::vector<float>& weights, std::uint64_t frame) {
    if (mesh.blendShapes.empty() || !gpu.drawable) {
        return gpu.vao;
    }
    const auto found = blended_.find(serial);
    // A renderer whose weights have all been zero so far needs no copy. Once it has one, it keeps
    // using it at zero weights too, until Evict drops it.
    if (!AnyWeight(weights) && found == blended_.end()) {
        return gpu.vao;
    }
    BlendedVertices& blended = BlendedFor(mesh, gpu, serial);
    blended.lastUsedFrame = frame;
    if (blended.weights != weights) {
        Reblend(mesh, gpu, blended, weights);
    }
    return blended.vao;
}

BlendedVertices& MeshCache::BlendedFor(const Mesh& mesh, const GpuMesh& gpu, std::uint64_t serial) {
    // Inserts an empty entry for a new serial; releasing that below deletes nothing and subtracts
    // zero bytes.
    BlendedVertices& blended = blended_[serial];
    // A serial now drawing another mesh, or a mesh uploaded afresh, needs a new VAO, since the old
    // one refers to the former copy's buffers.
    if (blended.vao && blended.mesh == &mesh && blended.fingerprint == gpu.fingerprint) {
        return blended;
    }
    Release(blended);
    blended.mesh = &mesh;
    blended.fingerprint = gpu.fingerprint;
    blended.bytes = static_cast<std::int64_t>(std::size_t{gpu.vertexCount} * kPositionNormalStride);
    glGenVertexArrays(1, &blended.vao);
    glBindVertexArray(blended.vao);
    blended.vertexBuffer = MakeBuffer(GL_ARRAY_BUFFER, blended.bytes, nullptr, GL_DYNAMIC_DRAW);
    PointPositionNormal(blended.vertexBuffer);
    PointSharedAttributes(gpu);
    glBindVertexArray(0);
    bytes_ += blended.bytes;
    blended.weights.assign(1, std::numeric_limits<float>::quiet_NaN()); // never equal: blend on first use
    return blended;
}

void MeshCache::Reblend(const Mesh& mesh, const GpuMesh& gpu, BlendedVertices& blended,
                        const std::vector<float>& weights) {
    // `sourceVertex` lets the blend follow the GPU vertex order where flat normals split vertices.
    // The result must fit the storage BlendedFor reserved, as glBufferSubData cannot grow it.
    BlendVertices(mesh, weights, gpu.sourceVertex, scratch_);
    glBindBuffer(GL_ARRAY_BUFFER, blended.vertexBuffer);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(scratch_.size() * sizeof(float)), scratch_.data());
    blended.weights = weights;
}

// An instance is 20 floats, 80 bytes: the matrix columns at 0, 16, 32 and 48, the tint at 64.
// Starting at instance 3 therefore means an offset 240 bytes further on.
void MeshCache::PointInstances(GLuint buffer, std::size_t offset) {
    constexpr GLsizei stride = 20 * sizeof(float);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    for (GLuint column = 0; column < 4; ++column) {
        glEnableVertexAttribArray(kWorld + column);
        glVertexAttribPointer(kWorld + column, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offset + column * 4 * sizeof(float)));
    }
    glEnableVertexAttribArray(kTint);
    glVertexAttribPointer(kTint, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offset + 16 * sizeof(float)));
}

void MeshCache::Evict(std::uint64_t frame) {
    // A copy last used in frame 100 is kept through frame 280 and dropped at 281.
    const auto stale = [frame](std::uint64_t last) { return frame > last + kKeepFrames; };
    for (auto it = blended_.begin(); it != blended_.end();) {
        if (stale(it->second.lastUsedFrame)) {
            Release(it->second);
            it = blended_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (stale(it->second.lastUsedFrame)) {
            Release(it->second);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
}

// GL ignores zero names, so a copy that was never filled can be released. Resetting it afterwards
// keeps a second call from deleting names or subtracting bytes twice.
void MeshCache::Release(GpuMesh& gpu) {
    const GLuint buffers[] = {gpu.vertexBuffer, gpu.colorBuffer, gpu.skinBuffer, gpu.indexBuffer};
    glDeleteBuffers(4, buffers);
    if (gpu.vao) {
        glDeleteVertexArrays(1, &gpu.vao);
    }
    bytes_ -= gpu.bytes;
    gpu = GpuMesh{};
}

void MeshCache::Release(BlendedVertices& blended) {
    // BlendedFor creates the VAO and the vertex buffer together, so one test covers both. The
    // borrowed buffers stay with the mesh's copy.
    if (blended.vao) {
        glDeleteVertexArrays(1, &blended.vao);
        glDeleteBuffers(1, &blended.vertexBuffer);
    }
    bytes_ -= blended.bytes;
    blended = BlendedVertices{};
}

} // namespace dino::gl
