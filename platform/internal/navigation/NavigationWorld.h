#pragma once
// Private half of NavigationService: the path-finding library's mesh, query and crowd, and one
// slot per registered agent that remembers what the component asked for (destination, stop) and
// what was last written to its transform, so that moves made by code can be told from our own.

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "DetourCrowd.h"
#include "DetourNavMesh.h"
#include "DetourNavMeshQuery.h"
#include "platform/Math.h"

namespace dino {

class NavigationAgent;
class NavigationSurfaceBuilder;
class Scene;
struct NavMeshData;

struct NavMeshFree {
    void operator()(dtNavMesh* p) const { dtFreeNavMesh(p); }
};
struct NavQueryFree {
    void operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); }
};
struct CrowdFree {
    void operator()(dtCrowd* p) const { dtFreeCrowd(p); }
};

/// The settings last handed to the crowd, to notice changes cheaply.
struct AppliedAgentParams {
    float maxSpeed = -1.0f;
    float acceleration = -1.0f;
    float radius = -1.0f;
    float height = -1.0f;
};

struct AgentSlot {
    NavigationAgent* agent = nullptr; // null: free slot
    int crowdIndex = -1;              // -1: not on the mesh
    Vector3 written;                  // world position last written to the transform
    std::uint32_t writtenVersion = 0; // the transform's pose version after that write
    bool hasDestination = false;
    Vector3 destination;
    dtPolyRef destinationRef = 0;
    bool walking = false; // a move request is out (not yet arrived)
    bool halted = false;  // isStopped has been applied
    bool warnedOffMesh = false;
    AppliedAgentParams applied;
    // The last target handed to SetDestination and where it landed on the mesh: behaviours give the
    // same target frame after frame, and the nearest-polygon search is the costliest part of a call.
    bool targetKnown = false;
    Vector3 target;
    Vector3 targetPoint;
    dtPolyRef targetRef = 0;
};

struct NavigationWorld {
    explicit NavigationWorld(Scene& scene);
    ~NavigationWorld();

    // --- Mesh ----------------------------------------------------------------------------------
    /// Switches to `builder`'s mesh and puts every active agent on it.
    void UseNavMesh(const NavigationSurfaceBuilder& builder);
    /// Drops the mesh if it came from `builder`; agents stay where they are, off the mesh.
    void ReleaseNavMesh(const NavigationSurfaceBuilder& builder);
    bool hasNavMesh() const { return crowd != nullptr; }
    bool NearestPoint(const Vector3& position, dtPolyRef& ref, Vector3& point) const;

    // --- Agents --------------------------------------------------------------------------------
    void Register(NavigationAgent& agent);
    void Unregister(NavigationAgent& agent);
    void Activate(AgentSlot& slot);
    void Deactivate(AgentSlot& slot);
    bool SetDestination(AgentSlot& slot, const Vector3& target);
    void ResetPath(AgentSlot& slot);
    bool Warp(AgentSlot& slot, const Vector3& position);
    void Move(AgentSlot& slot, const Vector3& offset);
    Vector3 Velocity(const AgentSlot& slot) const;
    float RemainingDistance(const AgentSlot& slot) const;
    AgentSlot& SlotOf(const NavigationAgent& agent) { return slots[static_cast<std::size_t>(agentSlot(agent))]; }
    const AgentSlot& SlotOf(const NavigationAgent& agent) const {
        return slots[static_cast<std::size_t>(agentSlot(agent))];
    }

    // --- Frame loop ----------------------------------------------------------------------------
    void Step(float deltaTime);

    Scene& scene;
    const NavigationSurfaceBuilder* source = nullptr;
    std::unique_ptr<dtNavMesh, NavMeshFree> navMesh;
    std::unique_ptr<dtNavMeshQuery, NavQueryFree> query;
    std::unique_ptr<dtCrowd, CrowdFree> crowd;
    dtQueryFilter filter;
    std::vector<AgentSlot> slots;
    std::vector<std::int32_t> freeSlots;
    int agentCount = 0;
    int crowdCapacity = 0;

private:
    static std::int32_t agentSlot(const NavigationAgent& agent);
    bool BuildMesh(const NavMeshData& data);
    bool MakeCrowd(int capacity);
    bool GrowCrowd();
    bool Place(AgentSlot& slot);
    bool NearestPointToTarget(AgentSlot& slot, const Vector3& target, dtPolyRef& ref, Vector3& point) const;
    void RequestMove(AgentSlot& slot);
    bool WalkingTo(const AgentSlot& slot, dtPolyRef ref, const Vector3& point) const;
    bool StandsAt(const AgentSlot& slot, dtPolyRef ref, const Vector3& point) const;
    void Halt(AgentSlot& slot);
    void ResetAt(AgentSlot& slot, dtPolyRef ref, const Vector3& point);
    void FollowCodeMove(AgentSlot& slot);
    void ApplySettings(AgentSlot& slot);
    void CheckArrival(AgentSlot& slot);
    void WriteBack(AgentSlot& slot, float deltaTime);
    void WritePosition(AgentSlot& slot, const Vector3& position);
    float DistanceToGoal(const dtCrowdAgent& agent) const;
};

} // namespace dino
