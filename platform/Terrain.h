#pragma once
// A heightfield terrain with painted trees. The trees are instances of a few tree prototypes (each
// an object template, possibly carrying a navigation obstacle); they are data, not scene objects.
// The terrain's corner sits at its object's world position and it spans `size` from there.
// Heights and tree instances live in data files under assets/ that the scene names; the loader
// reads them when the scene loads (a missing or broken file refuses the scene).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/ComponentType.h"
#include "platform/Math.h"

namespace dino {

class ObjectTemplate;

struct TreePrototype {
    const ObjectTemplate* prefab = nullptr;
};

/// One painted tree. Only position and prototype matter to the game; the rest is its look.
struct TreeInstance {
    Vector3 position; // fractions 0..1 of the terrain size on each axis
    std::int32_t prototypeIndex = 0;
    float widthScale = 1.0f;
    float heightScale = 1.0f;
    float rotation = 0.0f; // radians about +y
    Color color = Color::White();
    Color lightmapColor = Color::White();
};

class Terrain : public Component {
public:
    static void Describe(ComponentTypeBuilder<Terrain>& type);

    // Scene data.
    Vector3 size{200.0f, 12.0f, 200.0f};
    std::string heightsFile; // path under assets/
    std::string treesFile;   // path under assets/; empty: no trees
    std::vector<const ObjectTemplate*> prototypeTemplates;
    bool preserveTreePrototypeLayers = false;

    const std::vector<TreePrototype>& treePrototypes() const { return prototypes_; }
    const std::vector<TreeInstance>& treeInstances() const { return instances_; }
    /// World position of the terrain's corner.
    Vector3 GetPosition() const;
    /// Samples per side of the square height grid (0 before heights are set).
    std::int32_t heightmapResolution() const { return resolution_; }
    /// Height of sample (column x, row z) as a fraction 0..1 of size.y.
    float HeightFraction(std::int32_t column, std::int32_t row) const;
    /// World height of the ground under a world point (bilinear; clamped to the terrain's edges).
    float SampleHeight(const Vector3& worldPoint) const;
    /// Increments when heights or trees change, so services that mirror the terrain can rebuild.
    std::uint32_t dataVersion() const { return dataVersion_; }

    /// Sets the grid (resolution² fractions, row by row along z). Tests and tools use it directly.
    void SetHeights(std::int32_t resolution, std::vector<float> fractions);
    void SetTreeInstances(std::vector<TreeInstance> instances);
    /// Rebuilds treePrototypes() from prototypeTemplates.
    void RefreshPrototypes();

private:
    std::int32_t resolution_ = 0;
    std::vector<float> heights_;
    std::vector<TreePrototype> prototypes_;
    std::vector<TreeInstance> instances_;
    std::uint32_t dataVersion_ = 0;
};

/// Adds the terrain's component types to `registry`, for the scene-data loader.
void RegisterTerrainComponents(ComponentRegistry& registry);

} // namespace dino
