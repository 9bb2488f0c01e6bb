/*
 * Groups draw instances into batches by key and orders each batch by the passes that draw it. A
 * frame runs Begin, then Add for each instance, then Finish once. Add finds or makes the batch,
 * first by comparing with the last key, then through the hash table, and records the instance's
 * run in a list parallel to the batch's instances. Finish sorts by those runs but leaves runs_ as
 * it was, so the two no longer match afterwards. Slots, runs and counts refer to a batch by its
 * index in the draw list.
 */
#include "platform/internal/render/BatchTable.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace dino::render {

void BatchTable::Begin() {
    ++stamp_;
    used_ = 0;
    hasLast_ = false;
    // Stamp 0 marks a slot that was never filled, so live stamps start at 1.
    if (stamp_ == 0) { // wrapped: old stamps could match again
        for (Slot& slot : slots_) {
            slot.stamp = 0;
        }
        stamp_ = 1;
    }
    if (slots_.empty()) {
        // The size must stay a power of two, because Hash and the probing wrap with size - 1. Grow
        // keeps this by doubling.
        slots_.resize(256);
    }
}

std::size_t BatchTable::Hash(const Mesh* mesh, std::int32_t subMesh, float smoothness, bool mayCast) const {
    std::uint64_t h = reinterpret_cast<std::uintptr_t>(mesh);
    h ^= static_cast<std::uint64_t>(static_cast<std::uint32_t>(subMesh)) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(smoothness)) << 17;
    h ^= mayCast ? 0x5bd1e995ull : 0;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return static_cast<std::size_t>(h) & (slots_.size() - 1);
}

DrawBatch& BatchTable::Find(DrawList& out, const Mesh* mesh, std::int32_t subMesh, float smoothness, bool mayCast) {
    if (hasLast_ && last_.mesh == mesh && last_.subMesh == subMesh && last_.smoothness == smoothness &&
        last_.mayCast == mayCast) {
        return out.batches[static_cast<std::size_t>(last_.batch)];
    }
    DrawBatch& batch = FindHashed(out, mesh, subMesh, smoothness, mayCast);
    // The batch is kept as an index because a later push may move the batches in memory. last_ is
    // a copy of the key, so it also survives Grow.
    last_ = {mesh, subMesh, smoothness, mayCast, stamp_, static_cast<std::int32_t>(&batch - out.batches.data())};
    hasLast_ = true;
    return batch;
}

DrawBatch& BatchTable::FindHashed(DrawList& out, const Mesh* mesh, std::int32_t subMesh, float smoothness,
                                  bool mayCast) {
    // Keeps at most half the slots live, so a probe always reaches a stale one and ends. With 256
    // slots, 128 batches fit; the next hashed lookup sees 129 * 2 = 258 and doubles the table.
    if ((used_ + 1) * 2 > slots_.size()) {
        Grow();
    }
    std::size_t at = Hash(mesh, subMesh, smoothness, mayCast);
    while (true) {
        Slot& slot = slots_[at];
        // Slots are never freed during a frame, so the first stale slot on the probe path proves
        // the key is new.
        if (slot.stamp != stamp_) {
            const auto index = static_cast<std::int32_t>(out.batches.size());
            slot = {mesh, subMesh, smoothness, mayCast, stamp_, index};
            ++used_;
            // A spare batch brings the instance storage it already had; its old contents are reset
            // below.
            if (!out.spareBatches.empty()) {
                out.batches.push_back(std::move(out.spareBatches.back()));
                out.spareBatches.pop_back();
            } else {
                out.batches.emplace_back();
            }
            // runs_ never shrinks, so each index keeps its capacity from earlier frames.
            if (runs_.size() <= static_cast<std::size_t>(index)) {
                runs_.resize(static_cast<std::size_t>(index) + 1);
                runCounts_.resize(runs_.size());
            }
            runs_[static_cast<std::size_t>(index)].clear();
            runCounts_[static_cast<std::size_t>(index)] = {0, 0, 0};
            DrawBatch& batch = out.batches.back();
            batch.mesh = mesh;
            batch.subMesh = subMesh;
            batch.smoothness = smoothness;
            batch.instances.clear();
            batch.nearestDistance = std::numeric_limits<float>::max();
            return batch;
        }
        if (slot.mesh == mesh && slot.subMesh == subMesh && slot.smoothness == smoothness && slot.mayCast == mayCast) {
            return out.batches[static_cast<std::size_t>(slot.batch)];
        }
        at = (at + 1) & (slots_.size() - 1);
    }
}

void BatchTable::Add(DrawList& out, const Mesh* mesh, std::int32_t subMesh, float smoothness, bool mayCast,
                     const DrawInstance& instance, bool inView, bool inShadow, float distance) {
    DrawBatch& batch = Find(out, mesh, subMesh, smoothness, mayCast);
    const auto index = static_cast<std::size_t>(&batch - out.batches.data());
    const std::uint8_t run = inView ? (inShadow ? 1 : 0) : 2;
    batch.instances.push_back(instance);
    runs_[index].push_back(run);
    ++runCounts_[index][run];
    // Instances drawn only for shadows don't count, so a batch with nothing in view keeps the
    // largest float.
    if (inView && distance < batch.nearestDistance) {
        batch.nearestDistance = distance;
    }
}

void BatchTable::Finish(DrawList& out) {
    for (std::size_t b = 0; b < out.batches.size(); ++b) {
        DrawBatch& batch = out.batches[b];
        // With counts {2, 3, 1}, shadowFirst is 2, viewCount is 5 and castsShadows is true. The
        // runs then start at 0, 2 and 5, so the instances in both passes sit in the middle, and
        // the view and the shadow pass each read one contiguous range.
        const std::array<std::int32_t, 3>& counts = runCounts_[b];
        batch.shadowFirst = counts[0];
        batch.viewCount = counts[0] + counts[1];
        batch.castsShadows = counts[1] + counts[2] > 0;
        batch.shadowOnly = batch.viewCount == 0;
        const std::int32_t mixed = (counts[0] > 0) + (counts[1] > 0) + (counts[2] > 0);
        if (mixed < 2) {
            continue; // already in order
        }
        // A counting sort into the three runs, keeping each run's order.
        std::array<std::int32_t, 3> next = {0, counts[0], counts[0] + counts[1]};
        sorted_.resize(batch.instances.size());
        const std::vector<std::uint8_t>& runs = runs_[b];
        for (std::size_t i = 0; i < batch.instances.size(); ++i) {
            sorted_[static_cast<std::size_t>(next[runs[i]]++)] = batch.instances[i];
        }
        // The sorted copy becomes the batch's, and the batch's storage the scratch for the next.
        batch.instances.swap(sorted_);
    }
}

// Reinserts only this frame's slots; those with older stamps are dropped. Batch indices are copied
// unchanged, so the draw list isn't touched and used_ stays right.
void BatchTable::Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.size() * 2, Slot{});
    for (const Slot& slot : old) {
        if (slot.stamp != stamp_) {
            continue;
        }
        std::size_t at = Hash(slot.mesh, slot.subMesh, slot.smoothness, slot.mayCast);
        // No key comparison is needed, since the live keys are already distinct.
        while (slots_[at].stamp == stamp_) {
            at = (at + 1) & (slots_.size() - 1);
        }
        slots_[at] = slot;
    }
}

} // namespace dino::render
