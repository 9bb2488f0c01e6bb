#pragma once
// A player that is a program: every frame it looks at the world, then moves the on-screen
// joystick and presses the attack button, the same inputs a person has. It seeks food and
// power-ups, fights enemies it can beat, and flees when hurt. Deterministic: the same world
// gives the same inputs.

#include <cstdint>
#include <vector>

#include "platform/Math.h"
#include "platform/SceneObject.h"

namespace dino {
class Enemy;
class GameController;
class PowerUp;
class Scene;
} // namespace dino

namespace dino::app {

class Bot {
public:
    /// Decides and applies this frame's input; call before Scene::RunFrame.
    void Act(Scene& scene);
    /// Power-ups that vanished from the map since the bot started (each one was taken).
    int powerUpsTaken() const { return powerUpsTaken_; }

private:
    enum class Goal { Rest, Food, PowerUp, Enemy, Flee };

    Vector2 SteerToward(const Vector3& from, const Vector3& forward, const Vector3& to, bool fixedCamera) const;
    void CountTakenPowerUps(Scene& scene, const std::vector<PowerUp*>& powerUps);

    const GameController* lastController_ = nullptr;
    std::vector<ObjectHandle> powerUpsSeen_;
    std::vector<PowerUp*> powerUps_;
    std::vector<Enemy*> enemies_;
    int powerUpsTaken_ = 0;
    Vector3 lastPosition_;
    float stuckSeconds_ = 0.0f;
    float detourSeconds_ = 0.0f;
    float detourSide_ = 1.0f;
};

} // namespace dino::app
