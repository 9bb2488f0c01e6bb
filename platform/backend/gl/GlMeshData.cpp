/*
 * Turns a mesh into vertex and index arrays laid out for upload. BuildMeshData checks the indices
 * first, then decides whether vertices stay shared or are split into one per triangle corner. The
 * later steps follow that choice through `sourceVertex`, where an empty list means output vertex i
 * is mesh vertex i. BlendVertices fills positions and normals for the rest pose and for a blended
 * one alike, so both share one layout. Welding runs last because it compares the finished position
 * and skin arrays.
 */
#include "platform/backend/gl/GlMeshData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

namespace dino::gl {
namespace {

// Rounds to the nearest step instead of cutting off: 0.5 becomes 127.5 and is stored as 128, where
// a plain cast would give 127.
std::uint8_t Unorm8(float v) {
    return static_cast<std::uint8_t>(std::lround(Clamp01(v) * 255.0f));
}

void Put(std::vector<float>& out, std::size_t vertex, const Vector3& p, const Vector3& n) {
    float* v = out.data() + vertex * 6;
    v[0] = p.x, v[1] = p.y, v[2] = p.z, v[3] = n.x, v[4] = n.y, v[5] = n.z;
}

Vector3 At(const std::vector<float>& positionNormal, std::size_t vertex) {
    const float* v = positionNormal.data() + vertex * 6;
    return {v[0], v[1], v[2]};
}

// Each run of three vertices is a triangle; its face normal goes to all three.
void WriteFlatNormals(std::vector<float>& positionNormal) {
    const std::size_t count = positionNormal.size() / 6;
    // One or two vertices left over at the end form no triangle and are skipped: with 7 vertices,
    // runs start at 0 and 3, and vertex 6 keeps the normal it had.
    for (std::size_t i = 0; i + 2 < count; i += 3) {
        const Vector3 a = At(positionNormal, i), b = At(positionNormal, i + 1), c = At(positionNormal, i + 2);
        Vector3 n = Cross(b - a, c - a).Normalized();
        // A triangle without area has no direction of its own, so up stands in for a zero normal.
        if (n.LengthSquared() == 0.0f) {
            n = Vector3::Up();
        }
        for (std::size_t k = i; k < i + 3; ++k) {
            Put(positionNormal, k, At(positionNormal, k), n);
        }
    }
}

std::vector<SubMesh> ClampedSubMeshes(const Mesh& mesh) {
    const auto total = static_cast<std::uint32_t>(mesh.indices.size());
    std::vector<SubMesh> out = mesh.subMeshes.empty() ? std::vector<SubMesh>{{0, total}} : mesh.subMeshes;
    for (SubMesh& sub : out) {
        // Clamping the start first keeps `total - firstIndex` from wrapping. With 10 indices, the
        // range {6, 9} has 4 left and is cut to 3, a whole triangle; {12, 3} becomes {10, 0} and
        // draws nothing.
        sub.firstIndex = std::min(sub.firstIndex, total);
        sub.indexCount = std::min(sub.indexCount, total - sub.firstIndex) / 3 * 3;
    }
    return out;
}

void FillSkin(const Mesh& mesh, const std::vector<std::uint32_t>& source, std::size_t count, MeshData& data) {
    // Both arrays must cover each position. Otherwise the skin array stays empty, which is how a
    // mesh counts as not skinned.
    if (mesh.boneWeights.size() != mesh.positions.size() || mesh.boneIndices.size() != mesh.positions.size()) {
        return;
    }
    data.skin.resize(count * kSkinStride);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t v = source.empty() ? i : source[i];
        std::uint8_t* out = data.skin.data() + i * kSkinStride;
        std::array<float, 4> w = mesh.boneWeights[v];
        const float sum = w[0] + w[1] + w[2] + w[3];
        // Weights are scaled to add up to one: {2, 1, 1, 0} becomes {0.5, 0.25, 0.25, 0}. A sum
        // near zero cannot be divided by, so the vertex then follows its first joint alone.
        w = sum > 1e-6f ? std::array<float, 4>{w[0] / sum, w[1] / sum, w[2] / sum, w[3] / sum}
                        : std::array<float, 4>{1.0f, 0.0f, 0.0f, 0.0f};
        for (int k = 0; k < 4; ++k) {
            // A joint has one byte, so 300 is stored as 255 instead of wrapping round to 44.
            out[k] = static_cast<std::uint8_t>(std::min<std::uint16_t>(mesh.boneIndices[v][k], 255));
        }
        std::memcpy(out + 4, w.data(), sizeof(w));
    }
}

void FillColors(const Mesh& mesh, const std::vector<std::uint32_t>& source, std::size_t count, MeshData& data) {
    const bool has = mesh.colors.size() == mesh.positions.size();
    // White is written first, and the loop is skipped when the colours do not match the positions
    // in number.
    data.colors.assign(count * 4, 255);
    for (std::size_t i = 0; has && i < count; ++i) {
        const Color& c = mesh.colors[source.empty() ? i : source[i]];
        data.colors[i * 4 + 0] = Unorm8(c.r);
        data.colors[i * 4 + 1] = Unorm8(c.g);
        data.colors[i * 4 + 2] = Unorm8(c.b);
        data.colors[i * 4 + 3] = Unorm8(c.a);
    }
}

// The bytes that decide where a vertex lands in a depth-only pass: its position, its joints and
// weights, and its offset in every blend shape (normals and colours play no part there).
void PlaceKey(const Mesh& mesh, const MeshData& data, std::size_t vertex, std::string& key) {
    // Equality is by bytes, so 0.0 and -0.0 count as different places; that only misses a weld and
    // cannot join two distinct vertices.
    key.assign(reinterpret_cast<const char*>(data.positionNormal.data() + vertex * 6), 3 * sizeof(float));
    if (!data.skin.empty()) {
        key.append(reinterpret_cast<const char*>(data.skin.data() + vertex * kSkinStride), kSkinStride);
    }
    const std::size_t source = data.sourceVertex.empty() ? vertex : data.sourceVertex[vertex];
    for (const BlendShape& shape : mesh.blendShapes) {
        // A shape with too few deltas adds zeros, matching BlendVertices, which leaves those
        // vertices unmoved.
        const Vector3 delta = source < shape.positionDeltas.size() ? shape.positionDeltas[source] : Vector3::Zero();
        key.append(reinterpret_cast<const char*>(&delta), sizeof(delta));
    }
}

} // namespace

std::vector<std::uint32_t> WeldedIndices(const Mesh& mesh, const MeshData& data) {
    const std::uint32_t count = data.vertexCount();
    std::vector<std::uint32_t> firstOfPlace(count);
    std::unordered_map<std::string, std::uint32_t> seen;
    seen.reserve(count);
    std::string key;
    bool welded = false;
    for (std::uint32_t v = 0; v < count; ++v) {
        PlaceKey(mesh, data, v, key);
        // `try_emplace` keeps an existing entry, so the lowest vertex of each place wins. If
        // vertex 2 of four equals vertex 0, the table is 0, 1, 0, 3 and the triangle 1, 2, 3
        // becomes 1, 0, 3.
        firstOfPlace[v] = seen.try_emplace(key, v).first->second;
        welded = welded || firstOfPlace[v] != v;
    }
    if (!welded) {
        return {};
    }
    std::vector<std::uint32_t> out(data.indices.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = firstOfPlace[data.indices[i]];
    }
    return out;
}

MeshData BuildMeshData(const Mesh& mesh) {
    MeshData data;
    const std::size_t vertices = mesh.positions.size();
    if (vertices == 0 || mesh.indices.size() < 3) {
        data.problem = "it has no triangles";
        return data;
    }
    const auto outOfRange =
        std::find_if(mesh.indices.begin(), mesh.indices.end(), [vertices](std::uint32_t i) { return i >= vertices; });
    if (outOfRange != mesh.indices.end()) {
        data.problem =
            "index " + std::to_string(*outOfRange) + " is past its " + std::to_string(vertices) + " vertices";
        return data;
    }
    data.subMeshes = ClampedSubMeshes(mesh);
    data.flatNormals = mesh.normals.size() != vertices;
    if (data.flatNormals) {
        // The mesh's index list becomes the source map: {0, 1, 2, 2, 1, 3} makes six vertices
        // drawn with indices 0 to 5. The index count stays the same, so the sub-mesh ranges still
        // fit.
        data.sourceVertex = mesh.indices;
        data.indices.resize(mesh.indices.size());
        for (std::size_t i = 0; i < data.indices.size(); ++i) {
            data.indices[i] = static_cast<std::uint32_t>(i);
        }
    } else {
        data.indices = mesh.indices;
    }
    const std::size_t count = data.flatNormals ? data.sourceVertex.size() : vertices;
    data.positionNormal.resize(count * 6);
    BlendVertices(mesh, {}, data.sourceVertex, data.positionNormal);
    FillColors(mesh, data.sourceVertex, count, data);
    FillSkin(mesh, data.sourceVertex, count, data);
    data.weldedIndices = WeldedIndices(mesh, data);
    return data;
}

void BlendVertices(const Mesh& mesh, const std::vector<float>& weights, const std::vector<std::uint32_t>& sourceVertex,
                   std::vector<float>& positionNormal) {
    const std::size_t vertices = mesh.positions.size();
    const bool hasNormals = mesh.normals.size() == vertices;
    std::vector<Vector3> positions = mesh.positions;
    std::vector<Vector3> normals = hasNormals ? mesh.normals : std::vector<Vector3>{};
    // Surplus weights or shapes are ignored; an empty weight list applies no shape and gives the
    // rest pose.
    const std::size_t shapes = std::min(weights.size(), mesh.blendShapes.size());
    for (std::size_t s = 0; s < shapes; ++s) {
        const float w = weights[s];
        const BlendShape& shape = mesh.blendShapes[s];
        // The same threshold as in AnyWeight. Keep the two equal, or AnyWeight may report no
        // change for weights that do move vertices here.
        if (std::abs(w) < 1e-4f) {
            continue;
        }
        for (std::size_t v = 0; v < std::min(vertices, shape.positionDeltas.size()); ++v) {
            positions[v] += shape.positionDeltas[v] * w;
        }
        for (std::size_t v = 0; hasNormals && v < std::min(vertices, shape.normalDeltas.size()); ++v) {
            normals[v] += shape.normalDeltas[v] * w;
        }
    }
    const std::size_t count = sourceVertex.empty() ? vertices : sourceVertex.size();
    positionNormal.resize(count * 6);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t v = sourceVertex.empty() ? i : sourceVertex[i];
        // Added deltas change a normal's length, hence the normalising. Up is a placeholder that
        // WriteFlatNormals replaces, which it can do only once all positions are in place.
        Put(positionNormal, i, positions[v], hasNormals ? normals[v].Normalized() : Vector3::Up());
    }
    if (!hasNormals) {
        WriteFlatNormals(positionNormal);
    }
}

bool AnyWeight(const std::vector<float>& weights) {
    return std::any_of(weights.begin(), weights.end(), [](float w) { return std::abs(w) >= 1e-4f; });
}

} // namespace dino::gl
