#pragma once
// Level tool on the game scene's terrain object: turns the terrain's trees into temporary static
// obstacle capsules, bakes the navigation mesh around them and deletes them again.

#include <cstdint>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/ComponentType.h"
#include "platform/Math.h"
#include "platform/Scene.h"
#include "platform/Terrain.h"

namespace dino {

class NavigationObstacle;

class ExtractTreeCollidersFromTerrain : public Behaviour {
public:
    static void Describe(ComponentTypeBuilder<ExtractTreeCollidersFromTerrain>& type);

    ExtractTreeCollidersFromTerrain() = default;
    /// A copy starts with no capsules and no cached terrain: neither is scene data.
    ExtractTreeCollidersFromTerrain(const ExtractTreeCollidersFromTerrain& other) : Behaviour(other) {}

    /// Menu "Extract, Bake, and Delete".
    void ExtractBakeDelete();
    /// Menu "Extract Only": adds the capsules and leaves them; returns how many the list holds.
    std::int32_t ExtractTreesFromTerrain();

    /// The obstacle capsules created and not yet deleted, in creation order.
    const std::vector<ObjectHandle>& createdObjects() const { return _createdObjects; }

protected:
    void OnCreate() override;

private:
    /// Menu "Delete Collider Objects".
    void DestroyCachedObjects();
    Terrain& GetTerrain();
    void ExtractInstancesFromTreePrototype(std::int32_t prototypeIndex);
    void UpdateInstancePosition(std::vector<TreeInstance>& instances, std::int32_t instanceIndex);
    static Vector3 CalculatePrimitiveScale(const NavigationObstacle& obstacle);
    void CreateObstacleCapsule(const TreePrototype& tree, const std::vector<TreeInstance>& instances,
                               std::int32_t instanceIndex);

    std::vector<ObjectHandle> _createdObjects;
    Handle<Terrain> _terrain;
};

} // namespace dino
