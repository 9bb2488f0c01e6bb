#pragma once
// Finds the batch of a (mesh, sub-mesh, smoothness, may cast) key in the list being built, making it when
// it is new. An open-addressing table cleared by a frame stamp, so a steady frame allocates
// nothing (the table grows only when a frame has more batches than any before it).

#include <array>
#include <cstdint>
#include <vector>

#include "platform/DrawList.h"

namespace dino::render {

class BatchTable {
public:
    /// Forgets the previous frame's batches; `out` must have been cleared.
    void Begin();
    /// Adds one instance to the batch of its key in `out`, in the run of the passes that draw it
    /// (`inView`, `inShadow`: at least one). `distance` is the instance's distance from the
    /// camera; the batch keeps the nearest of those in view. `mayCast` keeps things that never
    /// cast (the ground) apart, so their batches are never looked at by the shadow pass.
    void Add(DrawList& out, const Mesh* mesh, std::int32_t subMesh, float smoothness, bool mayCast,
             const DrawInstance& instance, bool inView, bool inShadow, float distance);
    /// Puts every batch's instances in the order the draw list promises and sets its counts.
    void Finish(DrawList& out);

private:
    struct Slot {
        const Mesh* mesh = nullptr;
        std::int32_t subMesh = 0;
        float smoothness = 0.0f;
        bool mayCast = true;
        std::uint32_t stamp = 0;
        std::int32_t batch = 0;
    };
    void Grow();
    std::size_t Hash(const Mesh* mesh, std::int32_t subMesh, float smoothness, bool mayCast) const;
    DrawBatch& Find(DrawList& out, const Mesh* mesh, std::int32_t subMesh, float smoothness, bool mayCast);
    DrawBatch& FindHashed(DrawList& out, const Mesh* mesh, std::int32_t subMesh, float smoothness, bool mayCast);

    std::vector<Slot> slots_;
    // Per batch of this frame, the run of each instance (0 view only, 1 both, 2 shadow only),
    // and the counts of each run.
    std::vector<std::vector<std::uint8_t>> runs_;
    std::vector<std::array<std::int32_t, 3>> runCounts_;
    std::vector<DrawInstance> sorted_;
    std::uint32_t stamp_ = 0;
    std::size_t used_ = 0;
    // The key found last: renderers of one kind tend to sit next to each other in the registry,
    // so most instances skip the hash.
    Slot last_;
    bool hasLast_ = false;
};

} // namespace dino::render
