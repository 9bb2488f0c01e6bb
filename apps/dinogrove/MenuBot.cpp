#include "apps/dinogrove/MenuBot.h"

#include <cmath>
#include <string_view>

#include "Scripts/GameController.h"
#include "Scripts/MainMenu/MainMenuController.h"
#include "Scripts/PlayerController.h"
#include "apps/dinogrove/GameButtons.h"
#include "platform/Scene.h"
#include "platform/Widgets.h"

namespace dino::app {
namespace {

/// The button of the object named `name` under `holder`, if it is on screen.
Button* ShownButton(const SceneObject* holder, std::string_view name) {
    if (holder == nullptr || !holder->activeInHierarchy()) {
        return nullptr;
    }
    std::vector<Button*> buttons;
    holder->GetComponentsInDescendants(buttons);
    for (Button* button : buttons) {
        if (button->object().name() == name && button->object().activeInHierarchy()) {
            return button;
        }
    }
    return nullptr;
}

bool Press(const SceneObject* holder, std::string_view name) {
    Button* button = ShownButton(holder, name);
    if (button == nullptr) {
        return false;
    }
    button->Click();
    return true;
}

} // namespace

bool PressMenuPlay() {
    const MainMenuController* menu = MainMenuController::Instance;
    return menu != nullptr && Press(menu->mainPanel, "PlayButton");
}

void MenuBot::Act(Scene& scene) {
    if (done_) {
        return;
    }
    if (GameController::instance != nullptr) {
        ActInRun(scene);
    } else if (MainMenuController::Instance != nullptr) {
        ActInMenu(scene);
    }
}

void MenuBot::ActInMenu(Scene& scene) {
    if (static_cast<int>(runs_.size()) >= kRuns) {
        done_ = true;
        return;
    }
    // Play waits for the menu's set-up (its first frame), as a person waits for the screen.
    if (!pressedPlay_ && scene.time().frameCount() > 0) {
        pressedPlay_ = PressMenuPlay();
    }
}

void MenuBot::ActInRun(Scene& scene) {
    GameController& run = *GameController::instance;
    if (runController_ != &run) {
        runController_ = &run;
        runStartedAt_ = scene.time().time();
        deadFor_ = 0.0f;
        counters_ = CountersAtStart::Read(scene.preferences());
        powerUpsAtStart_ = bot_.powerUpsTaken();
    }
    const PlayerController* player = run.playerController;
    if (player == nullptr || !player->IsDead()) {
        bot_.Act(scene);
        if (player != nullptr && scene.time().time() - runStartedAt_ >= kLongestRun) {
            // Both presses in one go: the panel stops game time until its second button.
            ToggleEndRunPanel(run);
            Press(run.endRunPanel, "EndRunButton");
        }
        return;
    }
    bot_.Act(scene); // lets go of the joystick
    deadFor_ += scene.time().deltaTime();
    if (deadFor_ < kReadDeathPanel) {
        return;
    }
    RecordRun(scene);
    const bool again = static_cast<int>(runs_.size()) < kRuns;
    if (!Press(run.deathPanel, again ? "PlayAgainButton" : "MainMenuButton")) {
        done_ = true; // a death panel without its buttons: nothing a person could press either
    }
    pressedPlay_ = false;
    deadFor_ = -1e9f; // one press per death
}

void MenuBot::RecordRun(const Scene& scene) {
    nlohmann::ordered_json figures = nlohmann::ordered_json::object();
    AddGameFigures(figures, scene, counters_, bot_.powerUpsTaken() - powerUpsAtStart_);
    figures["game_time"] = std::round((scene.time().time() - runStartedAt_) * 1e6) / 1e6;
    runs_.push_back(figures);
}

} // namespace dino::app
