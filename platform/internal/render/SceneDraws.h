#pragma once
// The parts of a build that turn scene state into draws, each appending to the list being built.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/DrawList.h"
#include "platform/SceneObject.h"
#include "platform/Transform.h"
#include "platform/internal/render/RenderMath.h"
#include "platform/internal/render/RenderWorldState.h"

namespace dino {

class Scene;

namespace render {

/// What every part of one build needs.
struct BuildContext {
    Scene& scene;
    RenderWorldState& state;
    DrawList& out;
    Frustum frustum;
    Vector3 eye;
    float drawDistance = 0.0f;
    bool wantBlobs = false;
    bool shadows = false; // the light casts into a shadow map this frame
    Frustum lightFrustum; // the light's box (with shadows): casters outside it are not drawn
    Vector3 lightDirection{0, -1, 0};
    float shadowDistance = 0.0f;
};

/// Which passes draw one thing.
struct Passes {
    bool view = false;     // the colour pass (inside the view and the draw distance)
    bool shadow = false;   // the shadow pass (a caster inside the light's box)
    float distance = 0.0f; // from the camera
    bool any() const { return view || shadow; }
};

/// Culls a world box for both passes and counts it (`casts`: the thing may throw a shadow).
Passes Cull(BuildContext& context, const Box& box, bool casts = true);
/// Whether the shadow of a thing in the box, outside the view, can fall into the view.
bool ShadowReachesView(const BuildContext& context, const Box& box);
/// Whether a thing bounded by the sphere may cast into the shadow map at its distance.
bool MayCast(const BuildContext& context, const Vector3& center, float radius);
/// Whether a sphere outside the view reaches into the light's box with a shadow that can fall
/// into the view (see SphereMayShow).
bool SphereShadowMayShow(const BuildContext& context, const Vector3& center, float radius);
/// Whether a sphere reaches into the view (within the draw distance), or into the light's box with
/// a shadow that can fall into the view: a thing that does neither is culled for both passes
/// without looking at its box. Inline, as a build asks it of thousands of spheres.
inline bool SphereMayShow(const BuildContext& context, const Vector3& center, float radius) {
    if (context.frustum.OverlapsSphere(center, radius) &&
        Distance(context.eye, center) - radius <= context.drawDistance) {
        return true;
    }
    return context.shadows && SphereShadowMayShow(context, center, radius);
}
/// Counts a caster culled for both passes, as Cull would.
void CountCulled(BuildContext& context);
/// Counts `count` casters culled for both passes, as that many calls of CountCulled would.
void CountCulled(BuildContext& context, std::int32_t count);

// The registry's renderers lie scattered on the heap, and a build reads a few fields of each (its
// mesh, its object's activity, its transform's world version), so a build of thousands of mostly
// culled renderers waits on memory more than it computes. Fetching a renderer some slots ahead,
// and its object a few slots ahead once the renderer's own line has arrived, overlaps those waits.
constexpr std::size_t kRendererLead = 16;
constexpr std::size_t kObjectLead = 8;

inline void PrefetchLines(const void* begin, std::size_t bytes) {
    constexpr std::uintptr_t kLine = 64;
    const auto first = reinterpret_cast<std::uintptr_t>(begin) & ~(kLine - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(begin) + bytes;
    for (std::uintptr_t line = first; line < end; line += kLine) {
        __builtin_prefetch(reinterpret_cast<const void*>(line));
    }
}

/// Reads a byte of each cache line the `bytes` from `begin` touch, each inside those bytes (a
/// line's first byte may belong to another object). Unlike a prefetch, a read is never dropped; a
/// pass of such reads alone, none waiting on another, has many lines coming at once, where a loop
/// that works on each thing it reads has few.
inline void ReadLines(const void* begin, std::size_t bytes) {
    constexpr std::uintptr_t kLine = 64;
    if (bytes == 0) {
        return;
    }
    const auto* bytesAt = static_cast<const volatile char*>(begin);
    static_cast<void>(*bytesAt);
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    for (std::uintptr_t line = (start & ~(kLine - 1)) + kLine; line < start + bytes; line += kLine) {
        static_cast<void>(bytesAt[line - start]);
    }
}

template <class R>
inline void PrefetchAhead(const std::vector<R*>& renderers, std::size_t slot) {
    if (slot + kRendererLead < renderers.size()) {
        PrefetchLines(renderers[slot + kRendererLead], sizeof(R));
    }
    if (slot + kObjectLead < renderers.size()) {
        const SceneObject& object = renderers[slot + kObjectLead]->object();
        __builtin_prefetch(&object);
        PrefetchLines(&object.transform(), sizeof(Transform));
    }
}

/// Static mesh renderers: culled, then one instance per sub-mesh into the batches.
void AddMeshRenderers(BuildContext& context);
/// Skinned renderers: culled, then one skinned draw each (and blob shadows when asked).
void AddSkinnedRenderers(BuildContext& context);
/// Terrains: the ground mesh, its trees and the bare capsule colliders under it.
void AddTerrains(BuildContext& context);
/// Looks up the scene's terrains again (after a scene load).
void GatherTerrains(Scene& scene, RenderWorldState& state);

} // namespace render
} // namespace dino
