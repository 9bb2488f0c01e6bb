#pragma once
// The level tool's console: log lines may carry colour markup ("<color=#99ff99>...</color>", "<b>",
// "<i>"), which a terminal shows as colour and anything else gets without the tags.

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace dino::level {

/// `line` with its markup turned into terminal escapes (`colour` true) or removed (false). Text
/// that only looks like a tag (an unknown tag, a bad colour) is left as it is.
std::string RenderMarkup(std::string_view line, bool colour);

/// Routes everything written to std::cerr (where the platform log writes) line by line: exception
/// lines to stderr, information lines to stdout, each with its markup rendered for that stream.
/// Restores std::cerr when destroyed.
class LogConsole {
public:
    LogConsole();
    ~LogConsole();
    LogConsole(const LogConsole&) = delete;
    LogConsole& operator=(const LogConsole&) = delete;

private:
    class Buffer;
    std::unique_ptr<Buffer> buffer_;
    std::streambuf* previous_ = nullptr;
};

} // namespace dino::level
