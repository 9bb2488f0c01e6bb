#pragma once
// Where the boards live, as given on the command line: "sqlite:PATH" for the embedded store or
// "redis://HOST:PORT" for a shared Redis.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "server/LeaderboardStore.h"

namespace dino::server {

struct SqliteAddress {
    std::filesystem::path file;
};
struct RedisAddress {
    std::string host;
    int port = 6379;
};
using StoreAddress = std::variant<SqliteAddress, RedisAddress>;

/// The address, or throws std::invalid_argument with one line saying what is wrong.
StoreAddress ParseStoreAddress(std::string_view text);
/// Opens the store; throws std::runtime_error with one line when it cannot.
std::unique_ptr<LeaderboardStore> OpenStore(const StoreAddress& address);
/// The address written back as text, for the start-up line.
std::string Describe(const StoreAddress& address);

} // namespace dino::server
