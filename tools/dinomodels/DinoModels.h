#pragma once
// The dinosaur model generator as a library: build a species' model in memory, or write its .glb.
// The dinogrove-models tool and the tests call it; nothing here runs in the game.

#include <filesystem>
#include <string>
#include <string_view>

#include "tools/dinomodels/ModelData.h"
#include "tools/dinomodels/Species.h"

namespace dino::models {

/// The complete model of one species: skinned body with its young shape, eyes, markers and clips.
DinosaurModel BuildModel(const SpeciesDesc& species);
/// Writes `<outDir>/<id>.glb` for the species with that id. Returns "" or a message.
std::string GenerateSpecies(std::string_view id, const std::filesystem::path& outDir);

} // namespace dino::models
