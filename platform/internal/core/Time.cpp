#include "platform/Time.h"

#include <algorithm>

namespace dino {

void Time::BeginFrame(float realSeconds) {
    unscaledDeltaTime_ = std::max(realSeconds, 0.0f);
    deltaTime_ = std::min(unscaledDeltaTime_, maximumDeltaTime_) * timeScale_;
    // The first frame seeds the smoothing so a display does not ramp up from zero.
    smoothDeltaTime_ = frameCount_ == 0 ? deltaTime_ : smoothDeltaTime_ + (deltaTime_ - smoothDeltaTime_) * 0.2f;
    time_ += deltaTime_;
    ++frameCount_;
}

} // namespace dino
