#include "platform/internal/navigation/NavMeshData.h"

#include <cmath>
#include <string_view>

#include <fmt/format.h>

namespace dino {
namespace {

std::string OutOfRange(std::string_view name, float lo, float hi) {
    return fmt::format("{} must lie in [{}, {}]", name, lo, hi);
}

bool InRange(float value, float lo, float hi) {
    return std::isfinite(value) && value >= lo && value <= hi;
}

} // namespace

std::string CheckBakeSettings(const NavMeshBakeSettings& s) {
    // The bounds keep the voxel grid of one tile small enough for 16-bit cell coordinates and
    // reject values no designer means (a negative radius, a 90 degree slope).
    struct Range {
        std::string_view name;
        float value;
        float lo;
        float hi;
    };
    const Range ranges[] = {
        {"agentRadius", s.agentRadius, 0.0f, 50.0f},
        {"agentHeight", s.agentHeight, 0.01f, 100.0f},
        {"agentMaxClimb", s.agentMaxClimb, 0.0f, 100.0f},
        {"agentMaxSlope", s.agentMaxSlope, 0.0f, 89.9f},
        {"cellSize", s.cellSize, 0.02f, 10.0f},
        {"cellHeight", s.cellHeight, 0.01f, 10.0f},
        {"tileSize", static_cast<float>(s.tileSize), 16.0f, 1024.0f},
        {"minRegionSize", static_cast<float>(s.minRegionSize), 0.0f, 1000.0f},
        {"mergeRegionSize", static_cast<float>(s.mergeRegionSize), 0.0f, 1000.0f},
        {"maxEdgeLength", s.maxEdgeLength, 0.0f, 1000.0f},
        {"maxEdgeError", s.maxEdgeError, 0.0f, 100.0f},
        {"detailSampleDistance", s.detailSampleDistance, 0.0f, 1000.0f},
        {"detailMaxError", s.detailMaxError, 0.0f, 1000.0f},
    };
    for (const Range& r : ranges) {
        if (!InRange(r.value, r.lo, r.hi)) {
            return OutOfRange(r.name, r.lo, r.hi);
        }
    }
    // The voxel pass needs at least three cells of head room to tell floors from ceilings.
    if (std::ceil(s.agentHeight / s.cellHeight) < 3.0f) {
        return "agentHeight must be at least 3 cellHeight";
    }
    if (std::ceil(s.agentRadius / s.cellSize) * 2.0f >= static_cast<float>(s.tileSize)) {
        return "agentRadius must be less than half a tile (tileSize × cellSize / 2)";
    }
    return {};
}

} // namespace dino
