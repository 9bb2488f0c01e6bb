#pragma once
// Particle system state: whether an effect plays, for how long, and the settings a renderer
// simulates and draws it from (emission rate, emission shape radius, start colour, size and
// lifetime). No particles are simulated here; the particle service only runs each system's clock
// so that a system that does not loop stops playing when its duration is over. Frame-thread only.

#include <vector>

#include "platform/Component.h"
#include "platform/ComponentType.h"
#include "platform/Math.h"
#include "platform/SceneService.h"

namespace dino {

class ParticleService;
class Scene;

/// Scene data sets every setting. A system that becomes active and enabled plays from the start
/// when playOnAwake is set; one that stops being active and enabled stops. Its clock runs on game
/// time, so effects freeze while the time scale is 0.
class ParticleSystem : public Component {
public:
    static void Describe(ComponentTypeBuilder<ParticleSystem>& type);

    ParticleSystem() = default;
    /// Copies the settings; the copy is not playing.
    ParticleSystem(const ParticleSystem& other);
    ~ParticleSystem() override;

    // --- Queries -------------------------------------------------------------------------------

    bool isPlaying() const { return playing_; }
    /// Seconds since Play, wrapping at the duration while looping; 0 when stopped.
    float time() const { return time_; }
    bool playOnAwake() const { return playOnAwake_; }
    bool loop() const { return loop_; }
    /// Seconds of one cycle of emission.
    float duration() const { return duration_; }
    /// Particles emitted per second while playing.
    float emissionRate() const { return emissionRate_; }
    /// Radius of the emission shape (a sphere around the object), metres.
    float shapeRadius() const { return shapeRadius_; }
    const Color& startColor() const { return startColor_; }
    /// Size of a new particle, metres.
    float startSize() const { return startSize_; }
    /// Seconds a new particle lives.
    float startLifetime() const { return startLifetime_; }

    // --- Commands ------------------------------------------------------------------------------

    /// Plays from the start; a system already playing carries on. Does nothing while the system
    /// is not active and enabled.
    void Play();
    /// Stops playing; the clock goes back to 0.
    void Stop();
    void SetPlayOnAwake(bool playOnAwake) { playOnAwake_ = playOnAwake; }
    void SetLoop(bool loop) { loop_ = loop; }
    // The number setters below clamp to 0 or more and refuse values that are not finite.
    void SetDuration(float seconds);
    void SetEmissionRate(float perSecond);
    /// Takes effect at once, also while playing.
    void SetShapeRadius(float radius);
    /// Refused when a channel is not finite.
    void SetStartColor(const Color& colour);
    void SetStartSize(float size);
    void SetStartLifetime(float seconds);

protected:
    void OnAttached() override;
    void OnDetached() override;
    void OnActivationChanged(bool activeAndEnabled) override;

private:
    friend class ParticleService;
    friend ParticleService& InstallParticles(Scene& scene);
    void Advance(float seconds);

    bool playOnAwake_ = true;
    bool loop_ = true;
    float duration_ = 5.0f;
    float emissionRate_ = 10.0f;
    float shapeRadius_ = 1.0f;
    Color startColor_ = Color::White();
    float startSize_ = 1.0f;
    float startLifetime_ = 5.0f;
    bool playing_ = false;
    float time_ = 0.0f;
    ParticleService* service_ = nullptr;
};

/// Runs the clock of every particle system of one scene once per frame.
class ParticleService : public SceneService {
public:
    /// The scene's service, or null when none is installed.
    static ParticleService* Of(const Scene& scene);

    ParticleService() = default;
    ~ParticleService() override;
    ParticleService(const ParticleService&) = delete;
    ParticleService& operator=(const ParticleService&) = delete;

    /// Systems in the scene, in the order they entered it.
    const std::vector<ParticleSystem*>& systems() const { return systems_; }

    /// Advances playing systems by the frame's game time; ends those that do not loop.
    void AnimationStep(Scene& scene, float deltaTime) override;

private:
    friend class ParticleSystem;
    friend ParticleService& InstallParticles(Scene& scene);
    std::vector<ParticleSystem*> systems_;
};

/// Installs the particle service into `scene` (or returns the one already there) and picks up the
/// systems the scene already holds.
ParticleService& InstallParticles(Scene& scene);

/// Adds "ParticleSystem" to the registry.
void RegisterParticleComponents(ComponentRegistry& registry);

} // namespace dino
