#pragma once
// Member names of GameController::PointsAction, for scene-data fields of that type (a food
// item's `foodPoints`).

#include "Scripts/GameController.h"
#include "platform/ComponentType.h"

namespace dino {

extern const EnumTable kPointsActionNames;

} // namespace dino
