// dinogrove-mapgen: writes the grove map's terrain heights and tree instances. Run by hand when the
// map's design changes and commit the two files; docs/map.md has the command.

#include <CLI/CLI.hpp>
#include <array>
#include <iostream>

#include "tools/mapgen/MapGenerator.h"

namespace {

// Counts the trees from the file just written rather than from memory, so the summary shows what a
// reader of the file will get. A failed read is only reported; it does not change the exit code.
void PrintSummary(const dino::mapgen::MapSettings& settings, std::uint32_t seed,
                  const std::filesystem::path& directory) {
    const auto trees = dino::ReadTreesFile((directory / dino::mapgen::kTreesFileName).string());
    if (!trees.ok()) {
        std::cerr << trees.error << '\n';
        return;
    }
    std::array<int, dino::mapgen::kTreeKindCount> counts{};
    for (const auto& tree : trees.trees.instances) {
        ++counts[static_cast<std::size_t>(tree.prototypeIndex)];
    }
    std::cout << "seed " << seed << ": wrote " << (directory / dino::mapgen::kHeightsFileName).string() << " ("
              << settings.resolution << "x" << settings.resolution << ") and "
              << (directory / dino::mapgen::kTreesFileName).string() << " (" << trees.trees.instances.size()
              << " trees:";
    // One index serves both the counts and the names, so prototypeNames must stay in the order of
    // TreeKind.
    for (std::size_t kind = 0; kind < counts.size(); ++kind) {
        std::cout << ' ' << counts[kind] << ' ' << settings.prototypeNames[kind];
    }
    std::cout << ")\n";
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Writes the grove map: terrain heights and tree instances."};
    std::uint32_t seed = dino::mapgen::kGroveSeed;
    std::filesystem::path directory = "assets/terrain";
    app.add_option("--seed", seed, "generator seed")->capture_default_str();
    app.add_option("--out", directory, "folder that receives the map files")->capture_default_str();
    // The macro returns from main by itself on a bad option or on --help, with the exit code the
    // library picks.
    CLI11_PARSE(app, argc, argv);

    const dino::mapgen::MapSettings settings;
    std::error_code code;
    // The error_code overload reports failure without throwing, so a missing or unreadable path
    // ends here too. The folder is not created.
    if (!std::filesystem::is_directory(directory, code)) {
        std::cerr << directory.string() << ": is not a folder\n";
        return 1;
    }
    // An empty list means success; otherwise every fault is printed before the program ends with
    // 1.
    const std::vector<std::string> faults = dino::mapgen::WriteMap(settings, seed, directory);
    for (const std::string& fault : faults) {
        std::cerr << "seed " << seed << ": " << fault << '\n';
    }
    if (!faults.empty()) {
        return 1;
    }
    PrintSummary(settings, seed, directory);
    return 0;
}
