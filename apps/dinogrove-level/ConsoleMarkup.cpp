/*
 * Renders log markup for the console. LogConsole puts its Buffer in place of the one behind
 * std::cerr; Buffer collects characters until a newline, then Emit picks stdout or stderr from the
 * start of the line and has RenderMarkup translate or drop the tags. The result is written through
 * C stdio and not std::cerr, since that would lead straight back into Buffer.
 */
#include "apps/dinogrove-level/ConsoleMarkup.h"

#include <cstdio>
#include <iostream>
#include <unistd.h>

#include <fmt/format.h>

namespace dino::level {
namespace {

constexpr std::string_view kExceptionPrefix = "exception: ";

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

/// The terminal escape for `<color=#rrggbb>` at the start of `text`, and the tag's length; 0 if
/// the text does not start with such a tag.
std::size_t ColourTag(std::string_view text, std::string& escape) {
    constexpr std::string_view open = "<color=#";
    // The 7 is six hex digits and the closing '>'. The size test must precede the index, which
    // would otherwise read past the end of a short text.
    if (text.substr(0, open.size()) != open || text.size() < open.size() + 7 || text[open.size() + 6] != '>') {
        return 0;
    }
    const std::string_view hex = text.substr(open.size(), 6);
    for (char c : hex) {
        if (!IsHex(c)) {
            return 0;
        }
    }
    // Reads two hex digits at the given offset: "99ff99" gives 153, 255 and 153. IsHex has vetted
    // the digits, so std::stoi cannot throw.
    const auto channel = [&](std::size_t at) { return std::stoi(std::string(hex.substr(at, 2)), nullptr, 16); };
    escape = fmt::format("\x1b[38;2;{};{};{}m", channel(0), channel(2), channel(4));
    return open.size() + 7;
}

struct SimpleTag {
    std::string_view tag;
    std::string_view escape;
};
constexpr SimpleTag kSimpleTags[] = {
    {"</color>", "\x1b[39m"}, {"<b>", "\x1b[1m"}, {"</b>", "\x1b[22m"}, {"<i>", "\x1b[3m"}, {"</i>", "\x1b[23m"},
};

bool IsTerminal(FILE* stream) {
    return isatty(fileno(stream)) == 1;
}

} // namespace

std::string RenderMarkup(std::string_view line, bool colour) {
    std::string out;
    bool styled = false;
    for (std::size_t i = 0; i < line.size();) {
        std::string escape;
        std::size_t length = line[i] == '<' ? ColourTag(line.substr(i), escape) : 0;
        for (const SimpleTag& simple : kSimpleTags) {
            if (length == 0 && line.substr(i, simple.tag.size()) == simple.tag) {
                length = simple.tag.size();
                escape = simple.escape;
            }
        }
        if (length == 0) {
            // Only one character is copied before scanning resumes, so in "<<b>" the second '<' is
            // still recognised as a tag.
            out += line[i++];
            continue;
        }
        if (colour) {
            out += escape;
            styled = true;
        }
        // The tag is skipped with or without colour, which is what strips it for plain output.
        i += length;
    }
    if (styled) {
        out += "\x1b[0m"; // an unclosed tag must not colour the rest of the terminal
    }
    return out;
}

class LogConsole::Buffer : public std::streambuf {
public:
    Buffer() : stdoutColour_(IsTerminal(stdout)), stderrColour_(IsTerminal(stderr)) {}
    // A last line without a newline is still written, and gains one.
    ~Buffer() override {
        if (!line_.empty()) {
            Emit();
        }
    }

protected:
    int_type overflow(int_type c) override {
        if (c == traits_type::eof()) {
            return traits_type::not_eof(c);
        }
        if (c == '\n') {
            Emit();
        } else {
            line_ += static_cast<char>(c);
        }
        return c;
    }
    int sync() override {
        // The unfinished line stays in line_, so flushing halfway through a line does not split
        // it.
        std::fflush(stdout);
        std::fflush(stderr);
        return 0;
    }

private:
    void Emit() {
        const bool exception = line_.rfind(kExceptionPrefix, 0) == 0;
        FILE* stream = exception ? stderr : stdout;
        const std::string text = RenderMarkup(line_, exception ? stderrColour_ : stdoutColour_);
        std::fputs(text.c_str(), stream);
        std::fputc('\n', stream);
        std::fflush(stream);
        line_.clear();
    }

    std::string line_;
    bool stdoutColour_;
    bool stderrColour_;
};

LogConsole::LogConsole() : buffer_(std::make_unique<Buffer>()) {
    previous_ = std::cerr.rdbuf(buffer_.get());
}

LogConsole::~LogConsole() {
    // Must happen while buffer_ is still alive. Members are destroyed after this body, so
    // std::cerr never points at a dead buffer.
    std::cerr.rdbuf(previous_);
}

} // namespace dino::level
