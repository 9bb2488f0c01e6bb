// The crowd does the steering; this file adds what game code expects of an agent on top of it:
// stopping at a distance, braking in time, an immediate halt that keeps the destination, following
// moves made by code, and turning the transform toward the velocity at a bounded rate. Each step
// first reads what changed on the components and transforms, then advances the crowd once, then
// writes positions and headings back, so per-frame work never allocates or looks anything up by name.
#include "platform/internal/navigation/NavigationWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "DetourCommon.h"
#include "platform/Log.h"
#include "platform/Navigation.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/internal/navigation/NavMeshBakeTile.h"
#include "platform/internal/navigation/NavMeshData.h"

namespace dino {
namespace {

// How far from the mesh a position may be and still count as on it: the spawners place objects
// roughly, and destinations ahead of an agent at the map's edge fall a few metres off.
constexpr float kSearchExtents[3] = {5.0f, 50.0f, 5.0f};
// The crowd walks its whole capacity several times per update, so it starts small and doubles when
// full (re-placing every agent, a rare hitch) rather than reserving room for the worst case.
constexpr int kFirstCrowdCapacity = 64;
constexpr int kMaxCrowdCapacity = 4096;
constexpr float kMaxAgentRadius = 2.0f;
constexpr int kQueryNodes = 4096;
// Arrival when no stopping distance is set: the crowd slows asymptotically near the goal.
constexpr float kArrivalTolerance = 0.05f;
// Code moves up to this far slide along the mesh from where the agent was; longer ones jump.
constexpr float kSlideLimit = 2.0f;
constexpr float kMovedEpsilon = 1e-4f;
constexpr int kMaxStraightPath = 256;

void ToArray(const Vector3& v, float* out) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

Vector3 FromArray(const float* v) {
    return {v[0], v[1], v[2]};
}

float WrapDegrees(float degrees) {
    degrees = std::fmod(degrees + 180.0f, 360.0f);
    return (degrees < 0.0f ? degrees + 360.0f : degrees) - 180.0f;
}

dtCrowdAgentParams CrowdParams(const NavigationAgent& agent, float maxSpeed, void* user) {
    dtCrowdAgentParams p;
    std::memset(&p, 0, sizeof(p));
    p.radius = std::max(agent.radius, 0.0f);
    p.height = std::max(agent.height, 0.01f);
    p.maxAcceleration = std::max(agent.acceleration, 0.0f);
    p.maxSpeed = std::max(maxSpeed, 0.0f);
    // Neighbours and walls within eight radii (0.8 s ahead at 5 m/s for the usual dinosaur) are
    // enough to steer around; the wider range the library's samples use doubles the step's cost.
    p.collisionQueryRange = std::max(p.radius * 8.0f, 1.0f);
    p.pathOptimizationRange = std::max(p.radius * 30.0f, 5.0f);
    // Paths are already pulled straight through their corridor every update; the per-update visibility
    // shortcut costs a fifth of the step for little, while the periodic corridor re-search stays.
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_OBSTACLE_AVOIDANCE;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    p.userData = user;
    return p;
}

} // namespace

NavigationWorld::NavigationWorld(Scene& scene) : scene(scene) {
    filter.setIncludeFlags(navbake::kWalkableFlag);
    filter.setExcludeFlags(0);
}

NavigationWorld::~NavigationWorld() = default;

std::int32_t NavigationWorld::agentSlot(const NavigationAgent& agent) {
    return agent.slot_;
}

// --- Mesh ---------------------------------------------------------------------------------------

bool NavigationWorld::BuildMesh(const NavMeshData& data) {
    std::unique_ptr<dtNavMesh, NavMeshFree> mesh(dtAllocNavMesh());
    std::unique_ptr<dtNavMeshQuery, NavQueryFree> newQuery(dtAllocNavMeshQuery());
    dtNavMeshParams params{};
    ToArray(data.origin, params.orig);
    params.tileWidth = data.tileWorldSize;
    params.tileHeight = data.tileWorldSize;
    params.maxTiles = data.maxTiles;
    params.maxPolys = data.maxPolysPerTile;
    if (!mesh || !newQuery || dtStatusFailed(mesh->init(&params))) {
        Log::Error("navigation: the mesh's tile grid could not be set up");
        return false;
    }
    for (const NavMeshTile& tile : data.tiles) {
        // The library patches a tile in place while it links it, so each mesh gets its own copy.
        auto* copy = static_cast<unsigned char*>(dtAlloc(static_cast<int>(tile.data.size()), DT_ALLOC_PERM));
        std::memcpy(copy, tile.data.data(), tile.data.size());
        if (dtStatusFailed(mesh->addTile(copy, static_cast<int>(tile.data.size()), DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(copy);
            Log::Error(fmt::format("navigation: tile ({}, {}) could not be added to the mesh", tile.x, tile.z));
            return false;
        }
    }
    if (dtStatusFailed(newQuery->init(mesh.get(), kQueryNodes))) {
        Log::Error("navigation: the path-finding query could not be set up");
        return false;
    }
    query = std::move(newQuery);
    navMesh = std::move(mesh);
    return MakeCrowd(std::max(kFirstCrowdCapacity, agentCount));
}

bool NavigationWorld::MakeCrowd(int capacity) {
    std::unique_ptr<dtCrowd, CrowdFree> newCrowd(dtAllocCrowd());
    if (!newCrowd || !newCrowd->init(capacity, kMaxAgentRadius, navMesh.get())) {
        Log::Error("navigation: the crowd could not be set up");
        return false;
    }
    // The library's lowest sampling pattern: 11 velocity samples an agent.
    dtObstacleAvoidanceParams avoidance = *newCrowd->getObstacleAvoidanceParams(0);
    avoidance.adaptiveDivs = 5;
    avoidance.adaptiveRings = 2;
    avoidance.adaptiveDepth = 1;
    newCrowd->setObstacleAvoidanceParams(0, &avoidance);
    *newCrowd->getEditableFilter(0) = filter;
    crowd = std::move(newCrowd);
    crowdCapacity = capacity;
    return true;
}

bool NavigationWorld::GrowCrowd() {
    if (crowdCapacity >= kMaxCrowdCapacity) {
        return false;
    }
    for (AgentSlot& slot : slots) {
        slot.crowdIndex = -1;
    }
    if (!MakeCrowd(crowdCapacity * 2)) {
        crowd.reset(); // without a crowd nobody walks, but nothing dangles either
        return false;
    }
    for (AgentSlot& slot : slots) {
        if (slot.agent != nullptr && slot.agent->isActiveAndEnabled()) {
            Activate(slot);
        }
    }
    return true;
}

void NavigationWorld::UseNavMesh(const NavigationSurfaceBuilder& builder) {
    for (AgentSlot& slot : slots) {
        slot.crowdIndex = -1; // the old crowd goes with the old mesh
        slot.targetKnown = false;
    }
    crowd.reset();
    query.reset();
    navMesh.reset();
    source = nullptr;
    if (!builder.navMesh() || !BuildMesh(*builder.navMesh())) {
        return;
    }
    source = &builder;
    for (AgentSlot& slot : slots) {
        if (slot.agent == nullptr) {
            continue;
        }
        // Polygon numbers belong to the old mesh: find each destination again on the new one.
        if (slot.hasDestination && !NearestPoint(slot.destination, slot.destinationRef, slot.destination)) {
            slot.hasDestination = false;
            slot.walking = false;
        }
        slot.warnedOffMesh = false;
        if (slot.agent->isActiveAndEnabled()) {
            Activate(slot);
        }
    }
}

void NavigationWorld::ReleaseNavMesh(const NavigationSurfaceBuilder& builder) {
    if (source != &builder) {
        return;
    }
    for (AgentSlot& slot : slots) {
        slot.crowdIndex = -1;
    }
    crowd.reset();
    query.reset();
    navMesh.reset();
    source = nullptr;
}

bool NavigationWorld::NearestPoint(const Vector3& position, dtPolyRef& ref, Vector3& point) const {
    if (!query) {
        return false;
    }
    float centre[3];
    float nearest[3];
    ToArray(position, centre);
    ref = 0;
    if (dtStatusFailed(query->findNearestPoly(centre, kSearchExtents, &filter, &ref, nearest)) || ref == 0) {
        return false;
    }
    point = FromArray(nearest);
    return true;
}

// --- Agents -------------------------------------------------------------------------------------

void NavigationWorld::Register(NavigationAgent& agent) {
    std::int32_t index;
    if (!freeSlots.empty()) {
        index = freeSlots.back();
        freeSlots.pop_back();
    } else {
        index = static_cast<std::int32_t>(slots.size());
        slots.emplace_back();
    }
    slots[static_cast<std::size_t>(index)] = AgentSlot{};
    slots[static_cast<std::size_t>(index)].agent = &agent;
    agent.slot_ = index;
    ++agentCount;
}

void NavigationWorld::Unregister(NavigationAgent& agent) {
    AgentSlot& slot = SlotOf(agent);
    Deactivate(slot);
    slot = AgentSlot{};
    freeSlots.push_back(agent.slot_);
    agent.slot_ = -1;
    --agentCount;
}

void NavigationWorld::Activate(AgentSlot& slot) {
    if (slot.crowdIndex >= 0 || !crowd) {
        return;
    }
    if (Place(slot) && slot.walking) {
        RequestMove(slot);
    }
}

void NavigationWorld::Deactivate(AgentSlot& slot) {
    if (slot.crowdIndex >= 0 && crowd) {
        crowd->removeAgent(slot.crowdIndex);
    }
    slot.crowdIndex = -1;
}

bool NavigationWorld::Place(AgentSlot& slot) {
    Transform& transform = slot.agent->transform();
    dtPolyRef ref = 0;
    Vector3 point;
    if (!NearestPoint(transform.position(), ref, point)) {
        if (!slot.warnedOffMesh) {
            const Vector3 p = transform.position();
            Log::Info(fmt::format("navigation agent on \"{}\": no navigation mesh near ({}, {}, {})",
                                  slot.agent->object().name(), p.x, p.y, p.z));
            slot.warnedOffMesh = true;
        }
        return false;
    }
    float at[3];
    ToArray(point, at);
    const dtCrowdAgentParams params = CrowdParams(*slot.agent, slot.agent->speed, slot.agent);
    slot.crowdIndex = crowd->addAgent(at, &params);
    if (slot.crowdIndex < 0) {
        // Growing re-places every active agent, this one included.
        if (!GrowCrowd()) {
            Log::Error(fmt::format("navigation agent on \"{}\": the crowd is full ({} agents)",
                                   slot.agent->object().name(), crowdCapacity));
        }
        return slot.crowdIndex >= 0;
    }
    slot.applied = {params.maxSpeed, params.maxAcceleration, params.radius, params.height};
    WritePosition(slot, point);
    return true;
}

void NavigationWorld::RequestMove(AgentSlot& slot) {
    slot.walking = true;
    if (slot.crowdIndex < 0 || slot.halted) {
        return; // asked again when the agent is placed or resumes
    }
    float target[3];
    ToArray(slot.destination, target);
    crowd->requestMoveTarget(slot.crowdIndex, slot.destinationRef, target);
}

void NavigationWorld::Halt(AgentSlot& slot) {
    crowd->resetMoveTarget(slot.crowdIndex);
    dtCrowdAgent* agent = crowd->getEditableAgent(slot.crowdIndex);
    dtVset(agent->vel, 0.0f, 0.0f, 0.0f);
    dtVset(agent->dvel, 0.0f, 0.0f, 0.0f);
    dtVset(agent->nvel, 0.0f, 0.0f, 0.0f);
    agent->desiredSpeed = 0.0f;
}

// Puts a crowd agent somewhere else without removing it, so its index (and slot) stay the same.
void NavigationWorld::ResetAt(AgentSlot& slot, dtPolyRef ref, const Vector3& point) {
    dtCrowdAgent* agent = crowd->getEditableAgent(slot.crowdIndex);
    float at[3];
    ToArray(point, at);
    agent->corridor.reset(ref, at);
    agent->boundary.reset();
    agent->partial = false;
    agent->topologyOptTime = 0.0f;
    agent->targetReplanTime = 0.0f;
    agent->nneis = 0;
    agent->ncorners = 0;
    dtVcopy(agent->npos, at);
    Halt(slot);
    agent->state = DT_CROWDAGENT_STATE_WALKING;
}

// The mesh never changes under a slot without UseNavMesh forgetting every slot's target, so the
// same target lands on the same point.
bool NavigationWorld::NearestPointToTarget(AgentSlot& slot, const Vector3& target, dtPolyRef& ref,
                                           Vector3& point) const {
    if (slot.targetKnown && slot.target == target) {
        ref = slot.targetRef;
        point = slot.targetPoint;
        return true;
    }
    if (!NearestPoint(target, ref, point)) {
        return false;
    }
    slot.targetKnown = true;
    slot.target = target;
    slot.targetRef = ref;
    slot.targetPoint = point;
    return true;
}

bool NavigationWorld::SetDestination(AgentSlot& slot, const Vector3& target) {
    dtPolyRef ref = 0;
    Vector3 point;
    if (slot.crowdIndex < 0 || !NearestPointToTarget(slot, target, ref, point)) {
        return false;
    }
    if (WalkingTo(slot, ref, point) || StandsAt(slot, ref, point)) {
        return true;
    }
    slot.hasDestination = true;
    slot.destination = point;
    slot.destinationRef = ref;
    RequestMove(slot);
    return true;
}

// Asking again for the destination being walked to would throw the path away and search it anew,
// and make the crowd gather the walls around the agent again: the costliest steps of its update.
bool NavigationWorld::WalkingTo(const AgentSlot& slot, dtPolyRef ref, const Vector3& point) const {
    if (!slot.hasDestination || !slot.walking || slot.halted || slot.destinationRef != ref ||
        !(slot.destination == point)) {
        return false;
    }
    const unsigned char state = crowd->getAgent(slot.crowdIndex)->targetState;
    return state != DT_CROWDAGENT_TARGET_NONE && state != DT_CROWDAGENT_TARGET_FAILED &&
           state != DT_CROWDAGENT_TARGET_VELOCITY;
}

// An agent that arrived and still stands on its destination (an enemy biting, told every frame to
// stay where it is) would be sent there again only to halt at once.
bool NavigationWorld::StandsAt(const AgentSlot& slot, dtPolyRef ref, const Vector3& point) const {
    if (!slot.hasDestination || slot.walking || slot.halted || slot.destinationRef != ref ||
        !(slot.destination == point)) {
        return false;
    }
    return Distance(FromArray(crowd->getAgent(slot.crowdIndex)->npos), point) <= kArrivalTolerance;
}

void NavigationWorld::ResetPath(AgentSlot& slot) {
    slot.hasDestination = false;
    slot.walking = false;
    if (slot.crowdIndex >= 0) {
        Halt(slot);
    }
}

bool NavigationWorld::Warp(AgentSlot& slot, const Vector3& position) {
    dtPolyRef ref = 0;
    Vector3 point;
    if (!NearestPoint(position, ref, point)) {
        return false;
    }
    slot.hasDestination = false;
    slot.walking = false;
    if (slot.crowdIndex < 0) {
        slot.agent->transform().SetPosition(point);
        return !slot.agent->isActiveAndEnabled() || Place(slot);
    }
    ResetAt(slot, ref, point);
    WritePosition(slot, point);
    return true;
}

void NavigationWorld::Move(AgentSlot& slot, const Vector3& offset) {
    if (slot.crowdIndex < 0) {
        return;
    }
    dtCrowdAgent* agent = crowd->getEditableAgent(slot.crowdIndex);
    float target[3];
    ToArray(FromArray(agent->npos) + offset, target);
    agent->corridor.movePosition(target, query.get(), &filter);
    dtVcopy(agent->npos, agent->corridor.getPos());
    WritePosition(slot, FromArray(agent->npos));
}

Vector3 NavigationWorld::Velocity(const AgentSlot& slot) const {
    if (slot.crowdIndex < 0) {
        return {};
    }
    return FromArray(crowd->getAgent(slot.crowdIndex)->vel);
}

float NavigationWorld::RemainingDistance(const AgentSlot& slot) const {
    if (!slot.hasDestination || slot.crowdIndex < 0) {
        return 0.0f;
    }
    const dtCrowdAgent& agent = *crowd->getAgent(slot.crowdIndex);
    if (!slot.walking || slot.halted || agent.targetState != DT_CROWDAGENT_TARGET_VALID) {
        // Arrived, stopped or still searching: the way is not being walked; give it as the crow flies
        // when arrived, as unknown otherwise.
        return slot.walking ? std::numeric_limits<float>::infinity()
                            : Distance(FromArray(agent.npos), slot.destination);
    }
    if (agent.partial) {
        return std::numeric_limits<float>::infinity();
    }
    float corners[kMaxStraightPath * 3];
    int count = 0;
    float target[3];
    ToArray(slot.destination, target);
    query->findStraightPath(agent.npos, target, agent.corridor.getPath(), agent.corridor.getPathCount(), corners,
                            nullptr, nullptr, &count, kMaxStraightPath);
    float length = 0.0f;
    Vector3 from = FromArray(agent.npos);
    for (int i = 0; i < count; ++i) {
        const Vector3 corner = FromArray(&corners[i * 3]);
        length += Distance(from, corner);
        from = corner;
    }
    return length;
}

// --- Frame loop ---------------------------------------------------------------------------------

void NavigationWorld::Step(float deltaTime) {
    if (!crowd) {
        return;
    }
    for (AgentSlot& slot : slots) {
        if (slot.crowdIndex >= 0) {
            FollowCodeMove(slot);
            ApplySettings(slot);
        }
    }
    if (deltaTime <= 0.0f) {
        return; // frozen time: nothing walks, and headings stay
    }
    crowd->update(deltaTime, nullptr);
    for (AgentSlot& slot : slots) {
        if (slot.crowdIndex >= 0) {
            CheckArrival(slot);
            WriteBack(slot, deltaTime);
        }
    }
}

void NavigationWorld::FollowCodeMove(AgentSlot& slot) {
    Transform& transform = slot.agent->transform();
    if (transform.poseVersion() == slot.writtenVersion) {
        return;
    }
    const Vector3 now = transform.position();
    slot.writtenVersion = transform.poseVersion();
    const float moved = Distance(now, slot.written);
    if (moved <= kMovedEpsilon) {
        return; // only turned
    }
    if (moved <= kSlideLimit) {
        Move(slot, now - slot.written);
        return;
    }
    dtPolyRef ref = 0;
    Vector3 point;
    if (!NearestPoint(now, ref, point)) {
        WritePosition(slot, slot.written); // nowhere to go there: stay on the mesh where it was
        return;
    }
    ResetAt(slot, ref, point);
    WritePosition(slot, point);
    if (slot.walking) {
        RequestMove(slot);
    }
}

void NavigationWorld::ApplySettings(AgentSlot& slot) {
    NavigationAgent& agent = *slot.agent;
    if (agent.isStopped && !slot.halted) {
        Halt(slot);
        slot.halted = true;
    } else if (!agent.isStopped && slot.halted) {
        slot.halted = false;
        if (slot.walking) {
            RequestMove(slot);
        }
    }
    float maxSpeed = agent.speed;
    if (agent.autoBraking && slot.walking && !slot.halted) {
        // Top speed from which the agent can still stop at the stopping distance.
        const float left = DistanceToGoal(*crowd->getAgent(slot.crowdIndex)) - agent.stoppingDistance;
        maxSpeed = std::min(maxSpeed, std::sqrt(2.0f * std::max(agent.acceleration, 0.0f) * std::max(left, 0.0f)));
    }
    const AppliedAgentParams wanted{std::max(maxSpeed, 0.0f), std::max(agent.acceleration, 0.0f),
                                    std::max(agent.radius, 0.0f), std::max(agent.height, 0.01f)};
    if (wanted.maxSpeed != slot.applied.maxSpeed || wanted.acceleration != slot.applied.acceleration ||
        wanted.radius != slot.applied.radius || wanted.height != slot.applied.height) {
        const dtCrowdAgentParams params = CrowdParams(agent, maxSpeed, &agent);
        crowd->updateAgentParameters(slot.crowdIndex, &params);
        slot.applied = wanted;
    }
}

// Distance to the goal along the crowd's corner list, or infinity when the goal lies beyond it.
float NavigationWorld::DistanceToGoal(const dtCrowdAgent& agent) const {
    if (agent.targetState != DT_CROWDAGENT_TARGET_VALID || agent.partial) {
        return std::numeric_limits<float>::infinity();
    }
    if (agent.ncorners == 0) {
        return dtVdist(agent.npos, agent.targetPos);
    }
    if ((agent.cornerFlags[agent.ncorners - 1] & DT_STRAIGHTPATH_END) == 0) {
        return std::numeric_limits<float>::infinity();
    }
    float length = dtVdist(agent.npos, agent.cornerVerts);
    for (int i = 1; i < agent.ncorners; ++i) {
        length += dtVdist(&agent.cornerVerts[(i - 1) * 3], &agent.cornerVerts[i * 3]);
    }
    return length;
}

void NavigationWorld::CheckArrival(AgentSlot& slot) {
    if (!slot.walking || slot.halted) {
        return;
    }
    const float left = DistanceToGoal(*crowd->getAgent(slot.crowdIndex));
    if (left <= std::max(slot.agent->stoppingDistance, kArrivalTolerance)) {
        Halt(slot);
        slot.walking = false;
    }
}

void NavigationWorld::WriteBack(AgentSlot& slot, float deltaTime) {
    const dtCrowdAgent& crowdAgent = *crowd->getAgent(slot.crowdIndex);
    const Vector3 position = FromArray(crowdAgent.npos);
    const bool moved = Distance(position, slot.written) > 1e-6f;
    NavigationAgent& agent = *slot.agent;
    const Vector3 v = FromArray(crowdAgent.vel);
    if (!agent.updateRotation || v.x * v.x + v.z * v.z < 1e-4f) {
        if (moved) {
            WritePosition(slot, position);
        }
        return;
    }
    Transform& transform = agent.transform();
    const Vector3 forward = transform.forward();
    const float current = std::atan2(forward.x, forward.z) * kRadToDeg;
    const float wanted = std::atan2(v.x, v.z) * kRadToDeg;
    const float turn = std::max(agent.angularSpeed, 0.0f) * deltaTime;
    const float yaw = current + std::clamp(WrapDegrees(wanted - current), -turn, turn);
    const Quaternion heading = Quaternion::Euler({0.0f, yaw, 0.0f});
    // One write marks one move of the object and its children instead of two.
    if (moved) {
        transform.SetPositionAndRotation(position, heading);
        slot.written = transform.position();
    } else {
        transform.SetRotation(heading);
    }
    slot.writtenVersion = transform.poseVersion();
}

void NavigationWorld::WritePosition(AgentSlot& slot, const Vector3& position) {
    Transform& transform = slot.agent->transform();
    transform.SetPosition(position);
    slot.written = transform.position();
    slot.writtenVersion = transform.poseVersion();
}

} // namespace dino
