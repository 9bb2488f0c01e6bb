#pragma once
// Shows the frame rate, averaged over the last 30 frames, as a whole number in a text label.
// The texts for 0..299 are made once at creation, so a normal frame formats no text.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/ComponentType.h"
#include "platform/Widgets.h"

namespace dino {

class FPSCounter : public Behaviour {
public:
    enum class DeltaTimeType : std::int32_t {
        Smooth = 0,   // smoothed frame time; follows the time scale
        Unscaled = 1, // real frame time: more accurate but jumpy, the choice when the game changes the time scale
    };

    static void Describe(ComponentTypeBuilder<FPSCounter>& type);

    TextLabel* Text = nullptr;
    DeltaTimeType DeltaType = DeltaTimeType::Smooth;
    std::map<std::int32_t, std::string> CachedNumberStrings;

    /// The average last shown.
    std::int32_t currentAveraged() const { return _currentAveraged; }

protected:
    void OnCreate() override;
    void OnFrame() override;

private:
    std::vector<std::int32_t> _frameRateSamples;
    std::int32_t _cacheNumbersAmount = 300;
    std::int32_t _averageFromAmount = 30;
    std::int32_t _averageCounter = 0;
    std::int32_t _currentAveraged = 0;
    std::string overflowText_;
};

} // namespace dino
