#pragma once
// Finds the batch of a (mesh, sub-mesh, smoothness, passes) key in the list being built, making it when
// it is new. An open-addressing table cleared by a frame stamp, so a steady frame allocates
// nothing (the table grows only when a frame has more batches than any before it).

#include <cstdint>
#include <vector>

#include "platform/DrawList.h"

namespace dino::render {

class BatchTable {
public:
    /// Forgets the previous frame's batches; `out` must have been cleared.
    void Begin();
    /// The batch for the key in `out` (valid until the next new batch). `distance` is the
    /// instance's distance from the camera; the batch keeps the nearest. `shadowOnly` implies
    /// `castsShadows`.
    DrawBatch& Find(DrawList& out, const Mesh* mesh, std::int32_t subMesh, float smoothness, bool castsShadows,
                    bool shadowOnly, float distance);

private:
    struct Slot {
        const Mesh* mesh = nullptr;
        std::int32_t subMesh = 0;
        float smoothness = 0.0f;
        std::uint8_t passes = 0; // bit 0: casts shadows, bit 1: shadow pass only
        std::uint32_t stamp = 0;
        std::int32_t batch = 0;
    };
    void Grow();
    std::size_t Hash(const Mesh* mesh, std::int32_t subMesh, float smoothness, std::uint8_t passes) const;

    std::vector<Slot> slots_;
    std::uint32_t stamp_ = 0;
    std::size_t used_ = 0;
};

} // namespace dino::render
