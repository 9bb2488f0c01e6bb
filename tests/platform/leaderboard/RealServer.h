#pragma once
// The real dinogrove-leaderboard as a child process on loopback with a SQLite store in a
// throw-away dir: started on a free port (or a given one, to come back where it was), its request
// log read from stdout, stopped with SIGTERM.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace dino::test {

class RealServer {
public:
    /// Starts serving `store` (a SQLite file) on 127.0.0.1:`port` (0: a free one). running() tells
    /// whether it came up within ten seconds.
    RealServer(const std::filesystem::path& store, int port) {
        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
            return;
        }
        std::vector<std::string> all{DINOGROVE_LEADERBOARD_BINARY,        "serve",   "--listen",
                                     "127.0.0.1:" + std::to_string(port), "--store", "sqlite:" + store.string()};
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::dup2(pipeFds[1], STDOUT_FILENO);
            std::vector<char*> argv;
            for (std::string& argument : all) {
                argv.push_back(argument.data());
            }
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        out_ = pipeFds[0];
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        const std::string marker = "listening on 127.0.0.1:";
        while (std::chrono::steady_clock::now() < until && port_ == 0 && pid_ > 0) {
            Read(50);
            if (const std::size_t at = output_.find(marker);
                at != std::string::npos && output_.find('(', at) != std::string::npos) {
                port_ = std::atoi(output_.c_str() + at + marker.size());
            }
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
            }
        }
    }
    ~RealServer() {
        Stop();
        if (out_ >= 0) {
            ::close(out_);
        }
    }
    RealServer(const RealServer&) = delete;
    RealServer& operator=(const RealServer&) = delete;

    bool running() const { return pid_ > 0 && port_ != 0; }
    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    /// SIGTERM, then waits for the exit (SIGKILL after five seconds).
    void Stop() {
        if (pid_ <= 0) {
            return;
        }
        ::kill(pid_, SIGTERM);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until) {
            Read(20);
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                Read(0);
                return;
            }
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    /// Request log lines so far that start with `methodAndPath` ("POST /v1/boards/b/entries").
    int Requests(const std::string& methodAndPath) {
        Read(0);
        int count = 0;
        for (std::size_t at = output_.find(methodAndPath + " "); at != std::string::npos;
             at = output_.find(methodAndPath + " ", at + 1)) {
            count += at == 0 || output_[at - 1] == '\n';
        }
        return count;
    }

private:
    void Read(int waitMs) {
        if (out_ < 0) {
            return;
        }
        pollfd entry{out_, POLLIN, 0};
        while (::poll(&entry, 1, waitMs) > 0) {
            char buffer[4096];
            const ssize_t got = ::read(out_, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            output_.append(buffer, static_cast<std::size_t>(got));
            waitMs = 0;
        }
    }

    int pid_ = -1;
    int out_ = -1;
    int port_ = 0;
    std::string output_;
};

} // namespace dino::test
