#pragma once
// The parts of a build that turn scene state into draws, each appending to the list being built.

#include "platform/DrawList.h"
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
