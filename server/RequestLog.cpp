/*
 * Formats one request as a single line of text. Method and path go through the same escaping, in
 * which a space becomes \x20, so neither can add a field or a line.
 */
#include "server/RequestLog.h"

#include <cstdio>

namespace dino::server {
namespace {

constexpr std::size_t kMaxLoggedPath = 256;

std::string Printable(std::string_view text) {
    std::string shown;
    // The limit counts bytes before escaping, so 256 escaped bytes can show as 1024 characters.
    for (const char c : text.substr(0, kMaxLoggedPath)) {
        const auto byte = static_cast<unsigned char>(c);
        // Escaping the backslash keeps a literal "\x0A" in a path distinct from an escaped line
        // break.
        if (byte >= 0x21 && byte < 0x7F && byte != '\\') {
            shown += c;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        }
    }
    if (text.size() > kMaxLoggedPath) {
        shown += "...";
    }
    return shown;
}

} // namespace

std::string RequestLogLine(std::string_view method, std::string_view path, int status, double milliseconds) {
    char timing[32];
    std::snprintf(timing, sizeof timing, " %d %.1fms", status, milliseconds);
    return Printable(method.empty() ? "-" : method) + " " + Printable(path.empty() ? "-" : path) + timing;
}

} // namespace dino::server
