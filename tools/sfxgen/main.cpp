// dinogrove-sfxgen: writes the game's sound effects as WAV files. The build runs it to fill
// assets/sounds in the built assets; docs/sounds.md describes each sound.

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "tools/sfxgen/SoundEffects.h"
#include "tools/sfxgen/WavWriter.h"

namespace {

// Checks every name before writing anything, so a typo leaves no half-made folder of sounds.
bool AllKnown(const std::vector<std::string>& names) {
    bool known = true;
    for (const std::string& name : names) {
        if (dino::sfxgen::FindSoundEffect(name) == nullptr) {
            std::cerr << "'" << name << "': no such sound (known:";
            for (const auto& effect : dino::sfxgen::SoundEffects()) {
                std::cerr << ' ' << effect.name;
            }
            std::cerr << ")\n";
            known = false;
        }
    }
    return known;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Writes the game's sound effects as 16-bit mono WAV files."};
    std::filesystem::path folder = "assets/sounds";
    std::vector<std::string> names;
    app.add_option("--out", folder, "folder that receives <name>.wav (made if missing)")->capture_default_str();
    app.add_option("names", names, "sounds to write (default: all)");
    CLI11_PARSE(app, argc, argv);

    if (names.empty()) {
        for (const auto& effect : dino::sfxgen::SoundEffects()) {
            names.emplace_back(effect.name);
        }
    }
    if (!AllKnown(names)) {
        return 1;
    }
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (code) {
        std::cerr << folder.string() << ": cannot be made (" << code.message() << ")\n";
        return 1;
    }
    for (const std::string& name : names) {
        const dino::sfxgen::SoundEffect& effect = *dino::sfxgen::FindSoundEffect(name);
        const auto bytes = dino::sfxgen::EncodeWav(dino::sfxgen::Render(effect), dino::sfxgen::kSampleRate);
        if (const std::string problem = dino::sfxgen::WriteFile(folder / (name + ".wav"), bytes); !problem.empty()) {
            std::cerr << problem << '\n';
            return 1;
        }
    }
    return 0;
}
