// dinogrove: the game, in a window (or headless with --headless). A run ends by printing one JSON
// line with its figures on stdout; everything else goes to stderr and the log.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "apps/dinogrove/GameApp.h"
#include "apps/dinogrove/Options.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    const dino::app::ParseResult parsed =
        dino::app::ParseOptions(arguments, [](const char* name) -> const char* { return std::getenv(name); });
    if (parsed.action == dino::app::ParseResult::Action::Exit) {
        (parsed.exitCode == 0 ? std::cout : std::cerr) << parsed.output;
        return parsed.exitCode;
    }
    return dino::app::RunGame(parsed.options, std::cout);
}
