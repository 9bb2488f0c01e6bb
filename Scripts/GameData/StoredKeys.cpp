/*
 * Gives typed access to the preference store: the key's type selects the overload, and reads pass
 * the key's own default along. The switch tests build on the integer read.
 */
#include "Scripts/GameData/StoredKeys.h"

namespace dino {

std::int32_t ReadStored(const Preferences& preferences, const IntKey& key) {
    return preferences.GetInt(key.name, key.defaultValue);
}

float ReadStored(const Preferences& preferences, const FloatKey& key) {
    return preferences.GetFloat(key.name, key.defaultValue);
}

// Returns an owned string, although the key's default is only a view.
std::string ReadStored(const Preferences& preferences, const TextKey& key) {
    return preferences.GetString(key.name, key.defaultValue);
}

void WriteStored(Preferences& preferences, const IntKey& key, std::int32_t value) {
    preferences.SetInt(key.name, value);
}

void WriteStored(Preferences& preferences, const FloatKey& key, float value) {
    preferences.SetFloat(key.name, value);
}

void WriteStored(Preferences& preferences, const TextKey& key, std::string_view value) {
    preferences.SetString(key.name, value);
}

bool IsAttackButtonOnRight(const Preferences& preferences) {
    return ReadStored(preferences, keys::AttackUISide) != 0;
}

bool IsFixedCameraMode(const Preferences& preferences) {
    return ReadStored(preferences, keys::newMovementSystem) != 0;
}

bool IsFrameRateCounterShown(const Preferences& preferences) {
    // Stricter than the two tests above: a stored 2 hides the counter, but would count as on for
    // them.
    return ReadStored(preferences, keys::ShowFPS) == 1;
}

} // namespace dino
