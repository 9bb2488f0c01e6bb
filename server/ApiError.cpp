/*
 * Builds the JSON text of a refusal; the status is not part of it.
 */
#include "server/ApiError.h"

#include <nlohmann/json.hpp>

namespace dino::server {

std::string ErrorBody(const ApiError& error) {
    return nlohmann::json{{"error", error.code}, {"message", error.message}}.dump();
}

} // namespace dino::server
