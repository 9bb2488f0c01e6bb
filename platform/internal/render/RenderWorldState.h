#pragma once
// What the render world keeps between builds: the quality levels, the terrains it mirrors with
// their ground meshes and tree draws, the batch table, the particle simulation and the caches.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/DrawList.h"
#include "platform/Scene.h"
#include "platform/internal/render/BatchTable.h"
#include "platform/internal/render/ParticleSimulation.h"
#include "platform/internal/render/RenderMath.h"
#include "platform/internal/render/TerrainTiles.h"
#include "platform/internal/render/TreeDraws.h"

namespace dino {

class Animator;
class CapsuleCollider;
class RendererRegistry;
class Terrain;

/// One terrain as the render world mirrors it.
struct TerrainMirror {
    Handle<Terrain> terrain;
    std::uint32_t dataVersion = 0;
    bool built = false;
    // New tile meshes per change of data, so a backend that keeps GPU copies by mesh sees new
    // ones; the ones before are kept alive a while so their addresses are not reused at once.
    std::vector<render::TerrainTile> tiles;
    std::vector<render::TerrainTile> previousTiles;
    std::vector<render::TreeDraw> trees;
    // Capsule colliders without a renderer under the terrain (left by the tree collider tool),
    // gathered again when the terrain object's child count changes.
    std::int32_t childCountSeen = -1;
    std::vector<Handle<CapsuleCollider>> capsules;
};

struct RenderWorldState {
    std::vector<QualityLevelSettings> levels;
    RendererRegistry* registry = nullptr;
    bool terrainsStale = true;
    std::vector<TerrainMirror> terrains;
    render::BatchTable batches;
    render::ParticleSimulation particles;

    struct CachedBounds {
        std::weak_ptr<const Mesh> owner; // expired: the address now holds another mesh
        render::Box box;
    };
    std::unordered_map<const Mesh*, CachedBounds> bounds;
    const Mesh* lastBoundsMesh = nullptr; // this build's last lookup, as neighbours share meshes
    render::Box lastBounds;
    std::unordered_set<const Mesh*> jointWarnings;

    /// A static renderer's world matrix and box as of its transform's world version, by registry
    /// slot (a slot that now holds another renderer, or a renderer with another mesh, misses).
    struct PlacedRenderer {
        std::uint64_t serial = 0;
        std::weak_ptr<const Mesh> mesh;
        std::uint32_t worldVersion = 0;
        Matrix4x4 world;
        render::Box box;
        float radius = 0.0f; // of the sphere around the box
    };
    std::vector<PlacedRenderer> placed;

    struct Blob {
        const Animator* animator = nullptr;
        Vector3 position;
        float radius = 0.0f;
    };
    std::vector<Blob> blobs;

    /// The mesh's own-space box, computed once per mesh.
    const render::Box& BoundsOf(const std::shared_ptr<const Mesh>& mesh);
};

} // namespace dino
