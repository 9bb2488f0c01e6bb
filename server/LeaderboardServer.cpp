/*
 * Runs the leaderboard over TCP. Run polls the listener and queues accepted sockets; worker
 * threads take them from the queue, and ServeConnection passes each request on a socket to the
 * HTTP library, whose handlers call the LeaderboardApi. Two thread-local values link that loop
 * with the handlers: the start time for the log, and whether to close after the answer. Stop
 * raises a flag and wakes the workers; Run then closes the listener and returns once they have
 * emptied the queue and finished.
 */
#include "server/LeaderboardServer.h"

// Design note: the HTTP library parses requests and writes answers, but its own accept loop has
// an unbounded queue and only per-read time-outs, which a client trickling one byte a second never
// trips. So this file owns the sockets: a bounded queue in front of a fixed pool, an absolute
// deadline per request head and body (DeadlineStream), and a drain on Stop that lets requests in
// flight finish.

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "server/ApiError.h"
#include "server/DeadlineStream.h"
#include "server/LeaderboardApi.h"

namespace dino::server {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kWriteTimeout{5000};
// Bounds how long the accept loop and an idle kept-alive connection take to notice Stop.
constexpr std::chrono::milliseconds kStopCheck{100};
constexpr int kListenBacklog = 1024;

thread_local Clock::time_point requestStart;
thread_local bool closeAfterAnswer = false;

// Exposes the library's request handling for a stream we own.
class HttpCore final : public httplib::Server {
public:
    bool Serve(httplib::Stream& stream, bool closeConnection, bool& connectionClosed) {
        return process_request(stream, closeConnection, connectionClosed, nullptr);
    }
};

// Supplies the JSON error for answers that have only a status. Statuses not listed keep their
// number: 431 is reported as bad_request and 502 as internal.
ApiError ErrorForStatus(int status) {
    switch (status) {
    case 404:
        return {404, "not_found", "no such resource"};
    case 405:
        return {405, "method_not_allowed", "this method is not allowed here"};
    case 413:
        return {413, "too_large", "the request body is larger than the server accepts"};
    case 414:
        return {414, "uri_too_long", "the request target is too long"};
    case 416:
        return {416, "bad_range", "ranges are not served"};
    case 503:
        return {503, "unavailable", "the store does not answer"};
    default:
        return {status, status >= 500 ? "internal" : "bad_request",
                status >= 500 ? "the server failed" : "the request could not be read"};
    }
}

// Tries the addresses the host resolves to in order and returns the first that both binds and
// listens; the caller owns the descriptor. If none works, the error thrown names only the last
// failure.
int OpenListener(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string where = host + ":" + std::to_string(port);
    if (const int error = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found); error != 0) {
        throw std::runtime_error("cannot listen on " + where + ": " + gai_strerror(error));
    }
    int lastError = 0;
    for (addrinfo* address = found; address != nullptr; address = address->ai_next) {
        const int fd = ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        const int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, address->ai_addr, address->ai_addrlen) == 0 && ::listen(fd, kListenBacklog) == 0) {
            freeaddrinfo(found);
            return fd;
        }
        // Saved before close, which may overwrite errno.
        lastError = errno;
        ::close(fd);
    }
    freeaddrinfo(found);
    throw std::runtime_error("cannot listen on " + where + ": " + std::strerror(lastError));
}

// Asks the kernel for the port, because binding to port 0 makes it pick a free one.
int BoundPort(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    if (address.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    }
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
}

// Closes after letting the peer read our last answer: unread input would otherwise make the
// kernel reset the connection and drop the answer (a refused oversized body, for one).
void CloseGently(int fd) {
    ::shutdown(fd, SHUT_WR);
    char sink[4096];
    // Draining ends at 64 KiB, after 200 ms, on 50 ms of silence or when the peer closes. The last
    // poll may start just before the time is up, so a worker is held for about 250 ms at most.
    const auto until = Clock::now() + std::chrono::milliseconds(200);
    for (std::size_t drained = 0; drained < 65536 && Clock::now() < until;) {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, 50) <= 0) {
            break;
        }
        const ssize_t got = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
        if (got <= 0) {
            break;
        }
        drained += static_cast<std::size_t>(got);
    }
    ::close(fd);
}

// Runs on the accept thread, so the send must not wait for the peer. MSG_NOSIGNAL keeps a peer
// that has already gone from ending the process with SIGPIPE.
void TurnAway(int fd) {
    static const std::string body = ErrorBody({503, "busy", "the server is at its connection limit; retry soon"});
    const std::string answer = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\n"
                               "Retry-After: 1\r\nConnection: close\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\n\r\n" + body;
    ::send(fd, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    ::close(fd);
}

} // namespace

struct LeaderboardServer::Impl {
    // Members are initialised in the order they are declared, so settings must stay above api,
    // listenFd and port. The api gets the member, not the moved-from argument, and keeps referring
    // to it. An address that cannot be bound throws from here, before any worker exists.
    Impl(LeaderboardStore& store, ServerSettings givenSettings, LogSink givenLog)
        : settings(std::move(givenSettings)), log(std::move(givenLog)), api(store, settings),
          listenFd(OpenListener(settings.host, settings.port)), port(BoundPort(listenFd)) {
        ConfigureHttp();
    }

    ~Impl() {
        // Run sets listenFd to -1 after closing it, so the descriptor is closed here only if Run
        // never got that far.
        if (listenFd >= 0) {
            ::close(listenFd);
        }
    }

    void ConfigureHttp() {
        http.set_payload_max_length(settings.maxBodyBytes);
        http.set_keep_alive_max_count(static_cast<std::size_t>(settings.keepAliveMaxRequests));
        // The idle time itself is enforced by AwaitNextRequest and the request count by
        // ServeConnection. The library is given whole seconds, so 1500 ms becomes 1 here.
        http.set_keep_alive_timeout(std::chrono::duration_cast<std::chrono::seconds>(settings.keepAliveIdle).count());
        http.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
            return api.Start(request, response);
        });
        // Matches every path because Start has already checked the route; only uploads, for which
        // it returned Unhandled, get here.
        http.Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
            api.Finish(request, response);
        });
        http.set_error_handler(
            httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& response) {
                // After an error the rest of the request may still be unread; the connection ends.
                closeAfterAnswer = true;
                response.set_header("Connection", "close");
                // An answer that already has a body, such as one from SendError, is kept; a bare
                // status gets its body below.
                if (!response.body.empty()) {
                    return httplib::Server::HandlerResponse::Unhandled;
                }
                response.set_content(ErrorBody(ErrorForStatus(response.status)), "application/json");
                return httplib::Server::HandlerResponse::Handled;
            }));
        http.set_exception_handler([this](const httplib::Request&, httplib::Response& response, std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const StoreUnavailable& unavailable) {
                response.status = 503;
                response.set_content(ErrorBody({503, "unavailable", "the store does not answer"}), "application/json");
                Note(std::string("store unavailable: ") + unavailable.what());
            } catch (const std::exception& error) {
                response.status = 500;
                response.set_content(ErrorBody(ErrorForStatus(500)), "application/json");
                Note(std::string("internal error: ") + error.what());
            }
        });
        // ServeConnection set requestStart on this same thread before reading the head, so the
        // logged time includes that reading but not the wait in the queue.
        http.set_logger([this](const httplib::Request& request, const httplib::Response& response) {
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - requestStart).count();
            Note(RequestLogLine(request.method, request.path, response.status, ms));
        });
    }

    void Note(const std::string& line) {
        if (log) {
            log(line);
        }
    }

    void Run() {
        for (int i = 0; i < std::max(1, settings.workerThreads); ++i) {
            workers.emplace_back([this] { WorkerLoop(); });
        }
        while (!stopping.load()) {
            pollfd entry{listenFd, POLLIN, 0};
            if (::poll(&entry, 1, static_cast<int>(kStopCheck.count())) <= 0) {
                continue;
            }
            const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                Queue(fd);
            }
        }
        ::close(listenFd);
        listenFd = -1;
        WakeWorkers();
        // Workers leave only when the queue is empty, so connections accepted before the stop are
        // still served before the joins finish.
        for (std::thread& worker : workers) {
            worker.join();
        }
        workers.clear();
    }

    // Without the lock a worker could find stopping false, miss the notification and only then go
    // to sleep.
    void WakeWorkers() {
        // Taking the lock orders this wake-up after any worker's check of `stopping`.
        { const std::lock_guard lock(waitingMutex); }
        waitingReady.notify_all();
    }

    void Queue(int fd) {
        const int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        {
            const std::lock_guard lock(waitingMutex);
            if (waiting.size() < settings.waitingConnections) {
                waiting.push_back(fd);
                waitingReady.notify_one();
                return;
            }
        }
        // Done after the lock is released, so workers can take connections meanwhile.
        TurnAway(fd);
    }

    void WorkerLoop() {
        for (;;) {
            int fd = -1;
            {
                std::unique_lock lock(waitingMutex);
                waitingReady.wait(lock, [this] { return !waiting.empty() || stopping.load(); });
                // Waking with nothing queued means stopping is set. With stopping set and sockets
                // still queued, the worker goes on serving.
                if (waiting.empty()) {
                    return;
                }
                fd = waiting.front();
                waiting.pop_front();
            }
            ServeConnection(fd);
        }
    }

    bool AwaitNextRequest(DeadlineStream& stream) {
        const auto until = Clock::now() + settings.keepAliveIdle;
        while (!stopping.load() && Clock::now() < until) {
            if (stream.WaitForRequest(kStopCheck)) {
                return true;
            }
        }
        return false;
    }

    // Owns the socket until CloseGently. The stream becomes the thread's current one so that Start
    // can set the body's limits on it, and is cleared at the end because the pointer would
    // otherwise outlive the stream.
    void ServeConnection(int fd) {
        DeadlineStream stream(fd, kWriteTimeout);
        DeadlineStream::SetCurrent(&stream);
        for (int served = 0; served < settings.keepAliveMaxRequests; ++served) {
            // The first request skips the idle wait, so a client that connects and stays silent
            // runs into the head deadline instead.
            if (served > 0 && !AwaitNextRequest(stream)) {
                break;
            }
            requestStart = Clock::now();
            closeAfterAnswer = false;
            stream.BeginHead(requestStart + settings.headDeadline, settings.maxHeadBytes);
            // With a maximum of 2, the second request has served at 1, and 1 + 1 reaches the
            // limit, so its answer ends the connection. Once Stop is called, the next request to
            // start is also the last.
            const bool last = stopping.load() || served + 1 >= settings.keepAliveMaxRequests;
            bool closedByClient = false;
            const bool answered = http.Serve(stream, last, closedByClient);
            if (!answered || closedByClient || last || closeAfterAnswer) {
                break;
            }
        }
        DeadlineStream::SetCurrent(nullptr);
        CloseGently(fd);
    }

    ServerSettings settings;
    LogSink log;
    LeaderboardApi api;
    HttpCore http;
    int listenFd;
    // Kept apart from listenFd, so Port still answers after Run has closed the listener.
    int port;
    std::atomic<bool> stopping{false};
    std::mutex waitingMutex;
    std::condition_variable waitingReady;
    std::deque<int> waiting;
    std::vector<std::thread> workers;
};

LeaderboardServer::LeaderboardServer(LeaderboardStore& store, ServerSettings settings, LogSink log)
    : impl(std::make_unique<Impl>(store, std::move(settings), std::move(log))) {}

// Defaulted here, where Impl is a complete type, as unique_ptr needs in order to delete it. Run
// must have returned by then, since its workers use Impl.
LeaderboardServer::~LeaderboardServer() = default;

int LeaderboardServer::Port() const {
    return impl->port;
}

void LeaderboardServer::Run() {
    impl->Run();
}

// Returns without waiting for the drain, which is over when Run returns. It locks a mutex, so it
// must not be called from a signal handler.
void LeaderboardServer::Stop() {
    impl->stopping.store(true);
    impl->WakeWorkers();
}

} // namespace dino::server
