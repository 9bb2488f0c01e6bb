#include "platform/internal/render/ShadowFit.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/internal/render/RenderMath.h"

namespace dino::render {
namespace {

constexpr float kCasterReach = 40.0f; // metres toward the sun beyond the slice's sphere

} // namespace

Matrix4x4 FitShadowViewProjection(const DrawView& view, const Vector3& direction, float shadowDistance,
                                  std::int32_t shadowMapSize) {
    const float nearPlane = view.nearPlane;
    const float farPlane = std::max(std::min(shadowDistance, view.farPlane), nearPlane + 0.01f);
    // The sphere around the slice: centre on the view axis, radius to the far corners.
    const float tanY = std::tan(glm::radians(view.fieldOfView) * 0.5f);
    const float tanX = tanY * view.aspect;
    const float farHalf2 = farPlane * farPlane * (tanX * tanX + tanY * tanY);
    const float nearHalf2 = nearPlane * nearPlane * (tanX * tanX + tanY * tanY);
    // Distance t along the axis equidistant from a near and a far corner, kept inside the slice.
    float t = (farPlane * farPlane + farHalf2 - nearPlane * nearPlane - nearHalf2) / (2.0f * (farPlane - nearPlane));
    t = std::clamp(t, nearPlane, farPlane);
    const float radius = std::sqrt((farPlane - t) * (farPlane - t) + farHalf2);
    const Vector3 center = view.position + view.forward * t;

    const glm::vec3 lightDir = glm::normalize(glm::vec3(direction.x, direction.y, direction.z));
    const glm::vec3 up = std::abs(lightDir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    // The light's view turns with the light only; snapping happens in its axes.
    const glm::mat4 lightView = glm::lookAtLH(glm::vec3(0.0f), lightDir, up);
    glm::vec4 lightCenter = lightView * glm::vec4(center.x, center.y, center.z, 1.0f);
    const float texel = (2.0f * radius) / static_cast<float>(std::max(shadowMapSize, 1));
    lightCenter.x = std::floor(lightCenter.x / texel) * texel;
    lightCenter.y = std::floor(lightCenter.y / texel) * texel;
    // Depth reaches back past the slice so tall things between the sun and the view still cast
    // (trees, a rearing dinosaur); no more, so the depth map keeps its precision.
    const float back = radius + kCasterReach;
    const glm::mat4 projection = glm::orthoLH_NO(lightCenter.x - radius, lightCenter.x + radius, lightCenter.y - radius,
                                                 lightCenter.y + radius, lightCenter.z - back, lightCenter.z + radius);
    return FromGlm(projection * lightView);
}

} // namespace dino::render
