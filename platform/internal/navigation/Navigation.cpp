// The components are thin fronts over the scene's NavigationWorld: an agent holds its slot number
// and forwards every call; the builder holds its mesh and hands it over whenever it gets one.
#include "platform/Navigation.h"

#include <atomic>
#include <filesystem>

#include "platform/AssetPaths.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/Terrain.h"
#include "platform/internal/navigation/NavMeshBaker.h"
#include "platform/internal/navigation/NavMeshFile.h"
#include "platform/internal/navigation/NavMeshGeometry.h"
#include "platform/internal/navigation/NavigationWorld.h"

namespace dino {
namespace {

// Largest obstacle dimension (metres): a tree or rock is a few metres; beyond this the capsule
// the level tool makes from it swallows the map.
constexpr double kMaxObstacleSize = 1000.0;

// One switch for all builders, atomic so that one thread can set it while another loads a scene.
// Only the after-load hook consults it; a direct call to Load reads its file regardless.
std::atomic<bool> readBakedFiles{true};

const EnumTable kObstacleShapes = {
    {"Capsule", static_cast<std::int32_t>(NavigationObstacleShape::Capsule)},
    {"Box", static_cast<std::int32_t>(NavigationObstacleShape::Box)},
};

// Null both when the object is in no scene and when its scene has no navigation service; callers
// treat the two alike and simply do nothing.
NavigationService* ServiceOf(const Component& component) {
    const Scene* scene = component.object().scene();
    return scene != nullptr ? NavigationService::Of(*scene) : nullptr;
}

} // namespace

/// Lets the loader hook reach the builder's private state.
struct NavigationBuilderAccess {
    // Returns the fault, or an empty string. A builder without a file name, or with file reading
    // switched off, is no fault: it just keeps the mesh it has, if any. The cast relies on this
    // hook being registered only in NavigationSurfaceBuilder's own Describe.
    static std::string LoadFile(Component& component, const AssetContext& context) {
        auto& builder = static_cast<NavigationSurfaceBuilder&>(component);
        if (builder.navMeshFile.empty() || !readBakedFiles.load()) {
            return {};
        }
        std::string pathError;
        const std::string path = ResolveAssetPath(context.assetsDir, builder.navMeshFile, pathError).string();
        // This fault gets the field name as its prefix, whereas the messages from ReadNavMeshFile
        // already start with the file.
        if (!pathError.empty()) {
            return "navMeshFile: " + pathError;
        }
        NavMeshFileResult read = ReadNavMeshFile(path);
        if (!read.ok()) {
            return read.error;
        }
        // Works whether or not the builder can reach a service yet: Adopt stores the mesh, and
        // OnAttached or InstallNavigation hands it over later.
        builder.Adopt(std::make_shared<const NavMeshData>(std::move(read.navMesh)));
        return {};
    }
};

// --- NavigationSurfaceBuilder --------------------------------------------------------------------

void NavigationSurfaceBuilder::Describe(ComponentTypeBuilder<NavigationSurfaceBuilder>& type) {
    type.Name("NavigationSurfaceBuilder")
        // The bake's voxel grid is sized from these: a cell of nothing, or an agent of a kilometre,
        // would make it endless or empty.
        .Field("agentRadius", &NavigationSurfaceBuilder::agentRadius)
        .Range(0.0, 100.0)
        .Field("agentHeight", &NavigationSurfaceBuilder::agentHeight)
        .Range(0.01, 100.0)
        .Field("agentMaxClimb", &NavigationSurfaceBuilder::agentMaxClimb)
        .Range(0.0, 100.0)
        .Field("agentMaxSlope", &NavigationSurfaceBuilder::agentMaxSlope)
        .Range(0.0, 90.0)
        .Field("cellSize", &NavigationSurfaceBuilder::cellSize)
        .Range(0.01, 10.0)
        .Field("cellHeight", &NavigationSurfaceBuilder::cellHeight)
        .Range(0.01, 10.0)
        .Field("navMeshFile", &NavigationSurfaceBuilder::navMeshFile)
        .AfterLoad(&NavigationBuilderAccess::LoadFile);
}

NavigationSurfaceBuilder::NavigationSurfaceBuilder() = default;

// The copy shares the original's mesh instead of duplicating it, which is fine because the data is
// const. The last error is not carried over, and the copy reaches a world only through its own
// attachment or a later Adopt.
NavigationSurfaceBuilder::NavigationSurfaceBuilder(const NavigationSurfaceBuilder& other)
    : Component(other), agentRadius(other.agentRadius), agentHeight(other.agentHeight),
      agentMaxClimb(other.agentMaxClimb), agentMaxSlope(other.agentMaxSlope), cellSize(other.cellSize),
      cellHeight(other.cellHeight), navMeshFile(other.navMeshFile), navMesh_(other.navMesh_) {}

NavigationSurfaceBuilder::~NavigationSurfaceBuilder() = default;

// Gathers ground and obstacles, bakes, and adopts the result. Each failure returns before Adopt,
// so a mesh from an earlier bake or load stays in use and only the last error changes.
bool NavigationSurfaceBuilder::Bake() {
    if (object().scene() == nullptr) {
        return Fail("navigation bake on \"" + object().name() + "\" refused: the builder is not in a scene");
    }
    // The ground comes only from a terrain on the builder's own object; obstacles, by contrast,
    // are collected from the whole scene.
    const Terrain* terrain = object().GetComponent<Terrain>();
    if (terrain == nullptr) {
        return Fail("navigation bake on \"" + object().name() + "\" refused: there is no terrain on the object");
    }
    NavMeshBakeInput input;
    if (std::string fault = AddTerrainGround(*terrain, input); !fault.empty()) {
        return Fail("navigation bake on \"" + object().name() + "\" refused: " + fault);
    }
    AddStaticObstacles(*object().scene(), input);
    // Only the six values exposed on the component are copied; the remaining settings, such as the
    // tile size, keep their defaults.
    NavMeshBakeSettings settings;
    settings.agentRadius = agentRadius;
    settings.agentHeight = agentHeight;
    settings.agentMaxClimb = agentMaxClimb;
    settings.agentMaxSlope = agentMaxSlope;
    settings.cellSize = cellSize;
    settings.cellHeight = cellHeight;
    NavMeshBakeResult result = NavMeshBaker(settings).Bake(input);
    if (!result.Ok()) {
        return Fail("navigation " + result.error + " (on \"" + object().name() + "\")");
    }
    Adopt(std::make_shared<const NavMeshData>(std::move(result.navMesh)));
    return true;
}

// Writes the mesh currently held and does not bake first, so changed settings or a changed scene
// reach the file only after another Bake. A failed write leaves the held mesh untouched.
bool NavigationSurfaceBuilder::Save(const std::string& path) {
    if (!navMesh_) {
        return Fail(path + ": nothing to save, no navigation mesh has been baked or loaded");
    }
    if (std::string fault = WriteNavMeshFile(path, *navMesh_); !fault.empty()) {
        return Fail(fault);
    }
    lastError_.clear();
    return true;
}

// Takes the path as given, without resolving it against the assets directory as the after-load
// hook does. If reading fails, the current mesh stays in place.
bool NavigationSurfaceBuilder::Load(const std::string& path) {
    NavMeshFileResult read = ReadNavMeshFile(path);
    if (!read.ok()) {
        return Fail(read.error);
    }
    Adopt(std::make_shared<const NavMeshData>(std::move(read.navMesh)));
    return true;
}

// Affects later scene loads only; meshes already adopted are kept.
void NavigationSurfaceBuilder::SetReadFilesOnSceneLoad(bool read) {
    readBakedFiles.store(read);
}

bool NavigationSurfaceBuilder::readFilesOnSceneLoad() {
    return readBakedFiles.load();
}

// Covers a mesh that arrived before the builder could reach a service, for instance through the
// after-load hook or by copying. A builder without a mesh hands nothing over.
void NavigationSurfaceBuilder::OnAttached() {
    if (NavigationService* service = ServiceOf(*this); service != nullptr && navMesh_) {
        service->world_->UseNavMesh(*this);
    }
}

// The builder keeps navMesh_ here, so attaching it again offers the same mesh without a new bake
// or read.
void NavigationSurfaceBuilder::OnDetached() {
    if (NavigationService* service = ServiceOf(*this)) {
        service->world_->ReleaseNavMesh(*this);
    }
}

// The single way in for a new mesh, shared by Bake, Load and the after-load hook. navMesh_ must be
// set before UseNavMesh, because the world is given the builder rather than the mesh.
void NavigationSurfaceBuilder::Adopt(std::shared_ptr<const NavMeshData> navMesh) {
    navMesh_ = std::move(navMesh);
    lastError_.clear();
    if (NavigationService* service = ServiceOf(*this)) {
        service->world_->UseNavMesh(*this);
    }
}

// Logs before the string is moved into lastError_, since it must not be read afterwards. The
// constant false lets callers report and leave in one return statement.
bool NavigationSurfaceBuilder::Fail(std::string error) {
    Log::Error(error);
    lastError_ = std::move(error);
    return false;
}

// --- NavigationAgent -----------------------------------------------------------------------------

void NavigationAgent::Describe(ComponentTypeBuilder<NavigationAgent>& type) {
    // isStopped is not among the described fields although the copy constructor carries it over:
    // it is run-time state, not a described setting.
    type.Name("NavigationAgent")
        .Field("speed", &NavigationAgent::speed)
        .Range(0.0, 1000.0)
        .Field("angularSpeed", &NavigationAgent::angularSpeed)
        .Range(0.0, 1e5)
        .Field("acceleration", &NavigationAgent::acceleration)
        .Range(0.0, 1e4)
        .Field("stoppingDistance", &NavigationAgent::stoppingDistance)
        .Range(0.0, 1000.0)
        .Field("radius", &NavigationAgent::radius)
        .Range(0.0, 100.0)
        .Field("height", &NavigationAgent::height)
        .Range(0.0, 100.0)
        .Field("autoBraking", &NavigationAgent::autoBraking)
        .Field("updateRotation", &NavigationAgent::updateRotation);
}

// service_ and slot_ are deliberately not copied: the slot belongs to the original agent, and
// sharing it would let two agents steer one slot. The copy gets its own when it is registered.
NavigationAgent::NavigationAgent(const NavigationAgent& other)
    : Component(other), speed(other.speed), angularSpeed(other.angularSpeed), acceleration(other.acceleration),
      stoppingDistance(other.stoppingDistance), radius(other.radius), height(other.height),
      autoBraking(other.autoBraking), updateRotation(other.updateRotation), isStopped(other.isStopped) {}

NavigationAgent::~NavigationAgent() = default;

// Being registered is not enough: the slot must also hold a crowd index, and a negative one means
// the agent has none.
bool NavigationAgent::isOnNavMesh() const {
    return service_ != nullptr && service_->world_->SlotOf(*this).crowdIndex >= 0;
}

// Reports that a destination is set on the slot; it says nothing about how much of the route has
// been worked out.
bool NavigationAgent::hasPath() const {
    return service_ != nullptr && service_->world_->SlotOf(*this).hasDestination;
}

// Without a destination the agent's own position is returned, so a caller measuring the distance
// to it gets zero rather than a stale target.
Vector3 NavigationAgent::destination() const {
    if (service_ == nullptr || !service_->world_->SlotOf(*this).hasDestination) {
        return transform().position();
    }
    return service_->world_->SlotOf(*this).destination;
}

Vector3 NavigationAgent::velocity() const {
    return service_ != nullptr ? service_->world_->Velocity(service_->world_->SlotOf(*this)) : Vector3{};
}

float NavigationAgent::remainingDistance() const {
    return service_ != nullptr ? service_->world_->RemainingDistance(service_->world_->SlotOf(*this)) : 0.0f;
}

// Without a service this returns false and the target is not remembered, so the caller must ask
// again once the agent is registered.
bool NavigationAgent::SetDestination(const Vector3& target) {
    return service_ != nullptr && service_->world_->SetDestination(service_->world_->SlotOf(*this), target);
}

void NavigationAgent::ResetPath() {
    if (service_ != nullptr) {
        service_->world_->ResetPath(service_->world_->SlotOf(*this));
    }
}

// Without a service nothing happens at all: the transform is not moved either, and the result is
// false.
bool NavigationAgent::Warp(const Vector3& position) {
    return service_ != nullptr && service_->world_->Warp(service_->world_->SlotOf(*this), position);
}

void NavigationAgent::Move(const Vector3& offset) {
    if (service_ != nullptr) {
        service_->world_->Move(service_->world_->SlotOf(*this), offset);
    }
}

// If the scene has no service yet, service_ stays null and InstallNavigation registers the agent
// later. Both places set service_ before calling Register.
void NavigationAgent::OnAttached() {
    if (NavigationService* service = ServiceOf(*this)) {
        service_ = service;
        service->world_->Register(*this);
    }
}

// Uses the stored service_ rather than looking it up again, so the agent leaves the same world it
// was registered with. The pointer is cleared last because Unregister is reached through it.
void NavigationAgent::OnDetached() {
    if (service_ != nullptr) {
        service_->world_->Unregister(*this);
        service_ = nullptr;
    }
}

// Activation can change while no service is attached; there is no slot to update then.
void NavigationAgent::OnActivationChanged(bool activeAndEnabled) {
    if (service_ == nullptr) {
        return;
    }
    AgentSlot& slot = service_->world_->SlotOf(*this);
    if (activeAndEnabled) {
        service_->world_->Activate(slot);
    } else {
        service_->world_->Deactivate(slot);
    }
}

// --- NavigationObstacle --------------------------------------------------------------------------

void NavigationObstacle::Describe(ComponentTypeBuilder<NavigationObstacle>& type) {
    // The sizes start at zero, but the centre is an offset and may be negative, hence its
    // symmetric range.
    type.Name("NavigationObstacle")
        .Field("shape", &NavigationObstacle::shape, kObstacleShapes)
        // Obstacles become collision capsules and cut the navigation mesh (see the level tool).
        .Field("radius", &NavigationObstacle::radius)
        .Range(0.0, kMaxObstacleSize)
        .Field("height", &NavigationObstacle::height)
        .Range(0.0, kMaxObstacleSize)
        .Field("size", &NavigationObstacle::size)
        .Range(0.0, kMaxObstacleSize)
        .Field("center", &NavigationObstacle::center)
        .Range(-kMaxObstacleSize, kMaxObstacleSize);
}

// --- NavigationService ---------------------------------------------------------------------------

NavigationService* NavigationService::Of(const Scene& scene) {
    return scene.GetService<NavigationService>();
}

NavigationService::NavigationService(Scene& scene) : world_(std::make_unique<NavigationWorld>(scene)) {}

// The body runs before world_ is destroyed, so the slots can still be read. Once service_ is null,
// an agent gives its answers for having no service, and a later OnDetached does nothing.
NavigationService::~NavigationService() {
    // Agents still registered (a service replaced under a live scene) must not point at us.
    for (AgentSlot& slot : world_->slots) {
        // Slots can be empty, so each one is checked before its agent is touched.
        if (slot.agent != nullptr) {
            slot.agent->service_ = nullptr;
            slot.agent->slot_ = -1;
        }
    }
}

bool NavigationService::hasNavMesh() const {
    return world_->hasNavMesh();
}

int NavigationService::agentCount() const {
    return world_->agentCount;
}

// NearestPoint also reports the polygon it found; callers here need only the point, so the
// reference is dropped.
bool NavigationService::SamplePosition(const Vector3& position, Vector3& onMesh) const {
    dtPolyRef ref = 0;
    return world_->NearestPoint(position, ref, onMesh);
}

// The scene argument is not needed because the world was given its scene at construction.
void NavigationService::NavigationStep(Scene& /*scene*/, float deltaTime) {
    world_->Step(deltaTime);
}

// Calling it again on the same scene returns the existing service and registers nothing twice. On
// first use it catches up with components attached earlier, whose OnAttached found no service and
// did nothing.
NavigationService& InstallNavigation(Scene& scene) {
    if (NavigationService* existing = NavigationService::Of(scene)) {
        return *existing;
    }
    // The scene takes ownership of the service; the reference is used below to connect agents and
    // builders.
    NavigationService& service = scene.AddService(std::make_unique<NavigationService>(scene));
    std::vector<NavigationAgent*> agents;
    scene.FindComponents(agents, true);
    for (NavigationAgent* agent : agents) {
        agent->service_ = &service;
        service.world_->Register(*agent);
    }
    std::vector<NavigationSurfaceBuilder*> builders;
    scene.FindComponents(builders, true);
    for (NavigationSurfaceBuilder* builder : builders) {
        if (builder->hasNavMesh()) {
            service.world_->UseNavMesh(*builder); // the last one with a mesh wins, as with later bakes
        }
    }
    return service;
}

// Registering the types creates no service; a scene also needs InstallNavigation before its agents
// get slots.
void RegisterNavigationComponents(ComponentRegistry& registry) {
    registry.Add<NavigationSurfaceBuilder>();
    registry.Add<NavigationAgent>();
    registry.Add<NavigationObstacle>();
}

} // namespace dino
