/*
 * Builds in the order the inputs need: joints first, then the body and eyes placed from them, then
 * the clips.
 */
#include "tools/dinomodels/DinoModels.h"

#include "tools/dinomodels/BodyBuilder.h"
#include "tools/dinomodels/ClipBuilder.h"
#include "tools/dinomodels/EyeBuilder.h"
#include "tools/dinomodels/GltfWriter.h"

namespace dino::models {

DinosaurModel BuildModel(const SpeciesDesc& species) {
    DinosaurModel model;
    model.id = species.id;
    model.displayName = species.displayName;
    model.jointPositions = PlaceJoints(species);
    model.body = BuildBody(species, model.jointPositions, &model.bodyParts);
    EyeSet eyes = BuildEyes(species, model.jointPositions);
    model.eyeLeft = std::move(eyes.left);
    model.eyeRight = std::move(eyes.right);
    model.eyeLeftPose = eyes.leftPose;
    model.eyeRightPose = eyes.rightPose;
    model.markers = std::move(eyes.markers);
    // Needs the finished mesh with its young shape: every key is skinned at both ages to find the
    // height at which the lower of the two touches the ground.
    model.clips = BuildClips(species, model.jointPositions, model.body);
    return model;
}

std::string GenerateSpecies(std::string_view id, const std::filesystem::path& outDir) {
    // An unknown id ends here with a message, before anything is built or written.
    const SpeciesDesc* species = FindSpecies(id);
    if (species == nullptr) {
        return "unknown species \"" + std::string(id) + "\"";
    }
    return WriteGlb(BuildModel(*species), outDir / (species->id + ".glb"));
}

} // namespace dino::models
