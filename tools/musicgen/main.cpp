// dinogrove-musicgen: writes the game's music tracks as OGG Vorbis files. The build runs it to
// fill assets/sounds/music in the built assets; docs/sounds.md describes each track.

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "tools/musicgen/Composer.h"
#include "tools/musicgen/Mixer.h"
#include "tools/musicgen/Tracks.h"
#include "tools/musicgen/VorbisWriter.h"

// Checks all the names first, then renders and writes one track at a time. Returns 2 for an
// unknown track and 1 when the folder or a file cannot be written; bad options end with CLI11's
// own code.
int main(int argc, char** argv) {
    CLI::App cli{"Synthesizes the Dino Grove music tracks as OGG Vorbis files"};
    std::filesystem::path out;
    std::vector<std::string> names;
    cli.add_option("--out", out, "Folder to write <name>.ogg into")->required();
    cli.add_option("names", names, "Tracks to write (default: all)");
    CLI11_PARSE(cli, argc, argv);

    using namespace dino::musicgen;
    // Pointers into the static list in Tracks(), which stays in place for the whole run.
    std::vector<const TrackRecipe*> chosen;
    for (const std::string& name : names) {
        const TrackRecipe* track = FindTrack(name);
        if (track == nullptr) {
            // Happens before the folder is created, so a mistyped name leaves nothing on disk.
            std::cerr << "'" << name << "': no such track (known:";
            for (const TrackRecipe& known : Tracks()) {
                std::cerr << ' ' << known.name;
            }
            std::cerr << ")\n";
            return 2;
        }
        chosen.push_back(track);
    }
    if (names.empty()) {
        for (const TrackRecipe& track : Tracks()) {
            chosen.push_back(&track);
        }
    }
    std::error_code error;
    // A folder that already exists is not an error.
    std::filesystem::create_directories(out, error);
    if (error) {
        std::cerr << "cannot create " << out.string() << ": " << error.message() << "\n";
        return 1;
    }
    // Stops at the first failure; tracks already written stay.
    for (const TrackRecipe* track : chosen) {
        const StereoSamples samples = Render(*track, Compose(*track));
        if (const std::string problem = WriteVorbis(out / (track->name + ".ogg"), samples); !problem.empty()) {
            std::cerr << track->name << ": " << problem << "\n";
            return 1;
        }
    }
    return 0;
}
