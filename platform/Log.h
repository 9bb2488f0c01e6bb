#pragma once
// The platform log: plain text lines to stderr and, once a data dir is known, to log.txt in it.
// There are three kinds of line: information, warning and exception. A windowed game shows only
// warnings and exceptions on the console (the file keeps everything). Safe to call from any
// thread; lines from different threads never interleave.

#include <exception>
#include <filesystem>
#include <string_view>

namespace dino {

class Log {
public:
    /// Starts appending every later line to `dataDir`/log.txt (the file is truncated first).
    /// Returns false, and keeps logging to stderr only, when the file cannot be opened.
    static bool OpenFile(const std::filesystem::path& dataDir);
    /// Stops writing to the file; stderr goes on.
    static void CloseFile();
    /// Silences stderr (the file still gets every line); tests and benchmarks use it.
    static void SetQuiet(bool quiet);
    /// Whether information lines reach stderr (default true); warnings and exceptions always do,
    /// unless quiet. The file gets every line either way.
    static void SetConsoleShowsInfo(bool show);

    /// Writes one information line.
    static void Info(std::string_view line);
    /// Writes one warning line: something a player may want to know, the game carries on.
    static void Warning(std::string_view line);
    /// Writes one exception line: the context (an object's name, an operation) and the message.
    static void Exception(std::string_view context, const std::exception& error);
    /// Writes one exception line for a failure without an exception object.
    static void Error(std::string_view line);
};

} // namespace dino
