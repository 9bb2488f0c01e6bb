/*
 * Finds whichever on-screen button is showing and clicks it, so other inputs run the same handlers
 * as a touch. A button counts as showing only when its holder is active along with all its
 * parents.
 */
#include "apps/dinogrove/GameButtons.h"

#include "Scripts/GameController.h"
#include "platform/SceneObject.h"
#include "platform/Widgets.h"

namespace dino::app {
namespace {

Button* ShowingButton(SceneObject* holder) {
    if (holder == nullptr || !holder->activeInHierarchy()) {
        return nullptr;
    }
    return holder->GetComponentInDescendants<Button>();
}

} // namespace

Button* ActiveAttackButton(const GameController& controller) {
    // The right-hand holder is tried first, so it wins if both are active; an active holder
    // without a button falls through to the left.
    for (SceneObject* holder : {controller.attackButtonRight, controller.attackButtonLeft}) {
        if (Button* button = ShowingButton(holder)) {
            return button;
        }
    }
    return nullptr;
}

bool PressAttack(const GameController& controller) {
    Button* attack = ActiveAttackButton(controller);
    if (attack == nullptr) {
        return false;
    }
    attack->Click();
    return true;
}

void ToggleEndRunPanel(GameController& controller) {
    if (Button* open = ShowingButton(controller.endRunOpenButton)) {
        open->Click(); // the scene wires it to ShowEndRunPanel
    } else if (controller.endRunPanel != nullptr && controller.endRunPanel->activeInHierarchy()) {
        controller.CloseEndRunPanel();
    }
}

} // namespace dino::app
