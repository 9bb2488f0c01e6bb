#pragma once
// Level tool on the game scene's terrain object: turns the terrain's trees into temporary static
// obstacle capsules, bakes the navigation mesh around them and deletes them again.

#include <cstdint>
#include <string>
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

    /// Why the last extraction fell short of turning every tree with an obstacle into a capsule the
    /// bake sees (an inactive terrain object, a prototype's obstacle out of bounds); empty when it
    /// did not. Each is also logged as an error.
    const std::vector<std::string>& extractionProblems() const { return _problems; }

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
    /// Empty when the obstacle's capsule can take part in collision and the bake; else why not.
    static std::string ObstacleProblem(const NavigationObstacle& obstacle);
    void Problem(std::string message);
    void CreateObstacleCapsule(const TreePrototype& tree, const std::vector<TreeInstance>& instances,
                               std::int32_t instanceIndex);

    std::vector<ObjectHandle> _createdObjects;
    std::vector<std::string> _problems;
    Handle<Terrain> _terrain;
};

} // namespace dino
