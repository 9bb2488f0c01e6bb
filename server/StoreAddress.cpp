/*
 * Turns a store address from text into one of two typed alternatives, opens the matching store,
 * and writes the address back as text. ParseStoreAddress chooses by prefix and leaves the Redis
 * part to ParseRedis; OpenStore and Describe then branch on which alternative the variant holds.
 */
#include "server/StoreAddress.h"

#include <charconv>
#include <stdexcept>

#include "server/RedisStore.h"
#include "server/SqliteStore.h"

namespace dino::server {
namespace {

// The full text is passed along only for error messages; rest is what follows the prefix. From
// "db:7000/" the slash is dropped, leaving host "db" and port 7000.
RedisAddress ParseRedis(std::string_view text, std::string_view rest) {
    if (!rest.empty() && rest.back() == '/') {
        rest.remove_suffix(1);
    }
    RedisAddress address;
    // Without a colon this is npos, so the host takes all of rest and the port keeps its default
    // of 6379.
    const std::size_t colon = rest.rfind(':');
    address.host = std::string(rest.substr(0, colon));
    if (colon != std::string_view::npos) {
        const std::string_view port = rest.substr(colon + 1);
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), address.port);
        // from_chars stops at the first character that is not a digit, so the end check is what
        // rejects "70x".
        if (error != std::errc() || end != port.data() + port.size() || address.port < 1 || address.port > 65535) {
            throw std::invalid_argument("store " + std::string(text) + ": the port must be a number from 1 to 65535");
        }
    }
    if (address.host.empty() || address.host.find_first_of("/@?#") != std::string::npos) {
        throw std::invalid_argument("store " + std::string(text) + ": expected redis://HOST:PORT");
    }
    return address;
}

} // namespace

StoreAddress ParseStoreAddress(std::string_view text) {
    constexpr std::string_view kSqlite = "sqlite:";
    constexpr std::string_view kRedis = "redis://";
    // A bare "sqlite:" without a path falls through to the error at the end.
    if (text.starts_with(kSqlite) && text.size() > kSqlite.size()) {
        return SqliteAddress{std::filesystem::path(std::string(text.substr(kSqlite.size())))};
    }
    if (text.starts_with(kRedis)) {
        return ParseRedis(text, text.substr(kRedis.size()));
    }
    throw std::invalid_argument("store " + std::string(text) + ": expected sqlite:PATH or redis://HOST:PORT");
}

std::unique_ptr<LeaderboardStore> OpenStore(const StoreAddress& address) {
    if (const auto* sqlite = std::get_if<SqliteAddress>(&address)) {
        return std::make_unique<SqliteStore>(sqlite->file);
    }
    const auto& redis = std::get<RedisAddress>(address);
    return std::make_unique<RedisStore>(redis.host, redis.port);
}

std::string Describe(const StoreAddress& address) {
    if (const auto* sqlite = std::get_if<SqliteAddress>(&address)) {
        return "sqlite:" + sqlite->file.string();
    }
    const auto& redis = std::get<RedisAddress>(address);
    return "redis://" + redis.host + ":" + std::to_string(redis.port);
}

} // namespace dino::server
