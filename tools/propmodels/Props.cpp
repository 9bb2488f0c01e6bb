#include "tools/propmodels/Props.h"

#include "tools/propmodels/Food.h"
#include "tools/propmodels/GlbWriter.h"
#include "tools/propmodels/PowerUps.h"
#include "tools/propmodels/Trees.h"

namespace dino::props {

const std::vector<PropRecipe>& AllProps() {
    static const std::vector<PropRecipe> props = {
        {"food/berries", "Berries", Placement::Hovering, 200, &BuildBerries},
        {"food/carrots", "Carrots", Placement::Hovering, 200, &BuildCarrots},
        {"food/meat", "Meat", Placement::Hovering, 250, &BuildMeat},
        {"powerups/speed", "SpeedBolt", Placement::Hovering, 200, &BuildSpeedBolt},
        {"powerups/heal", "HealCross", Placement::Hovering, 200, &BuildHealCross},
        {"powerups/levelup", "LevelArrow", Placement::Hovering, 200, &BuildLevelArrow},
        {"trees/broadleaf", "Broadleaf", Placement::OnGround, 300, &BuildBroadleafTree},
        {"trees/pine", "Pine", Placement::OnGround, 300, &BuildPine},
        {"trees/bush", "Bush", Placement::OnGround, 100, &BuildBush},
        {"trees/rock", "Rock", Placement::OnGround, 100, &BuildRock},
    };
    return props;
}

const PropRecipe* FindProp(std::string_view id) {
    for (const PropRecipe& recipe : AllProps()) {
        if (recipe.id == id) {
            return &recipe;
        }
    }
    return nullptr;
}

PropModel BuildProp(const PropRecipe& recipe) {
    PropModel prop;
    prop.nodeName = std::string(recipe.nodeName);
    prop.mesh = recipe.build();
    // The builders shape each prop by eye; the ground contact is made exact here. A pickup is also
    // centred on its trigger (and on the axis it spins round); a tree keeps its trunk where the
    // builder put it, on the origin, where its obstacle stands.
    const glm::vec3 low = prop.mesh.Min();
    const glm::vec3 high = prop.mesh.Max();
    if (recipe.placement == Placement::Hovering) {
        prop.mesh.Translate(glm::vec3(-(low.x + high.x) * 0.5f, -low.y, -(low.z + high.z) * 0.5f));
        prop.nodeOffset = glm::vec3(0.0f, -(high.y - low.y) * 0.5f, 0.0f);
    } else {
        prop.mesh.Translate(glm::vec3(0.0f, -low.y, 0.0f));
    }
    return prop;
}

std::string GenerateProp(std::string_view id, const std::filesystem::path& outDir) {
    const PropRecipe* recipe = FindProp(id);
    if (recipe == nullptr) {
        return "unknown prop \"" + std::string(id) + "\" (--list prints the known ones)";
    }
    return WriteGlb(BuildProp(*recipe), outDir / (std::string(id) + ".glb"));
}

} // namespace dino::props
