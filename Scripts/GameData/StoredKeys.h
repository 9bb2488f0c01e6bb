#pragma once
// Every key the game keeps in the preference store between runs, with its value type and the
// default that every reader passes. All reads and writes go through these constants, so a key is
// always used with the one type it has. The keys are case-sensitive.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Preferences.h"

namespace dino {

template <class T>
struct StoredKey {
    std::string_view name;
    T defaultValue;
};

using IntKey = StoredKey<std::int32_t>;
using FloatKey = StoredKey<float>;
using TextKey = StoredKey<std::string_view>;

namespace keys {

/// The best run score.
inline constexpr IntKey HighScore{"HighScore", 0};
/// Index of the chosen dinosaur, the same in the menu's list and the game scene's `dinosaurs`.
inline constexpr IntKey SelectedDino{"SelectedDino", 0};
/// 0: attack button on the left; anything else: on the right. Written as 0 or 1.
inline constexpr IntKey AttackUISide{"AttackUISide", 0};
/// 1: the frame-rate counter is shown; anything else: hidden. Written as 0 or 1.
inline constexpr IntKey ShowFPS{"ShowFPS", 0};
/// Index of the graphics quality level.
inline constexpr IntKey QualityLevelPreset{"QualityLevelPreset", 2};
/// The name shown on the leaderboard.
inline constexpr TextKey PlayerUsername{"PlayerUsername", ""};
/// Music volume, 0 to 1.
inline constexpr FloatKey MusicVolume{"MusicVolume", 0.75f};
/// Sound-effect volume, 0 to 1.
inline constexpr FloatKey SFXVolume{"SFXVolume", 0.75f};
/// 0: dynamic-camera mode; anything else: fixed-camera mode. Written as 0 or 1.
inline constexpr IntKey newMovementSystem{"newMovementSystem", 0};
/// 1 once a feedback form has been opened. Read only as a dinosaur's unlock key.
inline constexpr IntKey OpenedFeedbackForm{"OpenedFeedbackForm", 0};

// Lifetime counters; change them with IncrementCounter (Counters.h).
/// Food items eaten, all levels.
inline constexpr IntKey StatPickedFood{"StatPickedFood", 0};
/// Levels gained, by experience or by power-up.
inline constexpr IntKey StatLevelUp{"StatLevelUp", 0};
/// Runs played, counted at the player's death.
inline constexpr IntKey StatPlayMatches{"StatPlayMatches", 0};
/// Enemies killed.
inline constexpr IntKey StatEliminateDinos{"StatEliminateDinos", 0};
/// Damage dealt to enemies, in whole points.
inline constexpr IntKey StatDealDamage{"StatDealDamage", 0};

/// The integer key a dinosaur names in its PlayerPrefTag for its unlock rule; absent reads as 0.
/// The key refers to `tag`, which must outlive it.
constexpr IntKey CustomPref(std::string_view tag) {
    return {tag, 0};
}

} // namespace keys

/// The stored value, or the key's default when the key is absent.
std::int32_t ReadStored(const Preferences& preferences, const IntKey& key);
float ReadStored(const Preferences& preferences, const FloatKey& key);
std::string ReadStored(const Preferences& preferences, const TextKey& key);

/// Stores `value` under the key; visible to every later read at once and kept across runs.
void WriteStored(Preferences& preferences, const IntKey& key, std::int32_t value);
void WriteStored(Preferences& preferences, const FloatKey& key, float value);
void WriteStored(Preferences& preferences, const TextKey& key, std::string_view value);

// The switch-like keys, each read by its own test.
/// "AttackUISide" other than 0.
bool IsAttackButtonOnRight(const Preferences& preferences);
/// "newMovementSystem" other than 0.
bool IsFixedCameraMode(const Preferences& preferences);
/// "ShowFPS" exactly 1.
bool IsFrameRateCounterShown(const Preferences& preferences);

} // namespace dino
