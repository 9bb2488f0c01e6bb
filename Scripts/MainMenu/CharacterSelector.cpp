/*
 * Runs the dinosaur carousel and its lock display. The shared state is the index selectedDinosaur:
 * OnSetUp reads it from the stored choice, Show moves it while swapping the active preview, and
 * SelectDino stores it. Both OnSetUp and Show end in LoadDinoInfo, which fills the labels from the
 * shown dinosaur's DinoStats and asks IsUnlocked whether to enable the select button or show the
 * lock panel. The index must stay inside the dinosaurs list, because Shown uses it unchecked.
 */
#include "Scripts/MainMenu/CharacterSelector.h"

#include <charconv>
#include <fmt/format.h>

#include "Scripts/DinoControll.h"
#include "Scripts/GameData/DinoStats.h"
#include "Scripts/GameData/StoredKeys.h"
#include "Scripts/MainMenu/MainMenuController.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Widgets.h"

namespace dino {

namespace {

/// The lifetime counter behind a counter unlock type, or null for the other types.
const IntKey* CounterOf(UnlockTypes type) {
    // This is the one place that ties an unlock type to its counter. A new counter type needs a
    // case here, and a text in GetTextUnlockType, or its dinosaur stays locked.
    switch (type) {
    case UnlockTypes::EliminateDinos:
        return &keys::StatEliminateDinos;
    case UnlockTypes::EatFood:
        return &keys::StatPickedFood;
    case UnlockTypes::PlayMatches:
        return &keys::StatPlayMatches;
    case UnlockTypes::DealDamage:
        return &keys::StatDealDamage;
    case UnlockTypes::LevelUps:
        return &keys::StatLevelUp;
    default:
        return nullptr;
    }
}

/// A stat as a player reads it: the shortest decimal that gives the value back, no fixed
/// decimals and no unit (100, 1.5, 0.8).
std::string StatText(float value) {
    // The shortest form of a float fits well within 32 characters, so the empty result is only a
    // fallback. to_chars writes no terminating zero, which is why the string is built from the two
    // pointers.
    char text[32];
    const auto [end, error] = std::to_chars(std::begin(text), std::end(text), value);
    return error == std::errc{} ? std::string(text, end) : std::string();
}

// An option without a FillImage keeps its look.
void Colour(SceneObject* option, const Color& colour) {
    if (FillImage* image = option->GetComponent<FillImage>()) {
        image->SetColour(colour);
    }
}

} // namespace

// The quoted names are what scene data uses for fields and handlers. A C++ member can be renamed
// freely, but changing its string breaks the data that uses it.
void CharacterSelector::Describe(ComponentTypeBuilder<CharacterSelector>& type) {
    type.Name("CharacterSelector")
        .Field("dinosaurs", &CharacterSelector::dinosaurs)
        // The carousel always shows one of them, and the stored choice indexes this list.
        .NotEmpty()
        .Required()
        .Field("selectDinoButton", &CharacterSelector::selectDinoButton)
        .Required()
        .Field("age0Button", &CharacterSelector::age0Button)
        .Required()
        .Field("age10Button", &CharacterSelector::age10Button)
        .Required()
        .Field("dinoNameLabel", &CharacterSelector::dinoNameLabel)
        .Required()
        .Field("dinoMaxHealthLabel", &CharacterSelector::dinoMaxHealthLabel)
        .Required()
        .Field("dinoSpeedLabel", &CharacterSelector::dinoSpeedLabel)
        .Required()
        .Field("dinoAttackPowerLabel", &CharacterSelector::dinoAttackPowerLabel)
        .Required()
        .Field("dinoAttackCooldownLabel", &CharacterSelector::dinoAttackCooldownLabel)
        .Required()
        .Field("dinoAttackRangeLabel", &CharacterSelector::dinoAttackRangeLabel)
        .Required()
        .Field("dinoLockedPanel", &CharacterSelector::dinoLockedPanel)
        .Required()
        .Field("dinoLockedTypeDescriptionLabel", &CharacterSelector::dinoLockedTypeDescriptionLabel)
        .Required()
        .Field("dinoLockedTypeAmountLabel", &CharacterSelector::dinoLockedTypeAmountLabel)
        .Required()
        .Handler("NextDino", &CharacterSelector::NextDino)
        .Handler("PreviousDino", &CharacterSelector::PreviousDino)
        .Handler("SelectDino", &CharacterSelector::SelectDino)
        .Handler("LoadDinoInfo", &CharacterSelector::LoadDinoInfo)
        .Handler("SetAgeSelected", &CharacterSelector::SetAgeSelected);
}

void CharacterSelector::OnSetUp() {
    if (dinosaurs.empty()) {
        Log::Error("The dinosaur selection has no dinosaurs to show");
        return;
    }
    // The stored index may not fit this list: with 5 dinosaurs 0 to 4 are valid, and a stored 5 or
    // -1 shows number 0. The store keeps the old value until SelectDino writes a new one.
    selectedDinosaur = ReadStored(scene().preferences(), keys::SelectedDino);
    const auto count = static_cast<std::int32_t>(dinosaurs.size());
    if (selectedDinosaur < 0 || selectedDinosaur >= count) {
        // The run falls back to the first dinosaur for such a choice, so the menu shows that one.
        Log::Info("The stored dinosaur " + std::to_string(selectedDinosaur) + " is not one of the " +
                  std::to_string(count) + " in the selection; showing the first");
        selectedDinosaur = 0;
    }
    // Every preview is switched off before the chosen one is switched on, so one is visible
    // whatever the scene data left active.
    for (SceneObject* dinosaur : dinosaurs) {
        dinosaur->SetActive(false);
    }
    Shown().SetActive(true);
    LoadDinoInfo();
}

// --- Carousel ------------------------------------------------------------------------------------

SceneObject& CharacterSelector::Shown() const {
    // Needs a non-empty list and a valid index. The callers check for an empty list before they
    // get here.
    return *dinosaurs[static_cast<std::size_t>(selectedDinosaur)];
}

// The old preview has to be hidden before the index moves, because Shown() follows
// selectedDinosaur. With a single dinosaur the same object is hidden and shown again.
void CharacterSelector::Show(std::int32_t index) {
    Shown().SetActive(false);
    selectedDinosaur = index;
    Shown().SetActive(true);
    LoadDinoInfo();
}

void CharacterSelector::NextDino() {
    if (dinosaurs.empty()) {
        return;
    }
    // The remainder wraps the last entry to the first: with 5 dinosaurs, index 4 gives 5 % 5 = 0.
    Show((selectedDinosaur + 1) % static_cast<std::int32_t>(dinosaurs.size()));
}

void CharacterSelector::PreviousDino() {
    if (dinosaurs.empty()) {
        return;
    }
    // In C++ -1 % 5 is -1, so a remainder would not wrap here. The list size is added instead:
    // from index 0 of 5, -1 + 5 = 4.
    const std::int32_t previous = selectedDinosaur - 1;
    Show(previous < 0 ? previous + static_cast<std::int32_t>(dinosaurs.size()) : previous);
}

// Stores the index, not a name, so reordering the dinosaurs list changes what a stored choice
// means. The menu controller must already exist, as its Instance is used to go back to the main
// panel.
void CharacterSelector::SelectDino() {
    WriteStored(scene().preferences(), keys::SelectedDino, selectedDinosaur);
    MainMenuController::Instance->OpenMainPanel();
}

// --- Stats and lock state ------------------------------------------------------------------------

void CharacterSelector::LoadDinoInfo() {
    if (dinosaurs.empty()) {
        return;
    }
    const DinoStats* stats = Shown().GetComponent<DinoStats>();
    if (stats == nullptr) {
        return;
    }
    dinoNameLabel->SetText(stats->Name);
    dinoMaxHealthLabel->SetText(StatText(stats->MaxHealth));
    dinoAttackPowerLabel->SetText(StatText(stats->AttackPower));
    dinoAttackCooldownLabel->SetText(StatText(stats->AttackCooldown));
    dinoAttackRangeLabel->SetText(GetRangeStatText(stats->AttackRange));
    dinoSpeedLabel->SetText(GetSpeedStatText(stats->MovementSpeed));
    // One answer drives both the button and the panel, so they cannot disagree. The lock texts are
    // refreshed only when the panel is visible.
    const bool unlocked = IsUnlocked(*stats);
    selectDinoButton->SetInteractable(unlocked);
    dinoLockedPanel->SetActive(!unlocked);
    if (!unlocked) {
        ShowLockState(*stats);
    }
}

bool CharacterSelector::IsUnlocked(const DinoStats& stats) const {
    // Tested before any rule, so an unreleased dinosaur stays locked even if its goal is already
    // met.
    if (!stats.Released) {
        return false;
    }
    if (stats.UnlockType == UnlockTypes::None) {
        return true;
    }
    // The key comes from the dinosaur's data and must equal the expected value, unlike counters,
    // which may exceed their goal: with 1 expected, a stored 2 does not unlock.
    if (stats.UnlockType == UnlockTypes::CustomPref) {
        return ReadStored(scene().preferences(), keys::CustomPref(stats.PlayerPrefTag)) == stats.PlayerPrefExpected;
    }
    return ValidadeDinoUnlocked(stats.UnlockType, stats.UnlockAmountNeeded);
}

void CharacterSelector::ShowLockState(const DinoStats& stats) {
    if (stats.UnlockType == UnlockTypes::CustomPref) {
        dinoLockedTypeDescriptionLabel->SetText(stats.PlayerPrefDescription);
        dinoLockedTypeAmountLabel->SetText("");
        return;
    }
    dinoLockedTypeDescriptionLabel->SetText(GetTextUnlockType(stats.UnlockType));
    // ShowLockState runs only for locked dinosaurs, so None here means one that is not released.
    // It reads "Coming Soon" and has no amount to show.
    if (stats.UnlockType == UnlockTypes::None) {
        dinoLockedTypeAmountLabel->SetText("");
        return;
    }
    // Progress comes first and the goal second: 12 matches played of 50 reads "12/50".
    dinoLockedTypeAmountLabel->SetText(
        fmt::format("{0}/{1}", GetAmountUnlocked(stats.UnlockType), stats.UnlockAmountNeeded));
}

// The null check matters for a target of 0: GetAmountUnlocked gives 0 for a type without a
// counter, and 0 >= 0 would unlock it. Reaching the target exactly is enough.
bool CharacterSelector::ValidadeDinoUnlocked(UnlockTypes type, std::int32_t target) const {
    return CounterOf(type) != nullptr && GetAmountUnlocked(type) >= target;
}

std::int32_t CharacterSelector::GetAmountUnlocked(UnlockTypes type) const {
    const IntKey* counter = CounterOf(type);
    return counter != nullptr ? ReadStored(scene().preferences(), *counter) : 0;
}

std::string CharacterSelector::GetTextUnlockType(UnlockTypes type) {
    switch (type) {
    case UnlockTypes::EliminateDinos:
        return "Eliminate Dinosaurs";
    case UnlockTypes::EatFood:
        return "Collect Gems";
    case UnlockTypes::PlayMatches:
        return "Play Matches";
    case UnlockTypes::DealDamage:
        return "Deal Damage";
    case UnlockTypes::LevelUps:
        return "Level Up";
    case UnlockTypes::CustomPref:
        return "";
    // None ends up here, which is the text for a dinosaur that is not released.
    default:
        return "Coming Soon";
    }
}

// Each bound is inclusive and tested from the top; NaN fails every test and gets the last word.
std::string CharacterSelector::GetRangeStatText(float distance) {
    if (distance <= 1.0f) {
        return "Very Close";
    }
    if (distance <= 2.0f) {
        return "Close";
    }
    if (distance <= 3.0f) {
        return "Medium";
    }
    return "Far";
}

// Works like GetRangeStatText with one step more; the argument is a movement speed despite its
// name. A speed of 3.0 reads "Medium", 3.5 "Fast" and 4.5 "Very Fast".
std::string CharacterSelector::GetSpeedStatText(float distance) {
    if (distance <= 1.0f) {
        return "Very Slow";
    }
    if (distance <= 2.0f) {
        return "Slow";
    }
    if (distance <= 3.0f) {
        return "Medium";
    }
    if (distance <= 4.0f) {
        return "Fast";
    }
    return "Very Fast";
}

// --- Age preview ---------------------------------------------------------------------------------

void CharacterSelector::SetAgeSelected(std::int32_t age) {
    ageSelected = age;
    // Only 0 counts as young; any other age lights the second button, while the age itself is
    // passed to the preview unchanged.
    const bool young = age == 0;
    Colour(age0Button, young ? buttonSelected : buttonUnselected);
    Colour(age10Button, young ? buttonUnselected : buttonSelected);
    if (dinosaurs.empty()) {
        return;
    }
    // The age is applied to the preview on show and not to the others in the list.
    if (DinoControll* rig = Shown().GetComponent<DinoControll>()) {
        rig->SetAge(ageSelected);
    }
}

} // namespace dino
