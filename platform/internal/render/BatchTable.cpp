#include "platform/internal/render/BatchTable.h"

#include <bit>
#include <cstring>

namespace dino::render {

void BatchTable::Begin() {
    ++stamp_;
    used_ = 0;
    if (stamp_ == 0) { // wrapped: old stamps could match again
        for (Slot& slot : slots_) {
            slot.stamp = 0;
        }
        stamp_ = 1;
    }
    if (slots_.empty()) {
        slots_.resize(256);
    }
}

std::size_t BatchTable::Hash(const Mesh* mesh, std::int32_t subMesh, float smoothness, std::uint8_t passes) const {
    std::uint64_t h = reinterpret_cast<std::uintptr_t>(mesh);
    h ^= static_cast<std::uint64_t>(static_cast<std::uint32_t>(subMesh)) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(smoothness)) << 17;
    h ^= static_cast<std::uint64_t>(passes) * 0x5bd1e995ull;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return static_cast<std::size_t>(h) & (slots_.size() - 1);
}

DrawBatch& BatchTable::Find(DrawList& out, const Mesh* mesh, std::int32_t subMesh, float smoothness, bool castsShadows,
                            bool shadowOnly, float distance) {
    if ((used_ + 1) * 2 > slots_.size()) {
        Grow();
    }
    const auto passes = static_cast<std::uint8_t>((castsShadows || shadowOnly ? 1 : 0) | (shadowOnly ? 2 : 0));
    std::size_t at = Hash(mesh, subMesh, smoothness, passes);
    while (true) {
        Slot& slot = slots_[at];
        if (slot.stamp != stamp_) {
            slot = {mesh, subMesh, smoothness, passes, stamp_, static_cast<std::int32_t>(out.batches.size())};
            ++used_;
            if (!out.spareBatches.empty()) {
                out.batches.push_back(std::move(out.spareBatches.back()));
                out.spareBatches.pop_back();
            } else {
                out.batches.emplace_back();
            }
            DrawBatch& batch = out.batches.back();
            batch.mesh = mesh;
            batch.subMesh = subMesh;
            batch.smoothness = smoothness;
            batch.castsShadows = (passes & 1) != 0;
            batch.shadowOnly = shadowOnly;
            batch.instances.clear();
            batch.nearestDistance = distance;
            return batch;
        }
        if (slot.mesh == mesh && slot.subMesh == subMesh && slot.smoothness == smoothness && slot.passes == passes) {
            DrawBatch& batch = out.batches[static_cast<std::size_t>(slot.batch)];
            if (distance < batch.nearestDistance) {
                batch.nearestDistance = distance;
            }
            return batch;
        }
        at = (at + 1) & (slots_.size() - 1);
    }
}

void BatchTable::Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.size() * 2, Slot{});
    for (const Slot& slot : old) {
        if (slot.stamp != stamp_) {
            continue;
        }
        std::size_t at = Hash(slot.mesh, slot.subMesh, slot.smoothness, slot.passes);
        while (slots_[at].stamp == stamp_) {
            at = (at + 1) & (slots_.size() - 1);
        }
        slots_[at] = slot;
    }
}

} // namespace dino::render
