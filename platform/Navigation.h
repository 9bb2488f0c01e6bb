#pragma once
// Walking over a baked navigation mesh. The navigation-surface builder bakes the mesh from its
// terrain and the scene's static colliders, or loads a baked file; navigation agents walk on it,
// steered by one crowd per scene that advances in the frame loop's navigation step and writes each
// agent's position (and heading) into its transform. Navigation obstacles are data for level tools;
// nothing carves the mesh at run time. Frame-thread only (a bake uses worker threads inside the call).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/ComponentType.h"
#include "platform/Math.h"
#include "platform/SceneService.h"

namespace dino {

class NavigationService;
class Scene;
struct NavMeshData;
struct NavigationWorld;

/// Bakes, saves and loads the navigation mesh of a scene. Lives on the terrain's object: a bake
/// walks the Terrain on the same object and every enabled, solid (non-trigger) box, sphere and
/// capsule collider on an active static object of the scene. Obstacles block the ground under them
/// and are not walked on. Whenever the builder gets a mesh (bake, load, or a scene load that read
/// its file) the scene's NavigationService starts using it.
class NavigationSurfaceBuilder : public Component {
public:
    static void Describe(ComponentTypeBuilder<NavigationSurfaceBuilder>& type);

    NavigationSurfaceBuilder();
    /// Copies the settings and shares the mesh (meshes are never changed once made).
    NavigationSurfaceBuilder(const NavigationSurfaceBuilder& other);
    ~NavigationSurfaceBuilder() override;

    // Scene data. Distances in metres, the slope in degrees from horizontal.
    float agentRadius = 0.5f;   ///< ground is kept this far from walls, ledges and obstacles
    float agentHeight = 2.0f;   ///< head room an agent needs
    float agentMaxClimb = 0.4f; ///< highest step walked up
    float agentMaxSlope = 45.0f;
    float cellSize = 0.25f;  ///< horizontal voxel size of the bake; finer is slower
    float cellHeight = 0.2f; ///< vertical voxel size of the bake
    std::string navMeshFile; ///< the baked mesh, a path under assets/; read when the scene loads

    /// Whether a mesh has been baked or loaded.
    bool hasNavMesh() const { return navMesh_ != nullptr; }
    /// The mesh, or null; shared and never changed.
    const std::shared_ptr<const NavMeshData>& navMesh() const { return navMesh_; }
    /// The fault of the last Bake, Save or Load that failed ("" after a success).
    const std::string& lastError() const { return lastError_; }

    /// Bakes from the current scene (the builder must be in a scene). On failure logs one line,
    /// keeps the previous mesh and returns false. Bakes of the same input give the same bytes.
    bool Bake();
    /// Writes the mesh to a file at `path` (a file-system path). False, with a log line, when
    /// there is no mesh or the write fails; a failed write leaves any older file as it was.
    bool Save(const std::string& path);
    /// Reads a mesh file at `path`. A missing, truncated, damaged or foreign file is refused with
    /// one log line naming the file; the previous mesh stays.
    bool Load(const std::string& path);

    /// Level tools that rebake anyway call this with false before loading a scene, so that a
    /// scene whose baked file is missing or stale still loads. Process-wide; default true.
    static void SetReadFilesOnSceneLoad(bool read);
    static bool readFilesOnSceneLoad();

protected:
    void OnAttached() override;
    void OnDetached() override;

private:
    friend struct NavigationBuilderAccess;
    void Adopt(std::shared_ptr<const NavMeshData> navMesh);
    bool Fail(std::string error);

    std::shared_ptr<const NavMeshData> navMesh_;
    std::string lastError_;
};

/// Walks its object over the scene's navigation mesh. Scene data sets the settings; game code may
/// change them at any time (they apply from the next navigation step). While on the mesh, the
/// agent owns its object's world position: every navigation step writes it. Moving the object by
/// code (or moving its parent) moves the agent there: short moves slide along the mesh, long ones
/// jump to the nearest mesh point; the destination is kept either way.
class NavigationAgent : public Component {
public:
    static void Describe(ComponentTypeBuilder<NavigationAgent>& type);

    NavigationAgent() = default;
    /// Copies the settings only; the copy is not on any mesh until attached.
    NavigationAgent(const NavigationAgent& other);
    ~NavigationAgent() override;

    // Scene data and settings.
    float speed = 3.5f;            ///< top speed, metres per second
    float angularSpeed = 120.0f;   ///< turn rate toward the velocity, degrees per second
    float acceleration = 8.0f;     ///< metres per second², for speeding up and braking
    float stoppingDistance = 0.0f; ///< the agent stops this far (metres along the path) from its destination
    float radius = 0.5f;           ///< metres; other agents keep this far away
    float height = 2.0f;           ///< metres
    bool autoBraking = true;       ///< slow down in time to stop at the destination
    bool updateRotation = true;    ///< turn the object to face its velocity (yaw only)
    /// Halts the agent where it stands (at once, not braking) and keeps its destination; clearing
    /// it walks on toward that destination. Read every navigation step.
    bool isStopped = false;

    /// Whether the agent stands on the navigation mesh (false without a mesh, while disabled, or
    /// when no mesh was near its object).
    bool isOnNavMesh() const;
    /// Whether it has a destination it walks to or has reached (cleared by ResetPath and Warp).
    bool hasPath() const;
    /// The destination as placed on the mesh; the agent's position when it has none.
    Vector3 destination() const;
    /// Current velocity, metres per second (zero while stopped or off the mesh).
    Vector3 velocity() const;
    /// Distance along the path to the destination, metres; 0 without a path, infinity while the
    /// way is only partly known (the destination is not reachable or not yet searched).
    float remainingDistance() const;

    /// Walks to the mesh point nearest `target` (within 5 m across and 50 m up or down). Returns
    /// false, and keeps the old destination, when the agent is off the mesh or no mesh is near.
    bool SetDestination(const Vector3& target);
    /// Forgets the destination; the agent halts.
    void ResetPath();
    /// Puts the agent and its object on the mesh point nearest `position`, without a destination.
    /// False, and nothing moves, when no mesh is near.
    bool Warp(const Vector3& position);
    /// Moves by a world offset at once, sliding along the mesh's edges; the destination is kept.
    void Move(const Vector3& offset);

protected:
    void OnAttached() override;
    void OnDetached() override;
    void OnActivationChanged(bool activeAndEnabled) override;

private:
    friend struct NavigationWorld;
    friend class NavigationService;
    friend NavigationService& InstallNavigation(Scene& scene);
    NavigationService* service_ = nullptr;
    std::int32_t slot_ = -1;
};

enum class NavigationObstacleShape : std::int32_t { Capsule = 0, Box = 1 };

/// The obstacle a scene object (typically a tree prototype's template) stands for. Data only:
/// level tools read it to place bake obstacles; it does not carve the mesh by itself.
class NavigationObstacle : public Component {
public:
    static void Describe(ComponentTypeBuilder<NavigationObstacle>& type);

    NavigationObstacleShape shape = NavigationObstacleShape::Capsule;
    float radius = 0.5f;           ///< capsule, metres
    float height = 2.0f;           ///< capsule, metres end to end
    Vector3 size = Vector3::One(); ///< box, full edge lengths in metres
    Vector3 center;                ///< offset from the object's origin, local space
};

/// One crowd and one path-finding query per scene, on the mesh of the builder that last got one.
class NavigationService : public SceneService {
public:
    /// The scene's service, or null when none is installed.
    static NavigationService* Of(const Scene& scene);

    explicit NavigationService(Scene& scene);
    ~NavigationService() override;
    NavigationService(const NavigationService&) = delete;
    NavigationService& operator=(const NavigationService&) = delete;

    bool hasNavMesh() const;
    /// Agents registered (on the mesh or not).
    int agentCount() const;
    /// The mesh point nearest `position` within 5 m across and 50 m up or down; false when none.
    bool SamplePosition(const Vector3& position, Vector3& onMesh) const;

    /// Advances every agent by `deltaTime` and writes positions and headings into transforms.
    void NavigationStep(Scene& scene, float deltaTime) override;

private:
    friend class NavigationAgent;
    friend class NavigationSurfaceBuilder;
    friend NavigationService& InstallNavigation(Scene& scene);
    std::unique_ptr<NavigationWorld> world_;
};

/// Installs the navigation service into `scene` (or returns the one already there) and picks up the
/// builders and agents the scene already holds.
NavigationService& InstallNavigation(Scene& scene);

/// Adds "NavigationSurfaceBuilder", "NavigationAgent" and "NavigationObstacle" to the registry.
void RegisterNavigationComponents(ComponentRegistry& registry);

} // namespace dino
