#include "platform/Preferences.h"

#include "PrefsTestSupport.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <thread>

// A child process counts up in the store as fast as it can and reports every completed set on a
// pipe; the parent kills it without warning and checks that the store on disk never lags behind
// what the child was told had been saved.

namespace dino {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCounterKey = "StatPickedFood";

[[noreturn]] void CountForever(const fs::path& dataDir, int reportPipe) {
    Preferences store(dataDir);
    for (;;) {
        const int next = store.GetInt(kCounterKey) + 1;
        store.SetInt(kCounterKey, next);
        if (write(reportPipe, &next, sizeof next) != static_cast<ssize_t>(sizeof next)) {
            _exit(1);
        }
    }
}

// Everything the child reported before it died; a write of one int to a pipe is atomic, so the
// bytes are always whole ints.
std::optional<int> LastReported(int readEnd) {
    std::string bytes;
    char buffer[4096];
    for (ssize_t got; (got = read(readEnd, buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ADD_FAILURE() << "reading the pipe failed: " << std::strerror(errno);
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    if (bytes.size() < sizeof(int)) {
        return std::nullopt;
    }
    int last = 0;
    std::memcpy(&last, bytes.data() + bytes.size() - sizeof last, sizeof last);
    return last;
}

// Runs the counting child for `delay`, kills it and returns the last value it reported.
std::optional<int> RunAndKill(const fs::path& dataDir, std::chrono::microseconds delay) {
    int ends[2];
    if (pipe(ends) != 0) {
        ADD_FAILURE() << "pipe failed";
        return std::nullopt;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        CountForever(dataDir, ends[1]);
    }
    close(ends[1]);
    if (child < 0) {
        // Never go on to kill(): a pid of -1 would signal every process we may signal.
        ADD_FAILURE() << "fork failed: " << std::strerror(errno);
        close(ends[0]);
        return std::nullopt;
    }
    std::this_thread::sleep_for(delay);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended on its own: " << status;
    const std::optional<int> last = LastReported(ends[0]);
    close(ends[0]);
    return last;
}

class PreferencesCrashTest : public ::testing::Test {
protected:
    void SetUp() override { Log::SetQuiet(true); }
    void TearDown() override { Log::SetQuiet(false); }

    test::TempDir dir;
    // Printed with any failure, so that a bad round can be replayed.
    const unsigned seed = std::random_device{}();
    std::mt19937 random{seed};
};

TEST_F(PreferencesCrashTest, KilledWriterNeverLosesACompletedIncrement) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    constexpr int kRounds = 60;
    std::uniform_int_distribution<int> delayMicroseconds(0, 20000);
    int confirmed = 0;
    for (int round = 0; round < kRounds; ++round) {
        const std::optional<int> reported = RunAndKill(dir.path, std::chrono::microseconds(delayMicroseconds(random)));
        const int expected = reported.value_or(confirmed);
        const int stored = Preferences(dir.path).GetInt(kCounterKey);
        // One more than reported is fine: the set completed, the report did not.
        ASSERT_GE(stored, expected) << "round " << round;
        ASSERT_LE(stored, expected + 1) << "round " << round;
        confirmed = stored;
    }
    EXPECT_GT(confirmed, kRounds) << "the child hardly ever got to write";
    EXPECT_TRUE(test::SetAsideFiles(dir.path).empty());
    EXPECT_EQ(test::QuerySql(dir.path / "preferences.sqlite", "PRAGMA integrity_check"), "ok");
}

TEST_F(PreferencesCrashTest, KillDuringTheFirstOpenLeavesAStoreThatOpensWithoutRecovery) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    constexpr int kRounds = 25;
    std::uniform_int_distribution<int> delayMicroseconds(0, 3000);
    for (int round = 0; round < kRounds; ++round) {
        const fs::path dataDir = dir.path / std::to_string(round);
        const std::optional<int> reported = RunAndKill(dataDir, std::chrono::microseconds(delayMicroseconds(random)));
        {
            Preferences store(dataDir);
            ASSERT_GE(store.GetInt(kCounterKey), reported.value_or(0)) << "round " << round;
            store.SetInt("HighScore", round);
        }
        if (fs::exists(dataDir)) {
            EXPECT_TRUE(test::SetAsideFiles(dataDir).empty()) << "round " << round;
        }
        EXPECT_EQ(Preferences(dataDir).GetInt("HighScore", -1), round);
    }
}

} // namespace
} // namespace dino
