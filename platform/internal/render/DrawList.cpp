#include "platform/DrawList.h"

namespace dino {

void DrawList::Clear() {
    // The inner lists keep their memory too: emptied batches and skinned draws wait in the spare
    // lists for the next build instead of being freed and allocated again.
    for (DrawBatch& batch : batches) {
        batch.instances.clear();
        spareBatches.push_back(std::move(batch));
    }
    batches.clear();
    for (SkinnedDraw& draw : skinned) {
        draw.skinMatrices.clear();
        draw.blendWeights.clear();
        draw.colors.clear();
        draw.smoothness.clear();
        spareSkinned.push_back(std::move(draw));
    }
    skinned.clear();
    particles.clear();
    blobShadows.clear();
    hasCamera = false;
    view = {};
    light = {};
    environment = {};
    quality = {};
    stats = {};
}

} // namespace dino
