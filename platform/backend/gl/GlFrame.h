#pragma once
// The per-frame uniform block as the shaders see it (std140, every member a vec4 or mat4 so the
// layout is plain), filled from a draw list.

#include <array>

#include "platform/DrawList.h"

namespace dino::gl {

struct FrameBlock {
    std::array<float, 16> viewProjection{};
    std::array<float, 16> lightViewProjection{};
    std::array<float, 4> cameraPosition{};
    std::array<float, 4> toLight{};
    std::array<float, 4> lightColor{};
    std::array<float, 4> ambientSky{};
    std::array<float, 4> ambientGround{};
    std::array<float, 4> fogColor{};
    std::array<float, 4> fog{};
    std::array<float, 4> skyTop{};
    std::array<float, 4> skyHorizon{};
    std::array<float, 4> cameraRight{};
    std::array<float, 4> cameraUp{};
    std::array<float, 4> cameraForward{};
    std::array<float, 4> shadowTexel{};
    std::array<float, 4> shadow{}; // shadow distance, 1 / fade length, filter taps (1 or 4), depth bias
};
static_assert(sizeof(FrameBlock) == 2 * 64 + 14 * 16, "FrameBlock must match the shaders' std140 block");

/// The display colour `c` in linear light.
Color ToLinear(Color c);

/// Fills the block for `list`; `shadowMapSize` is the size of the map in use, 0 for none.
FrameBlock MakeFrameBlock(const DrawList& list, int shadowMapSize);

} // namespace dino::gl
