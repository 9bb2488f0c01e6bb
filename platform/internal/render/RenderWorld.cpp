/*
 * Turns a scene's camera, light, environment, terrains, renderers and particles into one DrawList
 * per call of Build. Components are listed by raw pointer through Add and Remove, while the state
 * behind the world carries caches and scratch memory from one build to the next. A build runs in a
 * fixed order: quality and environment, stale terrains, particles, the camera's view, the light
 * fitted to that view, the draws culled against both, and last the sorting and counting.
 * InstallRenderWorld puts the world into a scene and registers the components already there.
 */
#include "platform/RenderWorld.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/Animator.h"
#include "platform/Application.h"
#include "platform/Camera.h"
#include "platform/Lighting.h"
#include "platform/Log.h"
#include "platform/Particles.h"
#include "platform/Rendering.h"
#include "platform/Scene.h"
#include "platform/Transform.h"
#include "platform/internal/render/RenderWorldState.h"
#include "platform/internal/render/SceneDraws.h"
#include "platform/internal/render/ShadowFit.h"

namespace dino {
namespace {

// Stands in when Build is given an aspect that is zero, negative or not finite, which would spoil
// the projection.
constexpr float kDefaultAspect = 16.0f / 9.0f;

// List order decides between several live items, so the one added first wins; the result is null
// when none is active and enabled.
template <class T>
T* FirstLive(const std::vector<T*>& list) {
    for (T* item : list) {
        if (item->isActiveAndEnabled()) {
            return item;
        }
    }
    return nullptr;
}

// The matrices are left-handed with clip depth from -1 to 1, the depth range render::Frustum
// expects when Build takes planes from viewProjection. The product is projection times view, as
// glm multiplies column vectors.
void FillView(const Camera& camera, float aspect, DrawView& view) {
    const Transform& transform = camera.transform();
    const Vector3 eye = transform.position();
    const Vector3 forward = transform.forward();
    const Vector3 up = transform.up();
    const glm::vec3 glmEye(eye.x, eye.y, eye.z);
    const glm::mat4 viewMatrix =
        glm::lookAtLH(glmEye, glmEye + glm::vec3(forward.x, forward.y, forward.z), glm::vec3(up.x, up.y, up.z));
    const glm::mat4 projection =
        glm::perspectiveLH_NO(glm::radians(camera.fieldOfView), aspect, camera.nearClipPlane, camera.farClipPlane);
    view.view = render::FromGlm(viewMatrix);
    view.projection = render::FromGlm(projection);
    view.viewProjection = render::FromGlm(projection * viewMatrix);
    view.position = eye;
    view.forward = forward;
    view.clearColor = camera.clearColor;
    view.fieldOfView = camera.fieldOfView;
    view.nearPlane = camera.nearClipPlane;
    view.farPlane = camera.farClipPlane;
    view.aspect = aspect;
}

// Without an environment the output goes back to its defaults, so nothing stays from an earlier
// fill.
void FillEnvironment(const Environment* environment, DrawEnvironment& out) {
    if (environment == nullptr) {
        out = {};
        return;
    }
    out.skyTop = environment->skyTopColor;
    out.skyHorizon = environment->skyHorizonColor;
    out.ambientSky = environment->ambientSkyColor;
    out.ambientGround = environment->ambientGroundColor;
    out.ambientIntensity = environment->ambientIntensity;
    out.fog = environment->fog;
    out.fogColor = environment->fogColor;
    out.fogStart = environment->fogStart;
    out.fogEnd = environment->fogEnd;
}

// Reads out.view to fit the shadow matrix, so FillView must have run on the same list. Shadows
// need both the light's own flag and a quality level that has them.
void FillLight(const DirectionalLight* light, const QualityLevelSettings& quality, DrawList& out) {
    out.light = {};
    if (light != nullptr) {
        out.light.direction = light->transform().forward().Normalized();
        out.light.color = light->color;
        out.light.intensity = light->intensity;
        out.light.shadows = light->shadows && quality.shadows();
    } else {
        // With no live light the default direction is still brought to unit length, as it is for a
        // real one.
        out.light.direction = out.light.direction.Normalized();
    }
    if (out.light.shadows) {
        // The map's texels are spent where the player looks: the level's shadow distance (or the
        // draw distance, if nearer).
        out.light.shadowDistance = std::min(quality.shadowDistance, quality.drawDistance);
        out.light.shadowViewProjection = render::FitShadowViewProjection(
            out.view, out.light.direction, out.light.shadowDistance, quality.shadowMapSize);
    }
}

} // namespace

// Two caches in a row: the last mesh asked for, then the map by address. The reference returned is
// to lastBounds, so a call for another mesh overwrites it; copy the box to keep it. The mesh must
// not be null, as it is dereferenced on a miss.
const render::Box& RenderWorldState::BoundsOf(const std::shared_ptr<const Mesh>& mesh) {
    if (mesh.get() == lastBoundsMesh) {
        return lastBounds;
    }
    auto [entry, added] = bounds.try_emplace(mesh.get());
    // An expired owner means the mesh measured under this address is gone and another now lives
    // there, so the box is measured afresh.
    if (added || entry->second.owner.expired()) {
        entry->second.owner = mesh;
        entry->second.box = render::MeshBounds(*mesh);
    }
    lastBoundsMesh = mesh.get();
    lastBounds = entry->second.box;
    return lastBounds;
}

RenderWorld* RenderWorld::Of(const Scene& scene) {
    return scene.GetService<RenderWorld>();
}

RenderWorld::RenderWorld(Scene& scene, std::vector<QualityLevelSettings> levels)
    : state_(std::make_unique<RenderWorldState>()) {
    // At least one level is kept, as CurrentQuality clamps to size - 1 and then indexes.
    state_->levels = levels.empty() ? std::vector<QualityLevelSettings>{QualityLevelSettings{}} : std::move(levels);
    state_->registry = &InstallRendererRegistry(scene);
}

// Components may outlive the world, so their back pointers are cleared; otherwise they would
// dangle, and Add on a later world would take the items for listed.
RenderWorld::~RenderWorld() {
    for (Camera* camera : cameras_) {
        camera->world_ = nullptr;
    }
    for (DirectionalLight* light : lights_) {
        light->world_ = nullptr;
    }
    for (Environment* environment : environments_) {
        environment->world_ = nullptr;
    }
}

const std::vector<QualityLevelSettings>& RenderWorld::qualityLevels() const {
    return state_->levels;
}

// The level is clamped to the list: with three levels, 5 gives index 2 and -1 gives 0. Without an
// application the first level is used. The reference points into the level list, which
// InstallRenderWorld may replace.
const QualityLevelSettings& RenderWorld::CurrentQuality(const Scene& scene) const {
    std::int32_t level = 0;
    if (const Application* application = Application::Of(scene)) {
        level = application->quality().GetQualityLevel();
    }
    level = std::clamp(level, 0, static_cast<std::int32_t>(state_->levels.size()) - 1);
    return state_->levels[static_cast<std::size_t>(level)];
}

// Only sets a flag; the terrains are gathered once in the next Build, however often this is
// called.
void RenderWorld::RefreshTerrains() {
    state_->terrainsStale = true;
}

void RenderWorld::SceneSwitching(Scene&) {
    // The new scene's objects do not exist yet; the next build looks for its terrains.
    state_->terrainsStale = true;
}

// Each list holds an item once; the item's back pointer says whether it is listed.
void RenderWorld::Add(Camera& item) {
    if (item.world_ == nullptr) {
        item.world_ = this;
        cameras_.push_back(&item);
    }
}

// Erasing an item that is not listed does nothing, but the back pointer is cleared regardless, so
// call this on the world that lists the item.
void RenderWorld::Remove(Camera& item) {
    std::erase(cameras_, &item);
    item.world_ = nullptr;
}

void RenderWorld::Add(DirectionalLight& item) {
    if (item.world_ == nullptr) {
        item.world_ = this;
        lights_.push_back(&item);
    }
}

void RenderWorld::Remove(DirectionalLight& item) {
    std::erase(lights_, &item);
    item.world_ = nullptr;
}

void RenderWorld::Add(Environment& item) {
    if (item.world_ == nullptr) {
        item.world_ = this;
        environments_.push_back(&item);
    }
}

void RenderWorld::Remove(Environment& item) {
    std::erase(environments_, &item);
    item.world_ = nullptr;
}

void RenderWorld::Build(Scene& scene, float aspect, DrawList& out) {
    out.Clear();
    RenderWorldState& state = *state_;
    // BoundsOf trusts this address without checking the owner, and a mesh freed since the last
    // build may have left it to another.
    state.lastBoundsMesh = nullptr;
    state.batches.Begin();
    state.blobs.clear();
    out.quality = CurrentQuality(scene);
    FillEnvironment(FirstLive(environments_), out.environment);
    if (state.terrainsStale) {
        render::GatherTerrains(scene, state);
    }

    // Particles live on whether or not a camera looks at them.
    std::vector<DrawParticle>& particles = out.particles;
    static const std::vector<ParticleSystem*> kNoSystems;
    const ParticleService* particleService = ParticleService::Of(scene);
    // Runs before the camera is looked up, so the simulation advances by the frame's time even in
    // a build that draws nothing.
    state.particles.Step(particleService != nullptr ? particleService->systems() : kNoSystems, scene.time().deltaTime(),
                         out.quality.particleDensity, particles);

    const Camera* camera = Camera::Main(scene);
    // Without a camera the stepped particles are dropped from the list, though not from the
    // simulation, and the horizon colour becomes the clear colour.
    if (camera == nullptr) {
        particles.clear();
        out.view.clearColor = out.environment.skyHorizon;
        return;
    }
    if (!std::isfinite(aspect) || aspect <= 0.0f) {
        aspect = kDefaultAspect;
    }
    out.hasCamera = true;
    // The view comes first: the light is fitted to it, and the context below takes its frusta from
    // both.
    FillView(*camera, aspect, out.view);
    FillLight(FirstLive(lights_), out.quality, out);

    // The values go by position, so their order must follow BuildContext. Without shadows the
    // light's matrix is only the default, which Cull does not look at then.
    render::BuildContext context{scene,
                                 state,
                                 out,
                                 render::Frustum(render::ToGlm(out.view.viewProjection)),
                                 out.view.position,
                                 out.quality.drawDistance,
                                 !out.quality.shadows(),
                                 out.light.shadows,
                                 render::Frustum(render::ToGlm(out.light.shadowViewProjection)),
                                 out.light.direction,
                                 out.light.shadowDistance};
    render::AddTerrains(context);
    render::AddMeshRenderers(context);
    render::AddSkinnedRenderers(context);

    state.batches.Finish(out);
    // Batches seen by the camera come before those drawn only for shadows; within each group the
    // nearest goes first, so near surfaces can hide farther ones through the depth test.
    std::sort(out.batches.begin(), out.batches.end(), [](const DrawBatch& a, const DrawBatch& b) {
        return a.shadowOnly != b.shadowOnly ? b.shadowOnly : a.nearestDistance < b.nearestDistance;
    });

    // Particles: beyond the draw distance they are dropped; the rest back to front.
    const Vector3 eye = out.view.position;
    const float farthest = out.quality.drawDistance;
    std::erase_if(particles, [&](const DrawParticle& p) { return Distance(p.position, eye) > farthest; });
    // Squared distances give the same order as distances and spare the square roots.
    std::sort(particles.begin(), particles.end(), [&](const DrawParticle& a, const DrawParticle& b) {
        return (a.position - eye).LengthSquared() > (b.position - eye).LengthSquared();
    });

    // One blob per animated character, however many skinned meshes it has.
    std::sort(state.blobs.begin(), state.blobs.end(),
              [](const RenderWorldState::Blob& a, const RenderWorldState::Blob& b) { return a.animator < b.animator; });
    // Sorting has put equal animators side by side, so comparing with the previous entry finds
    // repeats. Two meshes of one animator with radii 0.5 and 0.8 give one blob of radius 0.8, at
    // the position of whichever was sorted first.
    for (std::size_t i = 0; i < state.blobs.size(); ++i) {
        if (i > 0 && state.blobs[i].animator == state.blobs[i - 1].animator) {
            out.blobShadows.back().radius = std::max(out.blobShadows.back().radius, state.blobs[i].radius);
            continue;
        }
        out.blobShadows.push_back({state.blobs[i].position, state.blobs[i].radius});
    }

    // A batch that is visible and casts counts once in each total; a shadow-only one adds nothing
    // to drawCalls.
    for (const DrawBatch& batch : out.batches) {
        out.stats.drawCalls += batch.shadowOnly ? 0 : 1;
        out.stats.shadowDrawCalls += batch.castsShadows ? 1 : 0;
    }
    for (const SkinnedDraw& draw : out.skinned) {
        out.stats.drawCalls += draw.shadowOnly ? 0 : 1;
        out.stats.shadowDrawCalls += draw.castsShadows ? 1 : 0;
    }
    // All particles together count as one call, and so do all blobs.
    out.stats.drawCalls += (out.particles.empty() ? 0 : 1) + (out.blobShadows.empty() ? 0 : 1);
}

// Calling this again keeps the world and its lists and replaces only the quality levels, with the
// same fallback for an empty list as the constructor.
RenderWorld& InstallRenderWorld(Scene& scene, std::vector<QualityLevelSettings> levels) {
    if (RenderWorld* existing = RenderWorld::Of(scene)) {
        existing->state_->levels =
            levels.empty() ? std::vector<QualityLevelSettings>{QualityLevelSettings{}} : std::move(levels);
        return *existing;
    }
    // The scene owns the world from here on. Components that existed before it are found and added
    // below; Add passes over those already listed.
    RenderWorld& world = scene.AddService(std::make_unique<RenderWorld>(scene, std::move(levels)));
    std::vector<Camera*> cameras;
    scene.FindComponents<Camera>(cameras, true);
    for (Camera* camera : cameras) {
        world.Add(*camera);
    }
    std::vector<DirectionalLight*> lights;
    scene.FindComponents<DirectionalLight>(lights, true);
    for (DirectionalLight* light : lights) {
        world.Add(*light);
    }
    std::vector<Environment*> environments;
    scene.FindComponents<Environment>(environments, true);
    for (Environment* environment : environments) {
        world.Add(*environment);
    }
    // Reached only when the world is new, and skipped when the scene has no animation service at
    // that moment.
    if (AnimationService* animation = scene.GetService<AnimationService>()) {
        animation->SetPoseJoints(true);
    }
    return world;
}

} // namespace dino
