#pragma once
// The body of an upload, {"name": <string>, "score": <int 0..2147483647>}, read from outside data:
// nesting bounded before any parse, the name cleaned by the board's name rule, the score a plain
// JSON integer in range (no fraction, exponent, sign, string or bool).

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "server/ApiError.h"

namespace dino::server {

struct EntryRequest {
    std::string name;
    std::int64_t score = 0;
};

/// The request, or the 400 answer that refuses it. Fields other than the two are ignored.
std::variant<EntryRequest, ApiError> ParseEntryRequest(std::string_view body);
/// Whether arrays and objects in `json` nest no deeper than `maxDepth` (strings are skipped, so
/// brackets inside them do not count). Cheap enough to run before handing text to a parser.
bool NestingWithin(std::string_view json, int maxDepth);

} // namespace dino::server
