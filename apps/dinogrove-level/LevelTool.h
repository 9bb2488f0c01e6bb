#pragma once
// dinogrove-level: loads one scene and runs the tree obstacle tool's commands on it, in the order
// given, in one process; optionally writes the scene back.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace dino::level {

/// The tool's menu, as the command line names it.
enum class Command : std::int32_t {
    ExtractBakeDelete = 0,     // "extract-bake-delete": Extract, Bake, and Delete
    ExtractOnly = 1,           // "extract-only": Extract Only
    DeleteColliderObjects = 2, // "delete-collider-objects": Delete Collider Objects
};

struct Options {
    std::string scene;
    std::vector<Command> commands;
    bool save = false;
    std::filesystem::path assetsDir;
};

struct ParseResult {
    enum class Action : std::int32_t { Run = 0, Exit = 1 };
    Action action = Action::Run;
    int exitCode = 0;
    std::string output; // help or the parse error, for Exit
    Options options;
};

/// Parses the command line (program name first).
ParseResult ParseOptions(const std::vector<std::string>& arguments);

/// Runs the commands; returns the process exit code (0: everything done).
int RunLevelTool(const Options& options);

} // namespace dino::level
