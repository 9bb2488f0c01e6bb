/*
 * Spawns each enemy as two objects: a random dinosaur from the run controller's list under this
 * object, and the enemy template as that dinosaur's child. Positions are drawn within the
 * configured bounds, moved off the origin and dropped onto the ground by a ray. The run
 * controller's instance and a non-empty dinosaur list must exist before the first spawn.
 */
#include "Scripts/SpawnManager.h"

#include <cmath>

#include "Scripts/Enemy.h"
#include "Scripts/GameController.h"
#include "platform/Physics.h"
#include "platform/Scene.h"
#include "platform/SceneLoader.h"

namespace dino {

void SpawnManager::Describe(ComponentTypeBuilder<SpawnManager>& type) {
    type.Name("SpawnManager")
        .Field("numberOfEnemiesToSpawn", &SpawnManager::numberOfEnemiesToSpawn)
        .Range(0, 10000)
        .Field("groundLayer", &SpawnManager::groundLayer)
        .Field("minSpawnPos", &SpawnManager::minSpawnPos)
        .Range(-kMaxScenePosition, kMaxScenePosition)
        .Field("maxSpawnPos", &SpawnManager::maxSpawnPos)
        .Range(-kMaxScenePosition, kMaxScenePosition)
        .Field("enemyTemplate", &SpawnManager::enemyTemplate)
        .Required()
        .TemplateHolds<Enemy, BoxCollider>();
}

void SpawnManager::OnSetUp() {
    for (std::int32_t i = 0; i < numberOfEnemiesToSpawn; ++i) {
        SpawnSingleEnemy();
    }
}

Vector3 SpawnManager::GetRandomPosition() {
    Random& random = scene().random();
    const float x = random.Range(minSpawnPos.x, maxSpawnPos.x);
    const float z = random.Range(minSpawnPos.z, maxSpawnPos.z);
    return {x, 2.25f, z};
}

Vector3 SpawnManager::KeepAwayFromOrigin(const Vector3& candidate) {
    // Height counts towards the length: (3, 2.25, 0) has length 3.75, so (4, 3, 0) is added,
    // giving (7, 5.25, 0). The zero check avoids a division by zero.
    const float length = candidate.Length();
    if (length < 5.0f && length > 0.0f) {
        return candidate + candidate * (5.0f / length);
    }
    return candidate;
}

void SpawnManager::SpawnSingleEnemy() {
    const std::vector<const ObjectTemplate*>& dinosaurs = GameController::instance->dinosaurs;
    const Vector3 p = KeepAwayFromOrigin(GetRandomPosition());
    // Stays in use when the ray finds no ground.
    float height = p.y;
    RaycastHit hit;
    if (PhysicsWorld::Of(scene())->Raycast(p + Vector3{0.0f, 10.0f, 0.0f}, Vector3{0.0f, -1.0f, 0.0f}, hit,
                                           std::numeric_limits<float>::infinity(), groundLayer)) {
        height = hit.point.y;
    }
    Random& random = scene().random();
    const float yaw = random.Range(0.0f, 360.0f);
    // Relies on the integer Range leaving out its upper bound; otherwise the index could run one
    // past the end.
    const ObjectTemplate& dinosaur =
        *dinosaurs[static_cast<std::size_t>(random.Range(0, static_cast<int>(dinosaurs.size())))];
    SceneObject& dinosaurObject =
        scene().Instantiate(dinosaur, Vector3{p.x, height, p.z}, Quaternion::Euler({0.0f, yaw, 0.0f}), &transform());
    scene().Instantiate(*enemyTemplate, &dinosaurObject.transform());
}

} // namespace dino
