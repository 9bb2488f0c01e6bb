#pragma once
// The dinogrove-leaderboard executable as a child process, as an operator runs it: started with
// arguments, its stdout read for the start-up line (and kept), stopped by a signal.

#include <string>
#include <vector>

namespace dino::test {

class ChildServer {
public:
    /// Starts `dinogrove-leaderboard serve --listen 127.0.0.1:0 --quiet? ...arguments` and waits for
    /// its start-up line (port known after). On failure Port() is 0.
    explicit ChildServer(const std::vector<std::string>& arguments);
    /// Kills it (SIGKILL) if still running.
    ~ChildServer();

    int Port() const { return port; }
    int Pid() const { return pid; }
    /// Sends `signal` and waits up to `timeoutMs` for the exit; returns the exit status, or -1
    /// when it did not exit normally in time.
    int StopWith(int signal, int timeoutMs);
    /// Everything it printed on stdout so far (after StopWith: everything).
    const std::string& Output();

private:
    void ReadAvailable(int waitMs);

    int pid = -1;
    int out = -1;
    int port = 0;
    std::string output;
};

/// Runs the executable with `arguments` to the end; returns the exit status and sets the outputs.
int RunLeaderboardTool(const std::string& arguments, std::string& out, std::string& err);

} // namespace dino::test
