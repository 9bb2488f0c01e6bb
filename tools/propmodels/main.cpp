// dinogrove-props: writes the .glb model of each named prop (all of them when none is named) into
// the output folder, e.g. food/berries to <out>/food/berries.glb. The build runs it; it can also be
// run by hand to inspect a model.

#include <cstdio>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/propmodels/Props.h"

int main(int argc, char** argv) {
    CLI::App app{"Writes the food, power-up, tree and rock models (.glb) of Dino Grove"};
    std::string outDir;
    std::vector<std::string> ids;
    bool list = false;
    app.add_option("--out", outDir, "Folder the .glb files are written to (models/props of the assets)");
    app.add_option("props", ids, "Prop ids, e.g. food/berries (default: every prop)");
    app.add_flag("--list", list, "Print the prop ids and exit");
    CLI11_PARSE(app, argc, argv);

    if (list) {
        for (const auto& recipe : dino::props::AllProps()) {
            std::printf("%.*s\n", static_cast<int>(recipe.id.size()), recipe.id.data());
        }
        return 0;
    }
    if (outDir.empty()) {
        std::fprintf(stderr, "dinogrove-props: --out is required\n");
        return 2;
    }
    if (ids.empty()) {
        for (const auto& recipe : dino::props::AllProps()) {
            ids.emplace_back(recipe.id);
        }
    }
    // Every id is checked before anything is written, so a typo leaves no half-made set behind.
    for (const std::string& id : ids) {
        if (dino::props::FindProp(id) == nullptr) {
            std::fprintf(stderr, "dinogrove-props: unknown prop \"%s\" (--list prints the known ones)\n", id.c_str());
            return 1;
        }
    }
    for (const std::string& id : ids) {
        const std::string error = dino::props::GenerateProp(id, outDir);
        if (!error.empty()) {
            std::fprintf(stderr, "dinogrove-props: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
