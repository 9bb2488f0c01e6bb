#include "Scripts/FPSCounter.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "platform/Scene.h"

namespace dino {
namespace {

const EnumTable kDeltaTimeTypeNames = {{"Smooth", 0}, {"Unscaled", 1}};

// Round half to even in double precision, then to a 32-bit integer; a value that does not fit
// (an infinite rate from a zero frame time) becomes the smallest integer, as the hardware
// conversion gives it.
std::int32_t RoundToInt(float value) {
    const double rounded = std::nearbyint(static_cast<double>(value));
    if (!std::isfinite(rounded) || rounded < std::numeric_limits<std::int32_t>::min() ||
        rounded > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(rounded);
}

} // namespace

void FPSCounter::Describe(ComponentTypeBuilder<FPSCounter>& type) {
    type.Name("FPSCounter")
        .Field("Text", &FPSCounter::Text)
        .Required()
        .Field("DeltaType", &FPSCounter::DeltaType, kDeltaTimeTypeNames);
}

void FPSCounter::OnCreate() {
    for (std::int32_t i = 0; i < _cacheNumbersAmount; ++i) {
        CachedNumberStrings[i] = std::to_string(i);
    }
    _frameRateSamples.assign(static_cast<std::size_t>(_averageFromAmount), 0);
    overflowText_ = fmt::format("> {0}", _cacheNumbersAmount);
}

void FPSCounter::OnFrame() {
    const Time& time = scene().time();
    const float dt = DeltaType == DeltaTimeType::Smooth ? time.smoothDeltaTime() : time.unscaledDeltaTime();
    _frameRateSamples[static_cast<std::size_t>(_averageCounter)] = RoundToInt(1.0f / dt);

    float sum = 0.0f;
    for (const std::int32_t sample : _frameRateSamples) {
        sum += static_cast<float>(sample);
    }
    _currentAveraged = RoundToInt(sum / static_cast<float>(_averageFromAmount));
    _averageCounter = (_averageCounter + 1) % _averageFromAmount;

    if (_currentAveraged >= 0 && _currentAveraged < _cacheNumbersAmount) {
        Text->SetText(CachedNumberStrings.find(_currentAveraged)->second);
    } else if (_currentAveraged >= _cacheNumbersAmount) {
        Text->SetText(overflowText_);
    } else {
        Text->SetText("< 0");
    }
}

} // namespace dino
