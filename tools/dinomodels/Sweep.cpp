/*
 * Turns the sweep's keys into a continuous body surface that can be sampled at fractional
 * parameters. Surface asks At for the cross-section, and At asks Centre for the curve point and
 * for two close neighbours that give the tangent. The keys are held by reference, so they must
 * outlive the sweep, and sampling needs at least two of them.
 */
#include "tools/dinomodels/Sweep.h"

#include <algorithm>
#include <cmath>

namespace dino::models {
namespace {

constexpr float kDegrees = 3.14159265358979323846f / 180.0f;

glm::vec3 CatmullRom(glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, float t) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    return 0.5f * ((2.0f * p1) + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
}

} // namespace

float Sweep::ParamOf(Joint joint) const {
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        if (keys_[i].joint == joint) {
            return static_cast<float>(i);
        }
    }
    return -1.0f;
}

glm::vec3 Sweep::Centre(float p) const {
    const int count = static_cast<int>(keys_.size());
    p = std::clamp(p, 0.0f, last());
    // The cap leaves a key after i: with five keys, p = 4 gives i = 3 and t = 1, exactly the last
    // key.
    const int i = std::min(static_cast<int>(p), count - 2);
    const float t = p - static_cast<float>(i);
    auto at = [&](int k) {
        const SweepKey& key = keys_[static_cast<std::size_t>(std::clamp(k, 0, count - 1))];
        return glm::vec3(0.0f, key.y, key.z);
    };
    // At either end the end key stands in for the neighbour that doesn't exist.
    return CatmullRom(at(i - 1), at(i), at(i + 1), at(i + 2), t);
}

SweepSample Sweep::At(float p) const {
    const int count = static_cast<int>(keys_.size());
    p = std::clamp(p, 0.0f, last());
    const int i = std::min(static_cast<int>(p), count - 2);
    const float t = p - static_cast<float>(i);
    const SweepKey& a = keys_[static_cast<std::size_t>(i)];
    const SweepKey& b = keys_[static_cast<std::size_t>(i + 1)];
    SweepSample sample;
    sample.centre = Centre(p);
    const glm::vec3 ahead = Centre(std::min(p + 0.02f, last()));
    const glm::vec3 behind = Centre(std::max(p - 0.02f, 0.0f));
    sample.tangent = glm::normalize(ahead - behind);
    sample.halfWidth = glm::mix(a.halfWidth, b.halfWidth, t);
    sample.halfHeightTop = glm::mix(a.halfHeightTop, b.halfHeightTop, t);
    sample.halfHeightBottom = glm::mix(a.halfHeightBottom, b.halfHeightBottom, t);
    return sample;
}

glm::vec3 Sweep::Surface(float p, float degrees, glm::vec3* normal) const {
    const SweepSample s = At(p);
    const glm::vec3 side(1.0f, 0.0f, 0.0f);
    // For a tangent along +z this is +y; it tilts with the centre line, so sections stay square to
    // it.
    const glm::vec3 up = glm::cross(s.tangent, side);
    const float c = std::cos(degrees * kDegrees);
    const float sn = std::sin(degrees * kDegrees);
    const float halfHeight = c >= 0.0f ? s.halfHeightTop : s.halfHeightBottom;
    // An ellipse's normal divides by the radii where the point multiplies by them.
    if (normal != nullptr) {
        *normal = glm::normalize(up * (c / halfHeight) + side * (sn / s.halfWidth));
    }
    return s.centre + up * (c * halfHeight) + side * (sn * s.halfWidth);
}

} // namespace dino::models
