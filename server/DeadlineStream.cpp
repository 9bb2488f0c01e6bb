/*
 * Reads and writes a socket under limits. BeginHead and BeginBody set a deadline and a byte
 * allowance; read refills its buffer from the socket only while both hold, and otherwise hands out
 * what is buffered. Bytes that arrive early stay in the buffer for later reads. Writes ignore the
 * deadline and use their own timeout.
 */
#include "server/DeadlineStream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace dino::server {
namespace {

// One pointer per thread, so threads do not see each other's stream. It does not own the stream
// and must be replaced or cleared before that stream is destroyed.
thread_local DeadlineStream* current = nullptr;

int MillisecondsUntil(DeadlineStream::Clock::time_point until) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - DeadlineStream::Clock::now()).count();
    // A passed deadline becomes 0, which makes poll check once and return; a negative number would
    // make it wait without end. The upper bound keeps the value within int.
    return static_cast<int>(std::clamp<long long>(left, 0, 60000));
}

bool PollFor(int fd, short events, int milliseconds) {
    pollfd entry{fd, events, 0};
    int result = 0;
    do {
        result = ::poll(&entry, 1, milliseconds);
    } while (result < 0 && errno == EINTR);
    // Errors and hang-ups count as ready too; the recv or send that follows reports them.
    return result > 0;
}

// For any other address family ip becomes empty and port keeps its value.
void AddressOf(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    ip = text;
}

} // namespace

DeadlineStream::DeadlineStream(int socket, std::chrono::milliseconds writeTimeout)
    : fd(socket), writeTimeout(writeTimeout) {}

void DeadlineStream::BeginHead(Clock::time_point until, std::size_t maxBytes) {
    deadline = until;
    allowance = maxBytes;
    cutOff = false;
}

// Replaces what was left of the head's limits. Bytes already buffered were charged to the head, so
// only further receives count here. Unlike BeginHead it keeps cutOff.
void DeadlineStream::BeginBody(Clock::time_point until, std::size_t maxBytes) {
    deadline = until;
    allowance = maxBytes;
}

bool DeadlineStream::WaitForRequest(std::chrono::milliseconds wait) {
    // Buffered bytes have already left the socket, so poll alone would miss a request that arrived
    // together with the previous one.
    return bufferStart < bufferEnd || PollFor(fd, POLLIN, static_cast<int>(wait.count()));
}

DeadlineStream* DeadlineStream::Current() {
    return current;
}

void DeadlineStream::SetCurrent(DeadlineStream* stream) {
    current = stream;
}

bool DeadlineStream::WaitReadable(Clock::time_point until) const {
    return PollFor(fd, POLLIN, MillisecondsUntil(until));
}

bool DeadlineStream::is_readable() const {
    return bufferStart < bufferEnd || WaitReadable(deadline);
}

bool DeadlineStream::is_writable() const {
    return PollFor(fd, POLLOUT, static_cast<int>(writeTimeout.count()));
}

ssize_t DeadlineStream::read(char* ptr, std::size_t size) {
    if (bufferStart == bufferEnd) {
        // An empty allowance must stop here, because a recv of zero bytes returns 0 and would look
        // like the peer closing. cutOff tells this -1 from a socket error.
        if (allowance == 0 || Clock::now() >= deadline || !WaitReadable(deadline)) {
            cutOff = true;
            return -1;
        }
        ssize_t received = 0;
        do {
            // With 100 bytes of allowance left at most 100 are taken, so the subtraction below
            // cannot wrap.
            received = ::recv(fd, buffer.data(), std::min(buffer.size(), allowance), 0);
        } while (received < 0 && errno == EINTR);
        if (received <= 0) {
            return received;
        }
        allowance -= static_cast<std::size_t>(received);
        bufferStart = 0;
        bufferEnd = static_cast<std::size_t>(received);
    }
    // May give less than asked: a request for 10 with 4 buffered returns 4, without waiting for
    // more.
    const std::size_t count = std::min(size, bufferEnd - bufferStart);
    std::memcpy(ptr, buffer.data() + bufferStart, count);
    bufferStart += count;
    return static_cast<ssize_t>(count);
}

ssize_t DeadlineStream::write(const char* ptr, std::size_t size) {
    std::size_t sent = 0;
    while (sent < size) {
        // The timeout applies to each wait, so it limits a stall rather than the whole write.
        if (!is_writable()) {
            return -1;
        }
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE,
        // which by default ends the process.
        const ssize_t result = ::send(fd, ptr + sent, size - sent, MSG_NOSIGNAL);
        if (result < 0 && errno == EINTR) {
            continue;
        }
        if (result <= 0) {
            return -1;
        }
        sent += static_cast<std::size_t>(result);
    }
    return static_cast<ssize_t>(sent);
}

void DeadlineStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    // On failure ip and port are left as the caller passed them.
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        AddressOf(address, ip, port);
    }
}

void DeadlineStream::get_local_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        AddressOf(address, ip, port);
    }
}

} // namespace dino::server
