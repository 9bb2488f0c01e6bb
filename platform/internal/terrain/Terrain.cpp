/*
 * Fills a terrain component from its heights and trees files and answers height queries on the
 * result. Describe registers LoadTerrainFiles to run after loading; it reads and checks both files
 * before it passes anything to SetHeights and SetTreeInstances, so a fault leaves the earlier
 * heights and trees in place. Heights are kept as fractions 0..1, row by row, and scaled by size.y
 * only when sampled. Both setters and RefreshPrototypes raise dataVersion_, so a changed number
 * means that data derived from the terrain is out of date.
 */
#include "platform/Terrain.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <filesystem>

#include "platform/AssetPaths.h"
#include "platform/ObjectTemplate.h"
#include "platform/SceneObject.h"
#include "platform/TerrainFiles.h"

namespace dino {
namespace {

// Scene data may only name files inside the assets folder; anything else reads as "not there".
std::string AssetPath(const AssetContext& context, const std::string& file, std::string& error) {
    return ResolveAssetPath(context.assetsDir, file, error).string();
}

// The tolerance is a thousandth of b, but at least 0.001: against 1000 a difference of 1 passes,
// against 0.5 only 0.001. NaN never matches.
bool SameExtent(float a, float b) {
    return std::abs(a - b) <= 0.001f * std::max(1.0f, std::abs(b));
}

std::string SizeText(const Vector3& size) {
    return std::to_string(size.x) + " x " + std::to_string(size.y) + " x " + std::to_string(size.z);
}

// Tree positions are fractions of the terrain and prototype indices point into its template list,
// so a trees file made for another terrain would put trees (and their obstacles) in the wrong place.
std::string CheckTreesFit(const Terrain& terrain, const TreesFileData& trees, const std::string& path) {
    const Vector3& size = terrain.size;
    if (!SameExtent(trees.terrainSize.x, size.x) || !SameExtent(trees.terrainSize.y, size.y) ||
        !SameExtent(trees.terrainSize.z, size.z)) {
        return path + ": was made for a terrain of " + SizeText(trees.terrainSize) + ", this terrain is " +
               SizeText(size);
    }
    const std::vector<const ObjectTemplate*>& templates = terrain.prototypeTemplates;
    // Equal counts are also what keeps trees.prototypes[i] in range in the loop below.
    if (trees.prototypes.size() != templates.size()) {
        return path + ": names " + std::to_string(trees.prototypes.size()) + " tree prototypes, the terrain lists " +
               std::to_string(templates.size());
    }
    for (std::size_t i = 0; i < templates.size(); ++i) {
        // Names are compared slot by slot because trees refer to prototypes by index; the same
        // names in another order would swap the trees. A null template has no name to compare, so
        // its slot is passed over.
        if (templates[i] != nullptr && templates[i]->root().name() != trees.prototypes[i]) {
            return path + ": tree prototype " + std::to_string(i) + " is \"" + trees.prototypes[i] +
                   "\", the terrain's template there is \"" + templates[i]->root().name() + "\"";
        }
    }
    return {};
}

// The loader puts the scene file and the component's path in front of a returned message; a fault
// in a data file also names that file.
std::string LoadTerrainFiles(Component& component, const AssetContext& context) {
    auto& terrain = static_cast<Terrain&>(component);
    // Comes before the file checks, so the prototype list follows prototypeTemplates even when a
    // file then fails to load.
    terrain.RefreshPrototypes();
    if (terrain.heightsFile.empty()) {
        return "heightsFile is empty: a terrain needs its heights";
    }
    std::string pathError;
    const std::string heightsPath = AssetPath(context, terrain.heightsFile, pathError);
    if (!pathError.empty()) {
        return "heightsFile: " + pathError;
    }
    HeightsFileResult heights = ReadHeightsFile(heightsPath);
    if (!heights.ok()) {
        return heights.error;
    }
    // The trees file is optional. Without one this stays empty, and the call at the end clears the
    // trees of an earlier load.
    TreesFileData trees;
    if (!terrain.treesFile.empty()) {
        const std::string path = AssetPath(context, terrain.treesFile, pathError);
        if (!pathError.empty()) {
            return "treesFile: " + pathError;
        }
        TreesFileResult read = ReadTreesFile(path);
        if (!read.ok()) {
            return read.error;
        }
        if (std::string fault = CheckTreesFit(terrain, read.trees, path); !fault.empty()) {
            return fault;
        }
        trees = std::move(read.trees);
    }
    // Nothing below can return a fault, so heights and trees are replaced together or not at all.
    terrain.SetHeights(heights.grid.resolution, heights.grid.Fractions());
    terrain.SetTreeInstances(std::move(trees.instances));
    return {};
}

// Position along one axis as a fraction 0..1 of the extent; NaN and degenerate extents give 0.
float EdgeClamped(float offset, float extent) {
    const float t = extent > 0.0f ? offset / extent : 0.0f;
    // Written as a negated test so that NaN, for which every comparison is false, ends up here
    // too. With an extent of 100, an offset of 25 gives 0.25, -5 gives 0 and 130 gives 1.
    if (!(t > 0.0f)) {
        return 0.0f;
    }
    return std::min(t, 1.0f);
}

// The same clamp for a value that is already a fraction: NaN and negatives become 0, anything
// above 1 becomes 1.
float Sanitised(float fraction) {
    if (!(fraction > 0.0f)) {
        return 0.0f;
    }
    return std::min(fraction, 1.0f);
}

} // namespace

void Terrain::Describe(ComponentTypeBuilder<Terrain>& type) {
    type.Name("Terrain")
        // Heights scale by size.y and the grid spreads over x and z; collision needs a real extent.
        .Field("size", &Terrain::size)
        .Range(0.01, 1e5)
        .Field("heightsFile", &Terrain::heightsFile)
        .Field("treesFile", &Terrain::treesFile)
        .Field("treePrototypes", &Terrain::prototypeTemplates)
        .Required()
        .Field("preserveTreePrototypeLayers", &Terrain::preserveTreePrototypeLayers)
        .AfterLoad(&LoadTerrainFiles);
}

Vector3 Terrain::GetPosition() const {
    return transform().position();
}

float Terrain::HeightFraction(std::int32_t column, std::int32_t row) const {
    assert(column >= 0 && column < resolution_ && row >= 0 && row < resolution_);
    // Has to come before the clamps, which have no valid range on an empty grid.
    if (resolution_ <= 0) {
        return 0.0f;
    }
    column = std::clamp(column, 0, resolution_ - 1);
    row = std::clamp(row, 0, resolution_ - 1);
    return heights_[static_cast<std::size_t>(row) * static_cast<std::size_t>(resolution_) +
                    static_cast<std::size_t>(column)];
}

// Blends the four samples around the point, in world height; worldPoint.y is not used. A point
// outside the terrain takes the height of the nearest edge. With resolution 3 and size.x 100, a
// point 75 from the corner gives gx = 1.5, so column 1 and tx = 0.5.
float Terrain::SampleHeight(const Vector3& worldPoint) const {
    const Vector3 corner = GetPosition();
    // Fewer than two samples a side make no cell to blend in. A single sample gives a flat terrain
    // at its height, and no samples give the height of the corner.
    if (resolution_ < 2) {
        return corner.y + (resolution_ == 1 ? heights_[0] * size.y : 0.0f);
    }
    const auto last = static_cast<float>(resolution_ - 1);
    const float gx = EdgeClamped(worldPoint.x - corner.x, size.x) * last;
    const float gz = EdgeClamped(worldPoint.z - corner.z, size.z) * last;
    // On the far edge gx equals last: at resolution 3 that is 2, which is capped to column 1 with
    // tx = 1, so column + 1 still lies in the grid.
    const std::int32_t column = std::min(static_cast<std::int32_t>(gx), resolution_ - 2);
    const std::int32_t row = std::min(static_cast<std::int32_t>(gz), resolution_ - 2);
    const float tx = gx - static_cast<float>(column);
    const float tz = gz - static_cast<float>(row);
    const float near = HeightFraction(column, row) * (1.0f - tx) + HeightFraction(column + 1, row) * tx;
    const float far = HeightFraction(column, row + 1) * (1.0f - tx) + HeightFraction(column + 1, row + 1) * tx;
    // With near 0.2, far 0.6, tz 0.25 and size.y 10, the blend is 0.15 + 0.15 = 0.3, which is 3
    // above the corner.
    return corner.y + (near * (1.0f - tz) + far * tz) * size.y;
}

// Keeps the rule that heights_ holds exactly resolution_ squared values, which the index
// arithmetic in HeightFraction depends on. Where asserts are compiled out, a mismatched call
// leaves an empty terrain instead of the old one.
void Terrain::SetHeights(std::int32_t resolution, std::vector<float> fractions) {
    const bool valid = resolution >= 0 &&
                       fractions.size() == static_cast<std::size_t>(resolution) * static_cast<std::size_t>(resolution);
    assert(valid && "SetHeights needs resolution² fractions");
    if (!valid) {
        resolution = 0;
        fractions.clear();
    }
    // Clamped once here, so readers of heights_ can count on 0..1 without testing for NaN.
    std::transform(fractions.begin(), fractions.end(), fractions.begin(), Sanitised);
    resolution_ = resolution;
    heights_ = std::move(fractions);
    ++dataVersion_;
}

void Terrain::SetTreeInstances(std::vector<TreeInstance> instances) {
    instances_ = std::move(instances);
    ++dataVersion_;
}

// Null templates keep their place, so an index means the same slot in prototypes_ and
// prototypeTemplates. Call it again after changing prototypeTemplates, since the copy does not
// follow by itself.
void Terrain::RefreshPrototypes() {
    prototypes_.clear();
    for (const ObjectTemplate* prefab : prototypeTemplates) {
        prototypes_.push_back(TreePrototype{prefab});
    }
    ++dataVersion_;
}

void RegisterTerrainComponents(ComponentRegistry& registry) {
    registry.Add<Terrain>();
}

} // namespace dino
