// dinogrove-level SCENE COMMAND... [--save] [--assets DIR]: the level tool. Log lines go to the
// console with their colour markup shown as terminal colour, or stripped when not on a terminal.
#include <iostream>
#include <string>
#include <vector>

#include "apps/dinogrove-level/ConsoleMarkup.h"
#include "apps/dinogrove-level/LevelTool.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    const dino::level::ParseResult parsed = dino::level::ParseOptions(arguments);
    if (parsed.action == dino::level::ParseResult::Action::Exit) {
        (parsed.exitCode == 0 ? std::cout : std::cerr) << parsed.output;
        return parsed.exitCode;
    }
    const dino::level::LogConsole console;
    return dino::level::RunLevelTool(parsed.options);
}
