#pragma once
// Puts enemies on the map: a number before the first frame, then one per request from the run
// controller (a kill or a level-up).

#include <cstdint>

#include "platform/Behaviour.h"
#include "platform/ComponentType.h"
#include "platform/Math.h"
#include "platform/Tag.h"

namespace dino {

class ObjectTemplate;

class SpawnManager : public Behaviour {
public:
    static void Describe(ComponentTypeBuilder<SpawnManager>& type);

    std::int32_t numberOfEnemiesToSpawn = 0;
    LayerMask groundLayer;
    Vector3 minSpawnPos;
    Vector3 maxSpawnPos;
    const ObjectTemplate* enemyTemplate = nullptr;

    void SpawnSingleEnemy();
    /// A spawn candidate nearer than 5 units to the world origin, moved outward along the line from
    /// the origin by 5 units (which also lifts it); any other candidate unchanged.
    static Vector3 KeepAwayFromOrigin(const Vector3& candidate);

protected:
    void OnSetUp() override;

private:
    Vector3 GetRandomPosition();
};

} // namespace dino
