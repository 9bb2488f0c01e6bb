#pragma once
// The HTTP transport on libcurl: http and https only, no redirects, connect and total time-outs,
// a cap on the response body, and an abandon flag checked while the exchange runs.

#include <memory>

#include "platform/Http.h"

namespace dino {

/// A transport that sends each request on its own connection.
std::unique_ptr<HttpTransport> MakeCurlTransport();

} // namespace dino
