#pragma once
// A connection's socket as the HTTP parser reads it, with the service's limits on every read: an
// absolute deadline for the request's head and another for its body (a client that trickles one
// byte a second is cut off when the deadline passes, not kept alive by each byte), and a cap on
// the bytes one request may send. Used by one worker thread at a time.

#include <httplib.h>

#include <array>
#include <chrono>
#include <cstddef>

namespace dino::server {

class DeadlineStream final : public httplib::Stream {
public:
    using Clock = std::chrono::steady_clock;

    DeadlineStream(int socket, std::chrono::milliseconds writeTimeout);

    /// Starts a request: reads until `deadline`, at most `maxBytes` more bytes.
    void BeginHead(Clock::time_point deadline, std::size_t maxBytes);
    /// The head is read: the body gets its own deadline and byte allowance.
    void BeginBody(Clock::time_point deadline, std::size_t maxBytes);
    /// Whether bytes of a next request are already buffered or arrive within `wait`.
    bool WaitForRequest(std::chrono::milliseconds wait);
    /// Whether the last read failed because a deadline or the byte cap was reached.
    bool CutOff() const { return cutOff; }

    /// The stream whose request the calling thread is handling, or null.
    static DeadlineStream* Current();
    static void SetCurrent(DeadlineStream* stream);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, std::size_t size) override;
    ssize_t write(const char* ptr, std::size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return fd; }

private:
    bool WaitReadable(Clock::time_point until) const;

    int fd;
    std::chrono::milliseconds writeTimeout;
    Clock::time_point deadline;
    std::size_t allowance = 0;
    bool cutOff = false;
    std::array<char, 4096> buffer{};
    std::size_t bufferStart = 0;
    std::size_t bufferEnd = 0;
};

} // namespace dino::server
