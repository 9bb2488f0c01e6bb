// dinogrove-models: writes the .glb model of each named dinosaur species (all of them when none is
// named) into the output folder. The build runs it; it can also be run by hand to inspect a model.

#include <cstdio>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/dinomodels/DinoModels.h"

int main(int argc, char** argv) {
    CLI::App app{"Writes the dinosaur models (.glb) of Dino Grove"};
    std::string outDir;
    std::vector<std::string> ids;
    bool list = false;
    app.add_option("--out", outDir, "Folder the .glb files are written to");
    app.add_option("species", ids, "Species ids (default: every species)");
    app.add_flag("--list", list, "Print the species ids and exit");
    CLI11_PARSE(app, argc, argv);

    if (list) {
        for (const auto& species : dino::models::AllSpecies()) {
            std::printf("%s\n", species.id.c_str());
        }
        return 0;
    }
    if (outDir.empty()) {
        std::fprintf(stderr, "dinogrove-models: --out is required\n");
        return 2;
    }
    if (ids.empty()) {
        for (const auto& species : dino::models::AllSpecies()) {
            ids.push_back(species.id);
        }
    }
    for (const std::string& id : ids) {
        const std::string error = dino::models::GenerateSpecies(id, outDir);
        if (!error.empty()) {
            std::fprintf(stderr, "dinogrove-models: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
