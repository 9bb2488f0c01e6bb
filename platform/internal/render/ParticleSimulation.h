#pragma once
// The particles of every playing particle system, simulated for drawing only: the particle
// service runs the systems' clocks, and the game never sees a particle. Each system has its own
// random stream, seeded from the system, so the same run shows the same particles.

#include <cstdint>
#include <vector>

#include "platform/Math.h"

namespace dino {

class ParticleSystem;
struct DrawParticle;

namespace render {

class ParticleSimulation {
public:
    /// Advances every system of `systems` by `deltaTime` seconds: playing systems emit at their
    /// rate × `density`, live particles drift up and fade; systems no longer listed are dropped.
    /// Appends the live particles to `out` (unsorted).
    void Step(const std::vector<ParticleSystem*>& systems, float deltaTime, float density,
              std::vector<DrawParticle>& out);

    /// Live particles over every system.
    std::size_t liveCount() const;

private:
    struct Particle {
        Vector3 position;
        Vector3 velocity;
        float age = 0.0f;
        float lifetime = 1.0f;
        float size = 0.1f;
        Color color = Color::White();
    };
    struct Emitter {
        std::uint64_t serial = 0;
        std::uint64_t random = 0;
        float pending = 0.0f; // fraction of a particle owed to the next frame
        bool seen = false;
        std::vector<Particle> particles;
    };

    Emitter& EmitterFor(const ParticleSystem& system);
    static float NextUnit(std::uint64_t& state);
    static void Emit(const ParticleSystem& system, Emitter& emitter);

    std::vector<Emitter> emitters_;
};

} // namespace render
} // namespace dino
