#pragma once
// Runs the dinogrove executable as a player or a script does and collects what it printed.

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

namespace dino::test {

struct Outcome {
    int exitCode = -1;
    std::string out;
};

/// Runs `prefix` (a wrapper such as "xvfb-run -a" or "env -u DISPLAY", or empty), the game and
/// `arguments`; stderr goes to `errFile` so stdout holds only the summary.
inline Outcome RunGame(const std::string& prefix, const std::string& arguments, const std::filesystem::path& errFile) {
    const std::string command =
        prefix + " " + std::string(DINOGROVE_GAME_BINARY) + " " + arguments + " 2>" + errFile.string();
    Outcome run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
        run.out += buffer.data();
    }
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace dino::test
