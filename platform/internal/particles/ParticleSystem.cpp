/*
 * Keeps the settings and playback clock of particle systems and moves those clocks forward once
 * per animation step. A scene's service holds a plain list of pointers to its systems, and each
 * listed system points back at the service, so whichever side goes away first has to cut the link
 * on the other. Playback itself needs no service: Play and Stop only change the system's own flag
 * and clock, and the service's step then advances the systems that are playing. Numeric settings
 * pass through setters that ignore values that are not finite and raise negative ones to zero.
 */
#include "platform/Particles.h"

#include <algorithm>
#include <cmath>

#include "platform/Scene.h"

namespace dino {
namespace {

bool IsFinite(const Color& c) {
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}

/// Stores `value` clamped to 0 or more unless it is not finite.
void SetNonNegative(float& field, float value) {
    if (std::isfinite(value)) {
        field = value > 0.0f ? value : 0.0f;
    }
}

std::string CheckLoadedSystem(Component& component, const AssetContext&) {
    auto& system = static_cast<ParticleSystem&>(component);
    const float numbers[] = {system.duration(), system.emissionRate(), system.shapeRadius(), system.startSize(),
                             system.startLifetime()};
    // This has to come before the setters below: they ignore a value that is not finite, so an
    // infinite duration already in the field would survive being set to itself.
    if (!std::all_of(std::begin(numbers), std::end(numbers), [](float v) { return std::isfinite(v); }) ||
        !IsFinite(system.startColor())) {
        return "ParticleSystem: every number must be finite";
    }
    // Negative values are brought into line quietly, as any later set would be.
    system.SetDuration(system.duration());
    system.SetEmissionRate(system.emissionRate());
    system.SetShapeRadius(system.shapeRadius());
    system.SetStartSize(system.startSize());
    system.SetStartLifetime(system.startLifetime());
    return {};
}

} // namespace

void ParticleSystem::Describe(ComponentTypeBuilder<ParticleSystem>& type) {
    type.Name("ParticleSystem")
        .Field("playOnAwake", &ParticleSystem::playOnAwake_)
        .Field("loop", &ParticleSystem::loop_)
        .Field("duration", &ParticleSystem::duration_)
        .Field("emissionRate", &ParticleSystem::emissionRate_)
        .Field("shapeRadius", &ParticleSystem::shapeRadius_)
        .Field("startColor", &ParticleSystem::startColor_)
        .Field("startSize", &ParticleSystem::startSize_)
        .Field("startLifetime", &ParticleSystem::startLifetime_)
        .AfterLoad(&CheckLoadedSystem);
}

// Copies settings only. The play state, clock and service link are left out, since the copy is not
// in the service's list until OnAttached puts it there.
ParticleSystem::ParticleSystem(const ParticleSystem& other)
    : Component(other), playOnAwake_(other.playOnAwake_), loop_(other.loop_), duration_(other.duration_),
      emissionRate_(other.emissionRate_), shapeRadius_(other.shapeRadius_), startColor_(other.startColor_),
      startSize_(other.startSize_), startLifetime_(other.startLifetime_) {}

ParticleSystem::~ParticleSystem() {
    // Covers a system destroyed while still listed; otherwise the next step would advance a
    // dangling pointer.
    if (service_ != nullptr) {
        std::erase(service_->systems_, this);
    }
}

void ParticleSystem::Play() {
    // Playing again while already playing does not rewind the clock; call Stop first to restart.
    if (playing_ || !isActiveAndEnabled()) {
        return;
    }
    playing_ = true;
    time_ = 0.0f;
}

void ParticleSystem::Stop() {
    playing_ = false;
    time_ = 0.0f;
}

void ParticleSystem::SetDuration(float seconds) {
    SetNonNegative(duration_, seconds);
}

void ParticleSystem::SetEmissionRate(float perSecond) {
    SetNonNegative(emissionRate_, perSecond);
}

void ParticleSystem::SetShapeRadius(float radius) {
    SetNonNegative(shapeRadius_, radius);
}

void ParticleSystem::SetStartColor(const Color& colour) {
    if (IsFinite(colour)) {
        startColor_ = colour;
    }
}

void ParticleSystem::SetStartSize(float size) {
    SetNonNegative(startSize_, size);
}

void ParticleSystem::SetStartLifetime(float seconds) {
    SetNonNegative(startLifetime_, seconds);
}

void ParticleSystem::Advance(float seconds) {
    if (!playing_) {
        return;
    }
    time_ += seconds;
    if (time_ < duration_) {
        return;
    }
    // With a duration of 2, a clock at 1.9 and a step of 0.3 reach 2.2 and wrap to 0.2, so the
    // overshoot carries into the next round. The test for a positive duration keeps fmod from
    // dividing by zero, which would leave the clock NaN for good.
    if (loop_ && duration_ > 0.0f) {
        time_ = std::fmod(time_, duration_);
    } else if (!loop_) {
        Stop();
    } else {
        time_ = 0.0f; // a looping system of no duration simply keeps playing
    }
}

void ParticleSystem::OnAttached() {
    if (ParticleService* service = ParticleService::Of(scene())) {
        service_ = service;
        service->systems_.push_back(this);
    }
}

void ParticleSystem::OnDetached() {
    if (service_ != nullptr) {
        std::erase(service_->systems_, this);
        // Cleared so that the destructor does not search the list again.
        service_ = nullptr;
    }
}

void ParticleSystem::OnActivationChanged(bool activeAndEnabled) {
    if (!activeAndEnabled) {
        // Stopping also rewinds, so a system switched off and on again starts from zero, or stays
        // stopped until Play when playOnAwake_ is off.
        Stop();
    } else if (playOnAwake_) {
        Play();
    }
}

// --- ParticleService -----------------------------------------------------------------------------

ParticleService* ParticleService::Of(const Scene& scene) {
    return scene.GetService<ParticleService>();
}

ParticleService::~ParticleService() {
    // Systems still registered (a service replaced under a live scene) must not point at us.
    for (ParticleSystem* system : systems_) {
        system->service_ = nullptr;
    }
}

void ParticleService::AnimationStep(Scene& /*scene*/, float deltaTime) {
    // Advance changes only the system's own flag and clock, so the list stays unchanged while it
    // is walked.
    for (ParticleSystem* system : systems_) {
        system->Advance(deltaTime);
    }
}

ParticleService& InstallParticles(Scene& scene) {
    // A second call returns here, before the scan below could list the same systems twice.
    if (ParticleService* existing = ParticleService::Of(scene)) {
        return *existing;
    }
    ParticleService& service = scene.AddService(std::make_unique<ParticleService>());
    std::vector<ParticleSystem*> systems;
    scene.FindComponents(systems, true);
    // Systems attached before the service existed found none in OnAttached, so they are linked
    // here. One that is already playing starts to advance with the next step.
    for (ParticleSystem* system : systems) {
        system->service_ = &service;
        service.systems_.push_back(system);
    }
    return service;
}

void RegisterParticleComponents(ComponentRegistry& registry) {
    registry.Add<ParticleSystem>();
}

} // namespace dino
