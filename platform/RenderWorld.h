#pragma once
// The render world: turns the scene as it stands after a frame into a DrawList, without a GPU.
// Renderers, cameras and lights register with it as they enter and leave the scene, so building
// a list never walks the scene's objects. It is installed only when something draws (a window or
// a screenshot run); headless runs have none and pay nothing for it. Frame-thread only.
//
// Per Build: the main camera's view, culling of every renderer against the view and the draw
// distance of the quality level in force, opaque batches per (mesh, sub-mesh, smoothness) with
// one instance per renderer, skinned draws with their skin matrices and blend weights, the
// terrain's ground mesh and trees, particles simulated here (and only here), blob shadows when
// the quality level has no shadow map, the sun with its fitted shadow matrix, and the sky and fog.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/DrawList.h"
#include "platform/SceneService.h"

namespace dino {

class Camera;
class DirectionalLight;
class Environment;
class Scene;
struct RenderWorldState;

class RenderWorld : public SceneService {
public:
    /// Meshes with more joints than this are drawn unskinned (one log line per mesh).
    static constexpr int kMaxJoints = 64;

    /// The scene's render world, or null when none is installed.
    static RenderWorld* Of(const Scene& scene);

    /// One level per quality level of the application (index = level); an empty list is one level
    /// of default settings.
    RenderWorld(Scene& scene, std::vector<QualityLevelSettings> levels);
    ~RenderWorld() override;
    RenderWorld(const RenderWorld&) = delete;
    RenderWorld& operator=(const RenderWorld&) = delete;

    /// Fills `out` (cleared first, its memory kept) with what the scene's main camera sees, for a
    /// view `aspect` wide per unit of height. Call once per frame, after the frame: particles
    /// advance by the frame's game time. A non-finite or non-positive aspect is taken as 16:9.
    void Build(Scene& scene, float aspect, DrawList& out);

    const std::vector<QualityLevelSettings>& qualityLevels() const;
    /// The settings of the application's quality level in force (the first level without an
    /// application service; the level index is clamped to the list).
    const QualityLevelSettings& CurrentQuality(const Scene& scene) const;

    /// Cameras, lights and environments in the order they entered the scene.
    const std::vector<Camera*>& cameras() const { return cameras_; }
    const std::vector<DirectionalLight*>& lights() const { return lights_; }
    const std::vector<Environment*>& environments() const { return environments_; }

    /// Looks for the scene's terrains again before the next Build. Scene loads do this by
    /// themselves; call it after adding a terrain to a running scene by code.
    void RefreshTerrains();

    void SceneSwitching(Scene& scene) override;

private:
    friend class Camera;
    friend class DirectionalLight;
    friend class Environment;
    friend RenderWorld& InstallRenderWorld(Scene& scene, std::vector<QualityLevelSettings> levels);

    void Add(Camera& camera);
    void Remove(Camera& camera);
    void Add(DirectionalLight& light);
    void Remove(DirectionalLight& light);
    void Add(Environment& environment);
    void Remove(Environment& environment);

    std::vector<Camera*> cameras_;
    std::vector<DirectionalLight*> lights_;
    std::vector<Environment*> environments_;
    std::unique_ptr<RenderWorldState> state_;
};

/// Installs the render world into `scene` (or returns the one already there, its levels replaced
/// by `levels`), with the renderer registry of the models library, registers the renderers,
/// cameras and lights the scene already holds, and asks the animation service (when there is one)
/// to pose the skeletons' joints, which only drawing needs.
RenderWorld& InstallRenderWorld(Scene& scene, std::vector<QualityLevelSettings> levels);

} // namespace dino
