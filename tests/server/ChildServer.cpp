/*
 * Runs the leaderboard executable as a child process and talks to it through a pipe and signals.
 * The constructor forks, then reads stdout until the port is known, the child exits or ten seconds
 * pass. Later calls keep draining the same pipe into output, and pid goes back to -1 once the
 * child has been reaped, so it is neither signalled nor waited for again.
 */
#include "ChildServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "ServerTestSupport.h"

namespace dino::test {
namespace {

using Clock = std::chrono::steady_clock;

// A file that cannot be opened reads as empty text.
std::string ReadAll(const std::string& path) {
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "r")) {
        std::array<char, 4096> buffer{};
        std::size_t got = 0;
        while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
            text.append(buffer.data(), got);
        }
        std::fclose(file);
    }
    return text;
}

} // namespace

ChildServer::ChildServer(const std::vector<std::string>& arguments) {
    int pipeFds[2];
    // Close-on-exec drops both pipe ends in the started program; the copy that dup2 puts on stdout
    // does not inherit the flag and stays open.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return;
    }
    std::vector<std::string> all{DINOGROVE_LEADERBOARD_BINARY, "serve", "--listen", "127.0.0.1:0"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    pid = ::fork();
    if (pid == 0) {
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
    out = pipeFds[0];
    const auto until = Clock::now() + std::chrono::seconds(10);
    const std::string marker = "listening on 127.0.0.1:";
    while (Clock::now() < until && port == 0) {
        ReadAvailable(50);
        // Output may arrive in pieces. Waiting for the "(" behind the port ensures its digits are
        // complete; otherwise 54321 could be read as 543.
        if (const std::size_t at = output.find(marker);
            at != std::string::npos && output.find('(', at) != std::string::npos) {
            port = std::atoi(output.c_str() + at + marker.size());
        }
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            break;
        }
    }
}

ChildServer::~ChildServer() {
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    if (out >= 0) {
        ::close(out);
    }
}

// Waits up to waitMs for the first bytes only, then takes what is already there without waiting.
// End of file or a read error ends the loop.
void ChildServer::ReadAvailable(int waitMs) {
    pollfd entry{out, POLLIN, 0};
    while (::poll(&entry, 1, waitMs) > 0) {
        char buffer[4096];
        const ssize_t got = ::read(out, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        output.append(buffer, static_cast<std::size_t>(got));
        waitMs = 0;
    }
}

int ChildServer::StopWith(int signal, int timeoutMs) {
    if (pid <= 0) {
        return -1;
    }
    ::kill(pid, signal);
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < until) {
        ReadAvailable(20);
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            // The last lines may still sit in the pipe after the exit.
            ReadAvailable(0);
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
    }
    // On a timeout pid is kept, so the destructor still kills and reaps the child.
    return -1;
}

const std::string& ChildServer::Output() {
    ReadAvailable(0);
    return output;
}

// The shell sends each stream to its own file, and both are read before the directory is removed.
int RunLeaderboardTool(const std::string& arguments, std::string& out, std::string& err) {
    const std::filesystem::path dir = FreshTempDir("tool");
    const std::string command = std::string(DINOGROVE_LEADERBOARD_BINARY) + " " + arguments + " >" +
                                (dir / "out").string() + " 2>" + (dir / "err").string();
    const int status = std::system(command.c_str());
    out = ReadAll(dir / "out");
    err = ReadAll(dir / "err");
    std::filesystem::remove_all(dir);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace dino::test
