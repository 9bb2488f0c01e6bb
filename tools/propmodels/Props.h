#pragma once
// The catalogue of generated props: each id names a file under models/props/ ("food/berries" is
// models/props/food/berries.glb), how to build it and how many triangles it may use.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tools/propmodels/PropModel.h"

namespace dino::props {

/// Where the game holds a prop's object, which decides where its mesh hangs from the node.
enum class Placement {
    OnGround, ///< planted by the terrain: the mesh stands at the object's origin
    Hovering, ///< a pickup held in the air: the mesh's middle is at the object's origin
};

struct PropRecipe {
    std::string_view id;       ///< the file's path below models/props/, without ".glb"
    std::string_view nodeName; ///< the node the importer turns into a child object
    Placement placement = Placement::OnGround;
    std::size_t triangleBudget = 0;
    FacetMesh (*build)() = nullptr;
};

/// Every prop, in a fixed order.
const std::vector<PropRecipe>& AllProps();
/// The recipe called `id`, or null.
const PropRecipe* FindProp(std::string_view id);

/// Builds the prop: its mesh set on the ground (a pickup's also centred on x and z), hung from its node.
PropModel BuildProp(const PropRecipe& recipe);

/// Builds the prop called `id` and writes it to `outDir`/<id>.glb. Returns "" or a message.
std::string GenerateProp(std::string_view id, const std::filesystem::path& outDir);

} // namespace dino::props
