/*
 * Turns the raw text of an upload body into a cleaned name and a range-checked score, or into the
 * 400 answer for the first thing found wrong. The checks run in a fixed order: nesting, JSON
 * syntax, an object at the top, the name's type, the score, and last the name's content. So a bad
 * score is reported before a string name that the cleaning refuses.
 */
#include "server/EntryRequest.h"

#include <nlohmann/json.hpp>

#include "server/PlayerName.h"

namespace dino::server {
namespace {

constexpr int kMaxDepth = 8;
constexpr std::int64_t kMaxScore = 2147483647;

ApiError BadRequest(std::string code, std::string message) {
    return ApiError{400, std::move(code), std::move(message)};
}

} // namespace

bool NestingWithin(std::string_view json, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so an escaped quote does not end the string.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With a limit of 8, the eighth open bracket passes and the ninth ends the scan.
            if (++depth > maxDepth) {
                return false;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

std::variant<EntryRequest, ApiError> ParseEntryRequest(std::string_view body) {
    if (!NestingWithin(body, kMaxDepth)) {
        return BadRequest("bad_json", "the body nests too deeply");
    }
    const nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
    if (parsed.is_discarded()) {
        return BadRequest("bad_json", "the body is not valid JSON");
    }
    if (!parsed.is_object()) {
        return BadRequest("bad_json", "the body must be a JSON object");
    }
    const auto name = parsed.find("name");
    if (name == parsed.end() || !name->is_string()) {
        return BadRequest("bad_name", "\"name\" must be a string");
    }
    const auto score = parsed.find("score");
    if (score == parsed.end() || !score->is_number_integer()) {
        return BadRequest("bad_score", "\"score\" must be an integer from 0 to 2147483647");
    }
    // The parser stores a non-negative integer as unsigned and a negative one as signed, so each
    // kind is compared in its own type. 18446744073709551615 read as signed would come out as -1;
    // here it fails the upper bound, as 2147483648 does, and -1 fails the lower one.
    const bool inRange =
        score->is_number_unsigned() ? score->get<std::uint64_t>() <= kMaxScore : score->get<std::int64_t>() >= 0;
    if (!inRange) {
        return BadRequest("bad_score", "\"score\" must be an integer from 0 to 2147483647");
    }
    auto cleaned = CleanPlayerName(name->get_ref<const std::string&>());
    if (const NameProblem* problem = std::get_if<NameProblem>(&cleaned)) {
        return BadRequest("bad_name", std::string(Describe(*problem)));
    }
    return EntryRequest{std::move(std::get<std::string>(cleaned)), score->get<std::int64_t>()};
}

} // namespace dino::server
