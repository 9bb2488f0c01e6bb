#include "Scripts/Food.h"

#include "Scripts/GameData/PointsActionNames.h"
#include "platform/Physics.h"
#include "platform/Scene.h"

namespace dino {

namespace {

const Tag& PlayerMagnetTag() {
    static const Tag tag = Tag::Named("PlayerMagnet");
    return tag;
}

} // namespace

void Food::Describe(ComponentTypeBuilder<Food>& type) {
    type.Name("Food").Field("foodPoints", &Food::foodPoints, kPointsActionNames);
}

void Food::OnPhysicsStep() {
    if (!pickedUp) {
        return;
    }
    // A fixed fraction of the remaining way per step: the item slows down as it closes in.
    const float t = Clamp01(5.0f * scene().time().fixedDeltaTime());
    const Vector3 position = transform().position();
    transform().SetPosition(position + (targetPos - position) * t);
}

void Food::OnTriggerStaying(Collider& other) {
    SceneObject& touched = other.object();
    if (!touched.CompareTag(PlayerMagnetTag())) {
        return;
    }
    // Never cleared: an item that slips out of the magnet still finishes its way to the last target.
    pickedUp = true;
    targetPos = touched.transform().position();
}

} // namespace dino
