/*
 * Implements the camera, directional light and environment components: their described fields,
 * their checks on loaded values, and their entry into and exit from the scene's RenderWorld. Each
 * Describe names the fields and hands a check to AfterLoad; the check returns a message for the
 * first problem it finds. OnAttached adds the component to the world, and both OnDetached and the
 * destructor remove it through world_. Camera::Main reads the world's camera list, or walks the
 * scene when there is no world.
 */
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "platform/Camera.h"
#include "platform/Lighting.h"
#include "platform/RenderWorld.h"
#include "platform/Scene.h"

namespace dino {
namespace {

// Tests no range: negative components and values above 1 pass.
bool IsFinite(const Color& c) {
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}

// The cast relies on this check being registered for Camera alone, as Camera::Describe does.
std::string CheckLoadedCamera(Component& component, const AssetContext&) {
    const auto& camera = static_cast<const Camera&>(component);
    // Must come before the range test below: both of its comparisons are false for NaN, which
    // would let a NaN field of view through.
    if (!std::isfinite(camera.fieldOfView) || !std::isfinite(camera.nearClipPlane) ||
        !std::isfinite(camera.farClipPlane) || !IsFinite(camera.clearColor)) {
        return "Camera: fieldOfView, the clip planes and clearColor must be finite numbers";
    }
    if (camera.fieldOfView < 1.0f || camera.fieldOfView > 179.0f) {
        return fmt::format("Camera: fieldOfView {} must be from 1 to 179 degrees", camera.fieldOfView);
    }
    // Near and far must differ, so planes of 0.1 and 0.1 are refused, as is a near plane of
    // exactly 0.
    if (!(camera.nearClipPlane > 0.0f && camera.nearClipPlane < camera.farClipPlane)) {
        return fmt::format("Camera: clip planes {} to {} must satisfy 0 < near < far", camera.nearClipPlane,
                           camera.farClipPlane);
    }
    return {};
}

// An intensity of 0 is accepted, and so is any colour with finite components, even a negative one.
std::string CheckLoadedLight(Component& component, const AssetContext&) {
    const auto& light = static_cast<const DirectionalLight&>(component);
    if (!IsFinite(light.color) || !std::isfinite(light.intensity)) {
        return "DirectionalLight: color and intensity must be finite numbers";
    }
    if (light.intensity < 0.0f) {
        return fmt::format("DirectionalLight: intensity {} must be 0 or more", light.intensity);
    }
    return {};
}

// The fog distances are checked even when `fog` is off, so a disabled fog still needs a valid
// range.
std::string CheckLoadedEnvironment(Component& component, const AssetContext&) {
    const auto& environment = static_cast<const Environment&>(component);
    // A colour added to Environment needs an entry here, or its values go unchecked.
    const Color colors[] = {environment.skyTopColor, environment.skyHorizonColor, environment.ambientSkyColor,
                            environment.ambientGroundColor, environment.fogColor};
    for (const Color& color : colors) {
        if (!IsFinite(color)) {
            return "Environment: every colour must be finite";
        }
    }
    if (!std::isfinite(environment.ambientIntensity) || !std::isfinite(environment.fogStart) ||
        !std::isfinite(environment.fogEnd)) {
        return "Environment: ambientIntensity, fogStart and fogEnd must be finite numbers";
    }
    if (environment.ambientIntensity < 0.0f) {
        return fmt::format("Environment: ambientIntensity {} must be 0 or more", environment.ambientIntensity);
    }
    // Unlike a camera's near plane, fogStart may be 0. The strict comparison keeps fogEnd -
    // fogStart above zero, so 10 to 10 is refused.
    if (!(environment.fogStart >= 0.0f && environment.fogStart < environment.fogEnd)) {
        return fmt::format("Environment: fog from {} to {} must satisfy 0 <= fogStart < fogEnd", environment.fogStart,
                           environment.fogEnd);
    }
    return {};
}

} // namespace

// --- Camera ------------------------------------------------------------------------------------

void Camera::Describe(ComponentTypeBuilder<Camera>& type) {
    // A new setting on Camera needs a line here and one in the copy constructor, plus a test in
    // CheckLoadedCamera if it has limits.
    type.Name("Camera")
        .Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("clearColor", &Camera::clearColor)
        .Field("isMainCamera", &Camera::isMainCamera)
        .AfterLoad(&CheckLoadedCamera);
}

// When several active cameras are flagged as main, the first in the world's list, or in the scene
// walk, wins. Returns null when none qualifies.
Camera* Camera::Main(const Scene& scene) {
    const auto isMain = [](const Camera* camera) { return camera->isMainCamera && camera->isActiveAndEnabled(); };
    // A world's answer is final: if no camera in its list qualifies, the scene is not searched.
    if (const RenderWorld* world = RenderWorld::Of(scene)) {
        for (Camera* camera : world->cameras()) {
            if (isMain(camera)) {
                return camera;
            }
        }
        return nullptr;
    }
    Camera* found = nullptr;
    scene.ForEachObject([&](SceneObject& object) {
        // Returning from the callback does not end the walk, so the test on `found` keeps a later
        // camera from replacing the first.
        if (found != nullptr || !object.activeInHierarchy() || object.isRemoved()) {
            return;
        }
        for (const auto& component : object.components()) {
            auto* camera = dynamic_cast<Camera*>(component.get());
            if (camera != nullptr && isMain(camera)) {
                found = camera;
                return;
            }
        }
    });
    return found;
}

// Copies the settings but not world_, so a copy does not claim its original's place in a world; it
// joins one through its own OnAttached.
Camera::Camera(const Camera& other)
    : Component(other), fieldOfView(other.fieldOfView), nearClipPlane(other.nearClipPlane),
      farClipPlane(other.farClipPlane), clearColor(other.clearColor), isMainCamera(other.isMainCamera) {}

// Covers a camera destroyed while still in a world, whose list holds plain pointers and would
// otherwise keep a dead one.
Camera::~Camera() {
    if (world_ != nullptr) {
        world_->Remove(*this);
    }
}

// In a scene without a render world the camera joins nothing, and Main finds it by walking the
// objects.
void Camera::OnAttached() {
    if (RenderWorld* world = RenderWorld::Of(scene())) {
        world->Add(*this);
    }
}

// Goes through world_ instead of asking the scene again, so the camera leaves the world it joined.
void Camera::OnDetached() {
    if (world_ != nullptr) {
        world_->Remove(*this);
    }
}

// --- DirectionalLight --------------------------------------------------------------------------

void DirectionalLight::Describe(ComponentTypeBuilder<DirectionalLight>& type) {
    type.Name("DirectionalLight")
        .Field("color", &DirectionalLight::color)
        .Field("intensity", &DirectionalLight::intensity)
        .Field("shadows", &DirectionalLight::shadows)
        .AfterLoad(&CheckLoadedLight);
}

// As with Camera, world_ is left out, so only the light's settings carry over to the copy.
DirectionalLight::DirectionalLight(const DirectionalLight& other)
    : Component(other), color(other.color), intensity(other.intensity), shadows(other.shadows) {}

DirectionalLight::~DirectionalLight() {
    if (world_ != nullptr) {
        world_->Remove(*this);
    }
}

void DirectionalLight::OnAttached() {
    if (RenderWorld* world = RenderWorld::Of(scene())) {
        world->Add(*this);
    }
}

// Does nothing for a light that never joined a world.
void DirectionalLight::OnDetached() {
    if (world_ != nullptr) {
        world_->Remove(*this);
    }
}

// --- Environment -------------------------------------------------------------------------------

void Environment::Describe(ComponentTypeBuilder<Environment>& type) {
    type.Name("Environment")
        .Field("skyTopColor", &Environment::skyTopColor)
        .Field("skyHorizonColor", &Environment::skyHorizonColor)
        .Field("ambientSkyColor", &Environment::ambientSkyColor)
        .Field("ambientGroundColor", &Environment::ambientGroundColor)
        .Field("ambientIntensity", &Environment::ambientIntensity)
        .Field("fog", &Environment::fog)
        .Field("fogColor", &Environment::fogColor)
        .Field("fogStart", &Environment::fogStart)
        .Field("fogEnd", &Environment::fogEnd)
        .AfterLoad(&CheckLoadedEnvironment);
}

// Every field named in Describe must be repeated here; one left out would silently revert to its
// default in copies.
Environment::Environment(const Environment& other)
    : Component(other), skyTopColor(other.skyTopColor), skyHorizonColor(other.skyHorizonColor),
      ambientSkyColor(other.ambientSkyColor), ambientGroundColor(other.ambientGroundColor),
      ambientIntensity(other.ambientIntensity), fog(other.fog), fogColor(other.fogColor), fogStart(other.fogStart),
      fogEnd(other.fogEnd) {}

// The null test lets an environment that was never attached, such as a fresh copy, be destroyed
// without touching a world.
Environment::~Environment() {
    if (world_ != nullptr) {
        world_->Remove(*this);
    }
}

void Environment::OnAttached() {
    if (RenderWorld* world = RenderWorld::Of(scene())) {
        world->Add(*this);
    }
}

void Environment::OnDetached() {
    if (world_ != nullptr) {
        world_->Remove(*this);
    }
}

// A further render component needs its own line here as well as a Describe.
void RegisterRenderComponents(ComponentRegistry& registry) {
    registry.Add<Camera>();
    registry.Add<DirectionalLight>();
    registry.Add<Environment>();
}

} // namespace dino
