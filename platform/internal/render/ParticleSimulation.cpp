/*
 * Simulates particles for drawing, keeping one emitter per particle system from frame to frame.
 * Step clears every emitter's seen mark, then for each listed system finds or creates its emitter,
 * moves and ages the old particles, drops the expired ones, emits new ones and appends the
 * survivors to the output. Emitters left unmarked are erased at the end. An emitter's random state
 * advances with each draw, so changing the number or order of draws in Emit changes how every
 * later particle looks.
 */
#include "platform/internal/render/ParticleSimulation.h"

#include <algorithm>
#include <cmath>

#include "platform/DrawList.h"
#include "platform/Particles.h"
#include "platform/Transform.h"

namespace dino::render {
namespace {

constexpr float kDriftUp = 0.35f;   // metres per second
constexpr float kJitter = 0.15f;    // sideways speed, metres per second
constexpr int kMaxPerSystem = 4096; // a runaway rate cannot eat the memory
constexpr int kMaxEmitPerFrame = 512;

std::uint64_t SplitMix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

} // namespace

// Keeps the top 24 bits, which a float holds exactly, so the result runs from 0 up to
// 16777215/16777216 and never reaches 1.
float ParticleSimulation::NextUnit(std::uint64_t& state) {
    state = SplitMix(state);
    return static_cast<float>(state >> 40) / static_cast<float>(1ull << 24);
}

// The reference points into emitters_ and may not survive a later call that adds an emitter; Step
// finishes one system before it looks up the next.
ParticleSimulation::Emitter& ParticleSimulation::EmitterFor(const ParticleSystem& system) {
    for (Emitter& emitter : emitters_) {
        if (emitter.serial == system.serial()) {
            return emitter;
        }
    }
    Emitter& emitter = emitters_.emplace_back();
    emitter.serial = system.serial();
    emitter.random = SplitMix(system.serial() * 0x2545F4914F6CDD1Dull);
    return emitter;
}

void ParticleSimulation::Emit(const ParticleSystem& system, Emitter& emitter) {
    // A uniform point in the sphere: rejection keeps the stream's use per particle bounded.
    Vector3 offset;
    // About half the cube lies inside the sphere, so eight misses in a row are rare (roughly
    // 0.3%); the last point is then kept as it is.
    for (int tries = 0; tries < 8; ++tries) {
        offset = {NextUnit(emitter.random) * 2.0f - 1.0f, NextUnit(emitter.random) * 2.0f - 1.0f,
                  NextUnit(emitter.random) * 2.0f - 1.0f};
        if (offset.LengthSquared() <= 1.0f) {
            break;
        }
    }
    Particle particle;
    particle.position = system.transform().position() + offset * system.shapeRadius();
    // Rises at 0.175 to 0.525 metres per second. The braces fix the order of the three draws.
    particle.velocity = {(NextUnit(emitter.random) * 2.0f - 1.0f) * kJitter,
                         kDriftUp * (0.5f + NextUnit(emitter.random)),
                         (NextUnit(emitter.random) * 2.0f - 1.0f) * kJitter};
    // The floor keeps Step from dividing an age by a zero lifetime.
    particle.lifetime = std::max(system.startLifetime(), 0.01f);
    particle.size = system.startSize();
    particle.color = system.startColor();
    emitter.particles.push_back(particle);
}

void ParticleSimulation::Step(const std::vector<ParticleSystem*>& systems, float deltaTime, float density,
                              std::vector<DrawParticle>& out) {
    // With a zero step nothing moves or ages, yet live particles are still appended.
    deltaTime = std::isfinite(deltaTime) && deltaTime > 0.0f ? deltaTime : 0.0f;
    density = std::clamp(std::isfinite(density) ? density : 1.0f, 0.0f, 1.0f);
    for (Emitter& emitter : emitters_) {
        emitter.seen = false;
    }
    for (const ParticleSystem* system : systems) {
        Emitter& emitter = EmitterFor(*system);
        emitter.seen = true;
        auto& particles = emitter.particles;
        for (Particle& particle : particles) {
            particle.age += deltaTime;
            particle.position += particle.velocity * deltaTime;
        }
        std::erase_if(particles, [](const Particle& p) { return p.age >= p.lifetime; });
        if (system->isPlaying() && system->isActiveAndEnabled()) {
            // At rate 30, density 0.5 and 0.05 s, each step adds 0.75: the first emits nothing,
            // the second reaches 1.5, emits one and keeps 0.5.
            emitter.pending += system->emissionRate() * density * deltaTime;
            const int due = static_cast<int>(std::min(emitter.pending, static_cast<float>(kMaxEmitPerFrame)));
            emitter.pending -= static_cast<float>(due);
            // Drops the backlog of a capped step: of 2000 owed, 512 are due and the remaining 1488
            // shrink to 1, so no burst follows.
            emitter.pending = std::min(emitter.pending, 1.0f);
            for (int i = 0; i < due && static_cast<int>(particles.size()) < kMaxPerSystem; ++i) {
                Emit(*system, emitter);
            }
        } else {
            emitter.pending = 0.0f;
        }
        for (const Particle& particle : particles) {
            const float left = 1.0f - particle.age / particle.lifetime;
            Color color = particle.color;
            color.a *= std::clamp(left * 2.0f, 0.0f, 1.0f); // full for the first half, then fades out
            out.push_back({particle.position, particle.size, color});
        }
    }
    // Systems that left the scene take their particles with them.
    std::erase_if(emitters_, [](const Emitter& emitter) { return !emitter.seen; });
}

std::size_t ParticleSimulation::liveCount() const {
    std::size_t count = 0;
    for (const Emitter& emitter : emitters_) {
        count += emitter.particles.size();
    }
    return count;
}

} // namespace dino::render
