/*
 * Decides whether an address may be handed to the system's browser. IsOpenableUrl checks the
 * length, then the scheme, then the host and port, then each remaining character, and the first
 * failure refuses the whole address. Nothing is repaired or escaped: the answer is yes or no, and
 * the text stays as given.
 */
#include "platform/Application.h"

#include <cctype>

namespace dino {
namespace {

constexpr std::size_t kMaxUrlLength = 2048;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // Only the text is lowered, so the prefix must be passed in lower case.
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

bool IsHostCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.';
}

bool IsPort(std::string_view digits) {
    // Five digits at most keep the value at 99999 or below, so the sum cannot overflow an int.
    // 65535 passes; 0 and 65536 are refused by the range check.
    if (digits.empty() || digits.size() > 5) {
        return false;
    }
    int value = 0;
    for (const char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= 65535;
}

bool IsIpv6(std::string_view inside) {
    if (inside.empty()) {
        return false;
    }
    for (const char c : inside) {
        if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') {
            return false;
        }
    }
    return true;
}

// host[:port], where host is a name or [IPv6].
bool IsAuthority(std::string_view authority) {
    std::string_view host = authority;
    std::string_view port;
    // Brackets are handled first because an IPv6 host contains colons itself. In "[::1]:8080" the
    // inside is "::1" and the rest ":8080", where only a port may follow.
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos || !IsIpv6(authority.substr(1, close - 1))) {
            return false;
        }
        const std::string_view rest = authority.substr(close + 1);
        if (rest.empty()) {
            return true;
        }
        return rest.front() == ':' && IsPort(rest.substr(1));
    }
    if (const std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
        // A colon promises a port, so "host:" with nothing after it is refused.
        if (!IsPort(port)) {
            return false;
        }
    }
    if (host.empty() || host.front() == '.' || host.front() == '-') {
        return false;
    }
    for (const char c : host) {
        // This also refuses user names, since '@' is not a host character; in "user:pw@host" the
        // part after the colon already fails as a port.
        if (!IsHostCharacter(c)) {
            return false;
        }
    }
    return true;
}

// Characters a browser, a shell or a desktop launcher could read as something other than part of
// the address are refused outright rather than escaped.
bool IsSafeRestCharacter(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u < 0x7f && c != '"' && c != '\'' && c != '<' && c != '>' && c != '\\' && c != '`';
}

} // namespace

bool IsOpenableUrl(std::string_view url) {
    if (url.size() > kMaxUrlLength) {
        return false;
    }
    std::size_t schemeLength = 0;
    if (StartsWithNoCase(url, "https://")) {
        schemeLength = 8;
    } else if (StartsWithNoCase(url, "http://")) {
        schemeLength = 7;
    } else {
        return false;
    }
    const std::string_view afterScheme = url.substr(schemeLength);
    const std::size_t end = afterScheme.find_first_of("/?#");
    const std::string_view authority = afterScheme.substr(0, end);
    if (!IsAuthority(authority)) {
        return false;
    }
    const std::string_view rest = end == std::string_view::npos ? std::string_view() : afterScheme.substr(end);
    for (const char c : rest) {
        if (!IsSafeRestCharacter(c)) {
            return false;
        }
    }
    return true;
}

} // namespace dino
