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
};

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
