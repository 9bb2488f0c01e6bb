/*
 * Translates between HTTP bodies and the leaderboard's own types, and sorts responses into
 * outcomes that tell the client whether to retry. The parsers share one path: ParseObject checks
 * depth and shape, then field helpers check each value, and one failure rejects the whole body
 * with a reason in `error`. Classify looks only at arrival and status, so callers run it first and
 * parse the body only when the expected status came.
 */
#include "platform/internal/leaderboard/LeaderboardWire.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "platform/internal/core/JsonNesting.h"

namespace dino::leaderboardwire {
namespace {

using Json = nlohmann::json;

// Depth is checked before parsing so that the parser never recurses into a deeply nested body. The
// parse is told not to throw; bad input gives a discarded value instead.
std::optional<Json> ParseObject(std::string_view body, std::string& error) {
    if (!DepthWithin(body, kMaxDepth)) {
        error = "nested too deep";
        return std::nullopt;
    }
    Json json = Json::parse(body.begin(), body.end(), nullptr, false);
    if (json.is_discarded()) {
        error = "not JSON (or not UTF-8)";
        return std::nullopt;
    }
    if (!json.is_object()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    return json;
}

/// A JSON integer in 0..2^31-1 (floats, negatives and strings are not).
std::optional<std::int32_t> NonNegativeInt(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) {
        return std::nullopt;
    }
    // The parser stores integers without a minus sign as unsigned. 2147483647 passes, while
    // 2147483648 is refused before the cast could change it.
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        return value <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
                   ? std::optional<std::int32_t>(static_cast<std::int32_t>(value))
                   : std::nullopt;
    }
    // Literals with a minus sign arrive here, so -1 is refused by the lower bound.
    const auto value = it->get<std::int64_t>();
    return value >= 0 && value <= std::numeric_limits<std::int32_t>::max()
               ? std::optional<std::int32_t>(static_cast<std::int32_t>(value))
               : std::nullopt;
}

// Holds received names to the rule for sent ones, so an empty or overlong name fails like a
// missing one.
std::optional<std::string> Name(const Json& object) {
    const auto it = object.find("name");
    if (it == object.end() || !it->is_string() || !IsSendableName(it->get_ref<const std::string&>())) {
        return std::nullopt;
    }
    return it->get<std::string>();
}

std::optional<LeaderboardEntry> Entry(const Json& item) {
    if (!item.is_object()) {
        return std::nullopt;
    }
    const std::optional<std::int32_t> rank = NonNegativeInt(item, "rank");
    const std::optional<std::int32_t> score = NonNegativeInt(item, "score");
    std::optional<std::string> name = Name(item);
    if (!rank || !score || !name) {
        return std::nullopt;
    }
    return LeaderboardEntry{*rank, std::move(*name), *score};
}

bool IsBase64Url(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

} // namespace

bool DepthWithin(std::string_view json, int maxDepth) {
    return !FirstTooDeep(json, maxDepth).has_value();
}

// All or nothing: if the third of ten entries is bad, the result is empty and the error names
// entry 2, counting from zero. An empty array is valid and gives an empty list.
std::optional<std::vector<LeaderboardEntry>> ParseEntries(std::string_view body, std::string& error) {
    const std::optional<Json> json = ParseObject(body, error);
    if (!json) {
        return std::nullopt;
    }
    const auto list = json->find("entries");
    if (list == json->end() || !list->is_array()) {
        error = "no \"entries\" array";
        return std::nullopt;
    }
    // Comes before the reserve, so the size of the answer cannot drive a large allocation.
    if (list->size() > kMaxEntries) {
        error = "more than " + std::to_string(kMaxEntries) + " entries";
        return std::nullopt;
    }
    std::vector<LeaderboardEntry> entries;
    entries.reserve(list->size());
    for (std::size_t i = 0; i < list->size(); ++i) {
        std::optional<LeaderboardEntry> entry = Entry((*list)[i]);
        if (!entry) {
            error = "entry " + std::to_string(i) + " is not {rank, name, score} with a sendable name";
            return std::nullopt;
        }
        entries.push_back(std::move(*entry));
    }
    return entries;
}

std::optional<std::string> ParseToken(std::string_view body, std::string& error) {
    const std::optional<Json> json = ParseObject(body, error);
    if (!json) {
        return std::nullopt;
    }
    const auto token = json->find("token");
    if (token == json->end() || !token->is_string()) {
        error = "no \"token\" text";
        return std::nullopt;
    }
    // Refers into `json`, which ends with this function; the return copies the text out.
    const std::string& text = token->get_ref<const std::string&>();
    if (text.size() != 43 || !std::all_of(text.begin(), text.end(), IsBase64Url)) {
        error = "the token is not 43 base64url characters";
        return std::nullopt;
    }
    return text;
}

// Checks only that the fields are present and in range; their values are not compared with what
// was uploaded.
bool ParseStored(std::string_view body, std::string& error) {
    const std::optional<Json> json = ParseObject(body, error);
    if (!json) {
        return false;
    }
    if (!NonNegativeInt(*json, "rank") || !NonNegativeInt(*json, "score") || !Name(*json)) {
        error = "not {rank, score, name}";
        return false;
    }
    return true;
}

// The serializer escapes quotes and control characters in the name, but throws on invalid UTF-8,
// so names must have passed IsSendableName before they get here.
std::string UploadBody(std::string_view name, std::int32_t score) {
    Json body = Json::object();
    body["name"] = std::string(name);
    body["score"] = score;
    return body.dump();
}

// The expected status is tested first, and any other success status counts as a refusal: 200 where
// 201 was expected gives Refused. Likewise 404 gives Refused, while 503 gives Unreachable and may
// be sent again.
Outcome Classify(const HttpResponse& response, int expectedStatus) {
    if (!response.arrived()) {
        return Outcome::Unreachable;
    }
    if (response.status == expectedStatus) {
        return Outcome::Answered;
    }
    if (response.status == 401) {
        return Outcome::IdentityUnknown;
    }
    // Busy, rate-limited or broken for now: the same request may well work later.
    if (response.status == 408 || response.status == 429 || response.status >= 500) {
        return Outcome::Unreachable;
    }
    return Outcome::Refused;
}

std::string Describe(const HttpResponse& response) {
    if (!response.arrived()) {
        return response.transportError.empty() ? std::string("no answer") : response.transportError;
    }
    std::string text = "status " + std::to_string(response.status);
    // The server's error code is a short word; anything else from it stays out of the log.
    if (DepthWithin(response.body, kMaxDepth)) {
        // A failed parse gives a discarded value, which is not an object, so the text then stays
        // at the bare status.
        const Json json = Json::parse(response.body, nullptr, false);
        if (json.is_object() && json.contains("error") && json["error"].is_string()) {
            const std::string& code = json["error"].get_ref<const std::string&>();
            // A code such as rate_limited gives "status 429 (rate_limited)"; one with spaces or
            // line breaks, or longer than 40 characters, is left out.
            if (!code.empty() && code.size() <= 40 &&
                std::all_of(code.begin(), code.end(), [](char c) { return IsBase64Url(c); })) {
                text += " (" + code + ")";
            }
        }
    }
    return text;
}

} // namespace dino::leaderboardwire
