#pragma once
// The scene's light and surroundings as components: a directional light (the sun) and the
// environment (sky gradient, hemisphere ambient light, distance fog). The render world uses the
// first active, enabled one of each in the order they entered the scene; without them it uses
// the defaults of DrawLight and DrawEnvironment. Frame-thread only.

#include "platform/Component.h"
#include "platform/ComponentType.h"
#include "platform/Math.h"

namespace dino {

class RenderWorld;

/// Light travels along its object's forward axis (+z), so turn the object to aim the sun.
class DirectionalLight : public Component {
public:
    static void Describe(ComponentTypeBuilder<DirectionalLight>& type);

    DirectionalLight() = default;
    DirectionalLight(const DirectionalLight& other);
    ~DirectionalLight() override;

    // Scene data. Loading refuses non-finite colours and a negative or non-finite intensity.
    Color color = Color::White(); // linear
    float intensity = 1.0f;
    bool shadows = true; // casts shadows where the quality level has a shadow map

protected:
    void OnAttached() override;
    void OnDetached() override;

private:
    friend class RenderWorld;
    RenderWorld* world_ = nullptr;
};

class Environment : public Component {
public:
    static void Describe(ComponentTypeBuilder<Environment>& type);

    Environment() = default;
    Environment(const Environment& other);
    ~Environment() override;

    // Scene data. Loading refuses non-finite numbers, a negative ambient intensity and fog that
    // does not satisfy 0 <= start < end.
    Color skyTopColor{0.32f, 0.58f, 0.92f, 1.0f};
    Color skyHorizonColor{0.78f, 0.88f, 0.97f, 1.0f};
    Color ambientSkyColor{0.55f, 0.65f, 0.80f, 1.0f};
    Color ambientGroundColor{0.35f, 0.30f, 0.22f, 1.0f};
    float ambientIntensity = 1.0f;
    bool fog = true;
    Color fogColor{0.78f, 0.88f, 0.97f, 1.0f};
    float fogStart = 60.0f; // metres from the camera
    float fogEnd = 220.0f;

protected:
    void OnAttached() override;
    void OnDetached() override;

private:
    friend class RenderWorld;
    RenderWorld* world_ = nullptr;
};

} // namespace dino
