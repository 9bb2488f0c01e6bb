/*
 * Pairs each points action's name with its point value.
 */
#include "Scripts/GameData/PointsActionNames.h"

namespace dino {

namespace {

// Takes the number from the enum, so changing an action's points needs no edit in the table.
constexpr std::int32_t ValueOf(GameController::PointsAction action) {
    return static_cast<std::int32_t>(action);
}

} // namespace

const EnumTable kPointsActionNames = {
    {"FoodPickup", ValueOf(GameController::PointsAction::FoodPickup)},
    {"FoodLv2Pickup", ValueOf(GameController::PointsAction::FoodLv2Pickup)},
    {"FoodLv3Pickup", ValueOf(GameController::PointsAction::FoodLv3Pickup)},
    {"DinoKill", ValueOf(GameController::PointsAction::DinoKill)},
};

} // namespace dino
