#pragma once
// One HTTP exchange, as the services that talk to servers (the leaderboard client) see it: a
// request in, a response or a transport error out. The desktop backend sends it with a real
// network library; tests plug in their own. Send runs on a worker thread, never on the frame
// thread; an implementation must be safe to call from one worker at a time.

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dino {

struct HttpRequest {
    std::string method = "GET"; ///< "GET" or "POST"
    std::string url;            ///< absolute http:// or https:// address
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body; ///< sent as is; POST only
    /// Seconds to establish the connection, and for the whole exchange.
    float connectTimeoutSeconds = 3.0f;
    float totalTimeoutSeconds = 10.0f;
    /// A longer response body ends the exchange as a transport error (tooLarge set).
    std::size_t maxResponseBytes = 256 * 1024;
    /// When set and true, the exchange is abandoned as soon as possible (the service is ending).
    const std::atomic<bool>* cancelled = nullptr;
};

struct HttpResponse {
    /// The HTTP status, or 0 when no response arrived (see transportError).
    int status = 0;
    std::string body;
    /// Why no (complete) response arrived; empty when one did.
    std::string transportError;
    /// The body passed maxResponseBytes.
    bool tooLarge = false;

    bool arrived() const { return transportError.empty() && status != 0; }
};

class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    /// Worker thread: performs one exchange; never throws.
    virtual HttpResponse Send(const HttpRequest& request) = 0;
};

} // namespace dino
