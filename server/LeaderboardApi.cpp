/*
 * Answers the service's HTTP requests in two steps. Start runs once the head is in and settles
 * what needs no body: refusals, health, the page, new identities and the board listings. For an
 * upload it checks the token's form and the rate limits, gives the stream its body limits and
 * returns Unhandled; the body is then read and Finish stores the score. Nothing is carried from
 * Start to Finish, so the board and token are worked out again from the request.
 */
#include "server/LeaderboardApi.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "server/DeadlineStream.h"
#include "server/EntryRequest.h"
#include "server/HtmlPage.h"
#include "server/Tokens.h"

namespace dino::server {
namespace {

using Request = httplib::Request;
using Response = httplib::Response;
using Handled = httplib::Server::HandlerResponse;

constexpr int kDefaultLimit = 10;
constexpr int kMaxLimit = 100;
constexpr int kPageRows = 100;
// A chunked body carries size lines besides its data, and the stream's cap counts those bytes too.
// With a body limit of 1000 the stream lets 1512 bytes through.
constexpr std::size_t kChunkFramingAllowance = 512;

enum class Route : int {
    None = 0,
    Page = 1,
    Health = 2,
    Identity = 3,
    Entries = 4,
    Top = 5,
    Around = 6,
};

struct Target {
    Route route = Route::None;
    std::string board;
};

// Splits a board path at the first slash after the prefix: in /v1/boards/main/top the prefix is 11
// characters long, the slash is at index 15, the board is main and the leaf is top. A longer leaf
// such as top/x matches no route. The characters of the board key are not checked here.
Target Resolve(const std::string& path) {
    if (path == "/") {
        return {Route::Page, {}};
    }
    if (path == "/healthz") {
        return {Route::Health, {}};
    }
    if (path == "/v1/identity") {
        return {Route::Identity, {}};
    }
    constexpr std::string_view kBoards = "/v1/boards/";
    if (path.compare(0, kBoards.size(), kBoards) != 0) {
        return {};
    }
    const std::size_t slash = path.find('/', kBoards.size());
    if (slash == std::string::npos) {
        return {};
    }
    std::string board = path.substr(kBoards.size(), slash - kBoards.size());
    const std::string_view leaf = std::string_view(path).substr(slash + 1);
    const Route route = leaf == "entries"  ? Route::Entries
                        : leaf == "top"    ? Route::Top
                        : leaf == "around" ? Route::Around
                                           : Route::None;
    return {route, route == Route::None ? std::string() : std::move(board)};
}

// The result is both the Allow header and the value Start compares with POST, so a route that
// takes POST along with another method would need that test changed too.
std::string_view AllowedMethods(Route route) {
    switch (route) {
    case Route::Identity:
    case Route::Entries:
        return "POST";
    case Route::None:
        return "";
    default:
        return "GET, HEAD";
    }
}

void SendJson(Response& response, int status, const nlohmann::json& body) {
    response.status = status;
    response.set_header("Cache-Control", "no-store");
    response.set_content(body.dump(), "application/json");
}

void SendError(Response& response, const ApiError& error) {
    response.status = error.status;
    response.set_header("Cache-Control", "no-store");
    response.set_content(ErrorBody(error), "application/json");
}

void SendTooMany(Response& response, int retryAfter, std::string_view who) {
    response.set_header("Retry-After", std::to_string(retryAfter));
    SendError(response, {429, "rate_limited", "too many requests from this " + std::string(who) + "; retry later"});
}

nlohmann::json EntriesJson(const std::vector<BoardEntry>& entries) {
    nlohmann::json list = nlohmann::json::array();
    for (const BoardEntry& entry : entries) {
        list.push_back({{"rank", entry.rank}, {"name", entry.name}, {"score", entry.score}});
    }
    return list;
}

// The "limit" query value: absent means the default; anything but a plain 1..100 is refused.
std::optional<int> LimitOf(const Request& request) {
    if (!request.has_param("limit")) {
        return kDefaultLimit;
    }
    const std::string text = request.get_param_value("limit");
    // At most three digits keep stoi from overflowing. Leading zeros pass, so 007 means 7; 000 and
    // 101 fail the range check below, and +5 fails here.
    if (text.empty() || text.size() > 3 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const int limit = std::stoi(text);
    return limit >= 1 && limit <= kMaxLimit ? std::optional<int>(limit) : std::nullopt;
}

std::optional<ApiError> CheckAnnouncedLength(const Request& request, std::size_t maxBodyBytes) {
    if (!request.has_header("Content-Length")) {
        return std::nullopt;
    }
    const std::string text = request.get_header_value("Content-Length");
    const bool digits =
        !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits) {
        return ApiError{400, "bad_request", "Content-Length must be a number of bytes"};
    }
    // The length test comes first, so stoull sees at most nine digits and cannot throw for range.
    if (text.size() > 9 || std::stoull(text) > maxBodyBytes) {
        return ApiError{413, "too_large", "the request body is larger than the server accepts"};
    }
    return std::nullopt;
}

// The range in this text repeats kMaxLimit and must change with it.
const ApiError kBadLimit{400, "bad_limit", "limit must be an integer from 1 to 100"};
const ApiError kUnauthorized{401, "unauthorized", "a valid Authorization: Bearer <token> header is required"};
const ApiError kUnknownToken{401, "unauthorized", "the token is not known to this server"};

} // namespace

bool IsBoardKey(std::string_view key) {
    return !key.empty() && key.size() <= 64 && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

// Keeps references to the store and the settings, so both must outlive this object.
LeaderboardApi::LeaderboardApi(LeaderboardStore& store, const ServerSettings& settings)
    : store(store), settings(settings), perAddress(settings.perAddress), perIdentity(settings.perIdentity) {}

// The order of the checks decides which error a client sees when several apply. Worker threads
// call this at the same time on one object, so any state added to the class must stand concurrent
// use.
Handled LeaderboardApi::Start(const Request& request, Response& response) {
    // A body announced too large is refused before a byte of it is read (or waited for).
    if (const std::optional<ApiError> refused = CheckAnnouncedLength(request, settings.maxBodyBytes)) {
        SendError(response, *refused);
        return Handled::Handled;
    }
    const Target target = Resolve(request.path);
    if (target.route == Route::None) {
        SendError(response, {404, "not_found", "no such resource"});
        return Handled::Handled;
    }
    const std::string_view allowed = AllowedMethods(target.route);
    const bool isGet = request.method == "GET" || request.method == "HEAD";
    if (allowed == "POST" ? request.method != "POST" : !isGet) {
        response.set_header("Allow", std::string(allowed));
        SendError(response, {405, "method_not_allowed", "use " + std::string(allowed)});
        return Handled::Handled;
    }
    // Health is answered before the address limit, so frequent probes are not refused and do not
    // count against their address.
    if (target.route == Route::Health) {
        Health(response);
        return Handled::Handled;
    }
    if (const int wait = perAddress.Take(request.remote_addr); wait > 0) {
        SendTooMany(response, wait, "address");
        return Handled::Handled;
    }
    if (!target.board.empty() && !IsBoardKey(target.board)) {
        SendError(response, {400, "bad_board", "a board key is 1 to 64 of A-Z, a-z, 0-9, _ and -"});
        return Handled::Handled;
    }
    switch (target.route) {
    case Route::Page:
        Page(response);
        return Handled::Handled;
    case Route::Identity:
        CreateIdentity(request, response);
        return Handled::Handled;
    case Route::Top:
        Top(target.board, request, response);
        return Handled::Handled;
    case Route::Around:
        Around(target.board, request, response);
        return Handled::Handled;
    default:
        break;
    }
    // An upload: refuse what can be refused before its body is read.
    const std::optional<std::string> token = BearerToken(request.get_header_value("Authorization"));
    if (!token) {
        SendError(response, kUnauthorized);
        return Handled::Handled;
    }
    // The limit is keyed by the hash of whatever well-formed token was sent; whether the store
    // knows that token comes out only in Upload.
    if (const int wait = perIdentity.Take(HashToken(*token)); wait > 0) {
        SendTooMany(response, wait, "identity");
        return Handled::Handled;
    }
    // The request has no link to its socket, so the stream is found through the calling thread.
    // From here on the body's deadline and byte cap replace the head's. Without a current stream
    // there is nothing to switch.
    if (DeadlineStream* stream = DeadlineStream::Current()) {
        stream->BeginBody(DeadlineStream::Clock::now() + settings.bodyDeadline,
                          settings.maxBodyBytes + kChunkFramingAllowance);
    }
    return Handled::Unhandled;
}

void LeaderboardApi::Finish(const Request& request, Response& response) {
    const Target target = Resolve(request.path);
    Upload(target.board, request, response);
}

// The store is given only the hash. The token itself goes out in this one answer, so the client
// has to keep it.
void LeaderboardApi::CreateIdentity(const Request&, Response& response) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::string token = NewToken();
        // When the store does not add the hash, a new token is tried, three in all. The throw
        // after that becomes a 503 in the server's exception handler.
        if (store.AddIdentity(HashToken(token))) {
            SendJson(response, 201, {{"token", token}});
            return;
        }
    }
    throw StoreUnavailable("no fresh token could be stored");
}

void LeaderboardApi::Upload(const std::string& board, const Request& request, Response& response) {
    // Start has already counted this request against the identity, so the limiter is not asked a
    // second time.
    const std::optional<std::string> token = BearerToken(request.get_header_value("Authorization"));
    if (!token) {
        SendError(response, kUnauthorized);
        return;
    }
    auto parsed = ParseEntryRequest(request.body);
    if (const ApiError* error = std::get_if<ApiError>(&parsed)) {
        SendError(response, *error);
        return;
    }
    const EntryRequest& entry = std::get<EntryRequest>(parsed);
    const std::optional<UploadOutcome> outcome = store.Upload(board, HashToken(*token), entry.name, entry.score);
    if (!outcome) {
        SendError(response, kUnknownToken);
        return;
    }
    SendJson(response, 200, {{"rank", outcome->rank}, {"score", outcome->score}, {"name", outcome->name}});
}

void LeaderboardApi::Top(const std::string& board, const Request& request, Response& response) {
    const std::optional<int> limit = LimitOf(request);
    if (!limit) {
        SendError(response, kBadLimit);
        return;
    }
    SendJson(response, 200, {{"entries", EntriesJson(store.Top(board, *limit))}});
}

// Draws on the same per-identity limiter as uploads, so the two share one allowance. The checks
// that need no store come first; HasIdentity then turns an unknown token into a 401 before the
// store is asked for a page.
void LeaderboardApi::Around(const std::string& board, const Request& request, Response& response) {
    const std::optional<std::string> token = BearerToken(request.get_header_value("Authorization"));
    if (!token) {
        SendError(response, kUnauthorized);
        return;
    }
    const TokenHash hash = HashToken(*token);
    if (const int wait = perIdentity.Take(hash); wait > 0) {
        SendTooMany(response, wait, "identity");
        return;
    }
    const std::optional<int> limit = LimitOf(request);
    if (!limit) {
        SendError(response, kBadLimit);
        return;
    }
    if (!store.HasIdentity(hash)) {
        SendError(response, kUnknownToken);
        return;
    }
    const AroundPage page = store.Around(board, hash, *limit);
    SendJson(response, 200, {{"entries", EntriesJson(page.entries)}, {"rank", page.rank}});
}

void LeaderboardApi::Health(Response& response) {
    if (store.Healthy()) {
        SendJson(response, 200, {{"status", "ok"}});
    } else {
        SendError(response, {503, "unavailable", "the store does not answer"});
    }
}

void LeaderboardApi::Page(Response& response) {
    response.status = 200;
    // The page has an inline style block and loads nothing else, so inline styles are all the
    // policy allows. A script or image added to the page would be blocked until this line is
    // widened.
    response.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_content(RenderBoardPage(settings.defaultBoard, store.Top(settings.defaultBoard, kPageRows)),
                         "text/html; charset=utf-8");
}

} // namespace dino::server
