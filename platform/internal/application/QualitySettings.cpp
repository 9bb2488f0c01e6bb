/*
 * Keeps a quality level within a list of names that is never empty, and raises a version number on
 * each set, even to the same level.
 */
#include "platform/Application.h"

#include <algorithm>

namespace dino {

QualitySettings::QualitySettings(std::vector<std::string> names, std::int32_t defaultLevel) : names_(std::move(names)) {
    if (names_.empty()) {
        names_.push_back("Default");
    }
    level_ = std::clamp(defaultLevel, 0, levelCount() - 1);
}

void QualitySettings::SetQualityLevel(std::int32_t index) {
    level_ = std::clamp(index, 0, levelCount() - 1);
    ++version_;
}

} // namespace dino
