#pragma once
// A refusal as the service answers it: a status and {"error": code, "message": text}.

#include <string>

namespace dino::server {

struct ApiError {
    int status = 400;
    std::string code;
    std::string message;
};

/// The JSON body of an error answer.
std::string ErrorBody(const ApiError& error);

} // namespace dino::server
