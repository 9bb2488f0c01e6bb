#pragma once
// The body sweep as a smooth curve: the centre line runs through the keys (Catmull-Rom), the
// cross-section sizes change linearly between them. Parameters are key indices; 2.5 lies halfway
// between the third and fourth key.

#include <vector>

#include <glm/glm.hpp>

#include "tools/dinomodels/Species.h"

namespace dino::models {

struct SweepSample {
    glm::vec3 centre{0.0f};
    glm::vec3 tangent{0.0f, 0.0f, 1.0f}; // towards the head
    float halfWidth = 0.1f;
    float halfHeightTop = 0.1f;
    float halfHeightBottom = 0.1f;
};

class Sweep {
public:
    explicit Sweep(const std::vector<SweepKey>& keys) : keys_(keys) {}

    /// The parameter of the last key (the neck end).
    float last() const { return static_cast<float>(keys_.size()) - 1.0f; }
    /// The parameter of the first key naming `joint`, or -1.
    float ParamOf(Joint joint) const;
    /// The interpolated cross-section at parameter `p`, clamped to the sweep.
    SweepSample At(float p) const;
    /// The point on the cross-section at `p`, `degrees` from the top towards +x, and its outward
    /// direction.
    glm::vec3 Surface(float p, float degrees, glm::vec3* normal = nullptr) const;

private:
    glm::vec3 Centre(float p) const;

    const std::vector<SweepKey>& keys_;
};

} // namespace dino::models
