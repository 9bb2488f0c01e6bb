#pragma once
// What one frame shows, as plain data: the view, the light, the sky and fog, and every visible
// thing already culled, sorted and batched. The render world (platform/RenderWorld.h) builds it
// on the frame thread without a GPU; a graphics backend only uploads and submits it. Meshes are
// referenced, not copied: they are immutable and outlive the frame that names them.
//
// Space: world space is left-handed (x right, y up, z forward). Matrices are column-major
// (Matrix4x4), view and projection are the left-handed kind, and clip-space depth runs -1..1
// (the GL convention) so the backend uses them as they are.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Math.h"
#include "platform/Rendering.h"

namespace dino {

/// The render settings of one graphics quality level (project data; see ProjectSettings).
struct QualityLevelSettings {
    std::int32_t shadowMapSize = 2048; // texels per side; 0: no shadow map (blob shadows instead)
    std::int32_t msaaSamples = 4;      // 0 or 1: none
    float renderScale = 1.0f;          // fraction of the framebuffer the 3D view is drawn at (0.25..2)
    float drawDistance = 250.0f;       // metres; nothing farther is drawn (fog closes before it)
    float particleDensity = 1.0f;      // fraction of each system's emission that is simulated (0..1)
    float shadowDistance = 60.0f;      // metres from the camera the shadow map covers; shadows fade out before it
    float worldLabelDistance = 60.0f;  // metres from the camera within which labels in the world are drawn
    bool postAntialias = false;        // a cheap edge filter over the finished view (in place of multisampling)
    // Metres from the camera beyond which small things (a bounding sphere of at most 1 m: food and
    // power-ups) cast no shadow into the map; the default reaches past every map.
    float smallCasterDistance = 1000.0f;

    bool shadows() const { return shadowMapSize > 0; }
    friend bool operator==(const QualityLevelSettings&, const QualityLevelSettings&) = default;
};

struct DrawView {
    Matrix4x4 view;
    Matrix4x4 projection;
    Matrix4x4 viewProjection;
    Vector3 position; // camera position, world space
    Vector3 forward{0, 0, 1};
    Color clearColor{0.55f, 0.75f, 0.95f, 1.0f};
    float fieldOfView = 60.0f; // vertical, degrees
    float nearPlane = 0.3f;
    float farPlane = 1000.0f;
    float aspect = 16.0f / 9.0f; // width / height of the view the list was built for
};

struct DrawLight {
    Vector3 direction{0.3f, -1.0f, 0.4f}; // the way the light travels, unit length
    Color color = Color::White();         // linear
    float intensity = 1.0f;
    bool shadows = false; // the light casts shadows and the quality level has a shadow map
    /// World → light clip space, fitted around what the camera sees out to the shadow distance.
    Matrix4x4 shadowViewProjection;
    /// Metres from the camera where shadows end; they fade out over the last part of it.
    float shadowDistance = 0.0f;
};

struct DrawEnvironment {
    Color skyTop{0.32f, 0.58f, 0.92f, 1.0f};        // sky gradient at the zenith
    Color skyHorizon{0.78f, 0.88f, 0.97f, 1.0f};    // ... and at the horizon
    Color ambientSky{0.55f, 0.65f, 0.80f, 1.0f};    // hemisphere ambient from above
    Color ambientGround{0.35f, 0.30f, 0.22f, 1.0f}; // ... and from below
    float ambientIntensity = 1.0f;
    bool fog = true;
    Color fogColor{0.78f, 0.88f, 0.97f, 1.0f};
    float fogStart = 60.0f;
    float fogEnd = 220.0f;
};

/// One copy of a mesh: where it is and the colour its material has on this renderer (the damage
/// flash and per-renderer tints travel here, so copies with different colours still batch).
struct DrawInstance {
    Matrix4x4 world;
    Color color = Color::White();
};

/// One instanced draw: every copy of one sub-mesh with one material look that one or both passes
/// draw. Its instances come in three runs, so each pass draws one range of them in one call:
///
///     [0, shadowFirst)            in the view only (outside the light's box, or never casting)
///     [shadowFirst, viewCount)    in the view and casting inside the light's box
///     [viewCount, size)           outside the view, casting into it from inside the light's box
///
/// The colour pass draws [0, viewCount), the shadow pass [shadowFirst, size) when castsShadows.
/// Without a shadow map shadowFirst == viewCount == size. A list made by hand may leave the
/// defaults: every instance in both passes.
struct DrawBatch {
    const Mesh* mesh = nullptr;
    std::int32_t subMesh = 0;
    float smoothness = 0.5f;
    bool castsShadows = true; // the shadow pass draws some of it (shadowFirst < size)
    bool shadowOnly = false;  // ... and the colour pass none (viewCount == 0)
    std::vector<DrawInstance> instances;
    std::int32_t viewCount = -1; // -1: every instance
    std::int32_t shadowFirst = 0;
    float nearestDistance = 0.0f; // metres from the camera to the nearest instance in view: the sort key
};

/// One skinned (and/or blend-shaped) mesh. Skin matrices take a vertex from the mesh's bind space
/// to world space (bone world × inverse bind pose), so the shader needs no model matrix; a mesh
/// that is not skinned carries its world matrix as the single skin matrix with every vertex bound
/// to it. Blend-shape weights are fractions (0..1), one per blend shape of the mesh.
struct SkinnedDraw {
    const Mesh* mesh = nullptr;
    std::vector<Matrix4x4> skinMatrices;
    std::vector<float> blendWeights;
    std::vector<Color> colors; // one per sub-mesh (the renderer's materials)
    std::vector<float> smoothness;
    bool skinned = true;              // false: skinMatrices[0] is the world matrix (too many joints, or none)
    bool castsShadows = true;         // drawn in the shadow pass (inside the light's box)
    bool shadowOnly = false;          // outside the view: drawn in the shadow pass only
    std::uint64_t rendererSerial = 0; // stable per renderer: a backend may keep per-renderer buffers
};

/// A camera-facing particle quad.
struct DrawParticle {
    Vector3 position;
    float size = 0.1f; // edge length, metres
    Color color = Color::White();
};

/// A soft dark disc on the ground under a character (the shadow when there is no shadow map).
struct DrawBlobShadow {
    Vector3 position; // on the ground
    float radius = 1.0f;
};

/// Counts the tests and benchmarks read.
struct DrawListStats {
    std::int32_t considered = 0;      // renderers looked at
    std::int32_t culled = 0;          // ... of which outside the view or the draw distance
    std::int32_t drawCalls = 0;       // colour pass: batches + skinned draws + one for particles and blobs each, if any
    std::int32_t shadowDrawCalls = 0; // shadow pass: casting batches and skinned draws
    std::int32_t shadowCulled = 0;    // shadow casters outside the light's box (not drawn in the shadow pass)
};

struct DrawList {
    bool hasCamera = false; // false: nothing to draw but the clear colour
    DrawView view;
    DrawLight light;
    DrawEnvironment environment;
    QualityLevelSettings quality;
    std::vector<DrawBatch> batches; // opaque, sorted front to back by their nearest instance in view (shadow-only last)
    std::vector<SkinnedDraw> skinned;
    std::vector<DrawParticle> particles; // sorted back to front
    std::vector<DrawBlobShadow> blobShadows;
    DrawListStats stats;

    /// Empties the lists but keeps their memory, so a steady frame allocates nothing.
    void Clear();

    // Storage Clear keeps for the next build (emptied batches and skinned draws with their
    // capacity); the render world takes from here first. Backends ignore it.
    std::vector<DrawBatch> spareBatches;
    std::vector<SkinnedDraw> spareSkinned;
};

} // namespace dino
