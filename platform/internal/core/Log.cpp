/*
 * Writes log lines to standard error and, while one is open, to a log file. The entry points share
 * one LogState and hold its mutex while they use it, so lines from different threads do not mix.
 * The quiet and info switches affect the console alone; the file gets every line.
 */
#include "platform/Log.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>

namespace dino {
namespace {

struct LogState {
    std::mutex mutex;
    std::ofstream file;
    bool quiet = false;
    bool consoleInfo = true;
};

LogState& State() {
    // Built on first use, so logging also works from constructors of other static objects.
    static LogState state;
    return state;
}

void Write(std::string_view prefix, std::string_view line, bool info = false) {
    LogState& state = State();
    const std::lock_guard lock(state.mutex);
    if (!state.quiet && (!info || state.consoleInfo)) {
        std::cerr << prefix << line << '\n';
    }
    if (state.file.is_open()) {
        state.file << prefix << line << '\n';
        // Flushing after each line keeps the last lines in the file if the process crashes.
        state.file.flush();
    }
}

} // namespace

bool Log::OpenFile(const std::filesystem::path& dataDir) {
    LogState& state = State();
    const std::lock_guard lock(state.mutex);
    // Opening a stream that is already open fails, so closing first lets a second call switch
    // folders.
    state.file.close();
    state.file.open(dataDir / "log.txt", std::ios::out | std::ios::trunc);
    return state.file.is_open();
}

void Log::CloseFile() {
    LogState& state = State();
    const std::lock_guard lock(state.mutex);
    state.file.close();
}

void Log::SetQuiet(bool quiet) {
    LogState& state = State();
    const std::lock_guard lock(state.mutex);
    state.quiet = quiet;
}

void Log::SetConsoleShowsInfo(bool show) {
    LogState& state = State();
    const std::lock_guard lock(state.mutex);
    state.consoleInfo = show;
}

void Log::Info(std::string_view line) {
    Write("", line, true);
}

void Log::Warning(std::string_view line) {
    Write("warning: ", line);
}

void Log::Exception(std::string_view context, const std::exception& error) {
    Write("exception: ", std::string(context) + ": " + error.what());
}

void Log::Error(std::string_view line) {
    Write("exception: ", line);
}

} // namespace dino
