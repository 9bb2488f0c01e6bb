#include "platform/backend/gl/GlFrame.h"

#include <algorithm>
#include <cmath>

#include "platform/backend/gl/GlShaderSources.h"

namespace dino::gl {
namespace {

std::array<float, 4> Vec4(const Vector3& v, float w = 0.0f) {
    return {v.x, v.y, v.z, w};
}

std::array<float, 4> Rgb(Color c, float scale = 1.0f) {
    const Color linear = ToLinear(c);
    return {linear.r * scale, linear.g * scale, linear.b * scale, 1.0f};
}

// The sky's corner rays: the view matrix's rows are the camera's axes in world space, and the
// projection's diagonal holds the inverse half extents of the view at distance 1.
void FillSkyBasis(const DrawView& view, FrameBlock& block) {
    const auto& v = view.view.m;
    const auto& p = view.projection.m;
    const float sx = std::abs(p[0]) > 1e-6f ? 1.0f / p[0] : 1.0f;
    const float sy = std::abs(p[5]) > 1e-6f ? 1.0f / p[5] : 1.0f;
    block.cameraRight = Vec4(Vector3{v[0], v[4], v[8]} * sx);
    block.cameraUp = Vec4(Vector3{v[1], v[5], v[9]} * sy);
    block.cameraForward = Vec4(Vector3{v[2], v[6], v[10]});
}

// The width of one shadow-map texel in the world: light clip x spans 2 over 1 / |row 0| metres.
float ShadowTexelMetres(const Matrix4x4& lightViewProjection, float texel) {
    const auto& m = lightViewProjection.m;
    const float row = Vector3{m[0], m[4], m[8]}.Length();
    return row > 1e-6f ? 2.0f * texel / row : 0.0f;
}

} // namespace

Color ToLinear(Color c) {
    const auto channel = [](float x) { return std::pow(x > 0.0f ? x : 0.0f, 2.2f); };
    return {channel(c.r), channel(c.g), channel(c.b), c.a};
}

FrameBlock MakeFrameBlock(const DrawList& list, int shadowMapSize) {
    const DrawEnvironment& env = list.environment;
    FrameBlock block;
    block.viewProjection = list.view.viewProjection.m;
    block.lightViewProjection = list.light.shadowViewProjection.m;
    block.cameraPosition = Vec4(list.view.position, 1.0f);
    const Vector3 toLight = -list.light.direction.Normalized();
    block.toLight = Vec4(toLight.LengthSquared() > 0.0f ? toLight : Vector3::Up(), shadowMapSize > 0 ? 1.0f : 0.0f);
    const Color light = list.light.color; // already linear
    const float intensity = list.light.intensity;
    block.lightColor = {light.r * intensity, light.g * intensity, light.b * intensity, 1.0f};
    block.ambientSky = Rgb(env.ambientSky, env.ambientIntensity);
    block.ambientGround = Rgb(env.ambientGround, env.ambientIntensity);
    block.fogColor = Rgb(env.fogColor);
    const float range = env.fogEnd - env.fogStart;
    block.fog = {env.fogStart, range > 1e-3f ? 1.0f / range : 1000.0f, env.fog ? 1.0f : 0.0f, 0.0f};
    block.skyTop = Rgb(env.skyTop);
    block.skyHorizon = Rgb(env.skyHorizon);
    FillSkyBasis(list.view, block);
    const float texel = shadowMapSize > 0 ? 1.0f / static_cast<float>(shadowMapSize) : 0.0f;
    const float texelMetres = ShadowTexelMetres(list.light.shadowViewProjection, texel);
    block.shadowTexel = {texel, texel, 1.5f * texelMetres, static_cast<float>(std::max(shadowMapSize, 1))};
    // Shadows fade out over the last fifth of their distance, so their end is never a line. A
    // list without a distance (older callers) gets the whole map.
    const float distance = list.light.shadowDistance > 0.0f ? list.light.shadowDistance : 1e6f;
    // Which filter the lit programs of this map size use (see ShadowFilter).
    const float taps = shadowMapSize > kNarrowShadowFilterUpTo ? 4.0f : 1.0f;
    // The constant depth bias: half a texel in metres, in the map's 0..1 depth.
    const auto& m = list.light.shadowViewProjection.m;
    const float depthPerMetre = 0.5f * Vector3{m[2], m[6], m[10]}.Length();
    block.shadow = {distance, 1.0f / (0.2f * distance), taps, std::max(0.5f * texelMetres * depthPerMetre, 1e-5f)};
    return block;
}

} // namespace dino::gl
