#pragma once
// The dinosaur selection panel: a carousel of preview dinosaurs with their name and stats, the
// unlock rule read from the lifetime counters, the lock overlay that says what is still needed,
// the young/adult preview, and the stored choice the next run spawns.

#include <cstdint>
#include <string>
#include <vector>

#include "Scripts/GameData/UnlockTypes.h"
#include "platform/Behaviour.h"
#include "platform/ComponentType.h"
#include "platform/Math.h"

namespace dino {

class Button;
class DinoStats;
class SceneObject;
class TextLabel;

class CharacterSelector : public Behaviour {
public:
    static void Describe(ComponentTypeBuilder<CharacterSelector>& type);

    std::vector<SceneObject*> dinosaurs;
    std::int32_t selectedDinosaur = 0;
    Button* selectDinoButton = nullptr;
    SceneObject* age0Button = nullptr;
    SceneObject* age10Button = nullptr;
    Color buttonUnselected{0.5f, 0.5f, 0.5f, 1.0f};
    Color buttonSelected{1.0f, 1.0f, 1.0f, 1.0f};
    std::int32_t ageSelected = 10;
    TextLabel* dinoNameLabel = nullptr;
    TextLabel* dinoMaxHealthLabel = nullptr;
    TextLabel* dinoSpeedLabel = nullptr;
    TextLabel* dinoAttackPowerLabel = nullptr;
    TextLabel* dinoAttackCooldownLabel = nullptr;
    TextLabel* dinoAttackRangeLabel = nullptr;
    SceneObject* dinoLockedPanel = nullptr;
    TextLabel* dinoLockedTypeDescriptionLabel = nullptr;
    TextLabel* dinoLockedTypeAmountLabel = nullptr;

    // Widget handlers.
    void NextDino();
    void PreviousDino();
    void SelectDino();
    void LoadDinoInfo();
    void SetAgeSelected(std::int32_t age);

    bool ValidadeDinoUnlocked(UnlockTypes type, std::int32_t target) const;
    std::int32_t GetAmountUnlocked(UnlockTypes type) const;
    static std::string GetTextUnlockType(UnlockTypes type);
    static std::string GetRangeStatText(float distance);
    static std::string GetSpeedStatText(float distance);

protected:
    void OnSetUp() override;

private:
    SceneObject& Shown() const;
    void Show(std::int32_t index);
    bool IsUnlocked(const DinoStats& stats) const;
    void ShowLockState(const DinoStats& stats);
};

} // namespace dino
