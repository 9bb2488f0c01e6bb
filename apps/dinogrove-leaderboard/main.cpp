// dinogrove-leaderboard: the game's leaderboard service. "serve" answers the HTTP API until SIGTERM
// or SIGINT (requests in flight are finished first, then it exits 0); "backup" copies a SQLite
// store while it is in use. stdout gets the start-up line and one line per request; errors go to
// stderr as one line each.
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <pthread.h>
#include <thread>

#include "server/LeaderboardApi.h"
#include "server/LeaderboardServer.h"
#include "server/SqliteStore.h"
#include "server/StoreAddress.h"

namespace {

using dino::server::ServerSettings;

// Filled by the command line and completed by Serve, which parses listen and the two millisecond
// counts into settings and works out store if it was left empty.
struct ServeOptions {
    std::string listen = "127.0.0.1:8787";
    std::string store;
    std::string dataDir;
    bool quiet = false;
    int headDeadlineMs = 5000;
    int bodyDeadlineMs = 5000;
    ServerSettings settings;
};

// The first variable that is set and not empty wins. DINOGROVE_DATA_DIR is used exactly as given,
// while XDG_DATA_HOME=/x gives /x/dinogrove. With none of the three, the result is relative to the
// working directory.
std::string DefaultDataDir() {
    if (const char* fromEnv = std::getenv("DINOGROVE_DATA_DIR"); fromEnv != nullptr && *fromEnv != '\0') {
        return fromEnv;
    }
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
        return (std::filesystem::path(xdg) / "dinogrove").string();
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return (std::filesystem::path(home) / ".local" / "share" / "dinogrove").string();
    }
    return "dinogrove-data";
}

// "HOST:PORT", "[v6]:PORT" or ":PORT"; throws std::invalid_argument on anything else.
void ParseListen(const std::string& text, ServerSettings& settings) {
    // Splitting at the last colon leaves the colons of a v6 address in the host: "[::1]:8787"
    // becomes "[::1]" and "8787", and the brackets are then dropped.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
        throw std::invalid_argument("--listen " + text + ": expected HOST:PORT");
    }
    std::string host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    const std::string port = text.substr(colon + 1);
    std::size_t used = 0;
    // Stays -1 when std::stoi throws (no digits, or too big for an int), so the range check below
    // rejects that too.
    int value = -1;
    try {
        value = std::stoi(port, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // std::stoi stops quietly at the first character that is not a digit. For "80x" it returns 80
    // with used at 2, and the mismatch with the size of 3 is what refuses the text.
    if (port.empty() || used != port.size() || value < 0 || value > 65535) {
        throw std::invalid_argument("--listen " + text + ": the port must be a number from 0 to 65535");
    }
    // An empty host, as in ":8787", means loopback and not every interface.
    settings.host = host.empty() ? "127.0.0.1" : host;
    settings.port = value;
}

// Each option is bound to a field of o by reference and written during parsing, so o must outlive
// the parse. A field whose option is not given keeps its initial value.
void AddServe(CLI::App& cli, ServeOptions& o) {
    CLI::App* serve = cli.add_subcommand("serve", "Answer the leaderboard API over HTTP");
    serve->add_option("--listen", o.listen, "Address to listen on, HOST:PORT (default 127.0.0.1:8787)");
    serve->add_option("--store", o.store,
                      "sqlite:PATH or redis://HOST:PORT (default: sqlite:<data dir>/leaderboard.sqlite)");
    serve->add_option("--data-dir", o.dataDir,
                      "Where the default SQLite store lives (default: $DINOGROVE_DATA_DIR, else "
                      "$XDG_DATA_HOME/dinogrove)");
    serve->add_option("--board", o.settings.defaultBoard, "Board shown on the HTML page at /")
        ->check([](const std::string& key) {
            // For CLI11 an empty string from a check means the value is accepted; other text is
            // the error to show.
            return dino::server::IsBoardKey(key) ? std::string() : "a board key is 1 to 64 of [A-Za-z0-9_-]";
        });
    serve->add_option("--threads", o.settings.workerThreads, "Connections served at once")->check(CLI::Range(1, 1024));
    serve
        ->add_option("--max-waiting", o.settings.waitingConnections,
                     "Accepted connections that may wait for a thread; more get 503")
        ->check(CLI::Range(1, 100000));
    serve
        ->add_option("--address-rate", o.settings.perAddress.perSecond,
                     "Requests per second one address earns back (0 turns the limit off)")
        ->check(CLI::NonNegativeNumber);
    serve->add_option("--address-burst", o.settings.perAddress.burst, "Requests one address may make at once")
        ->check(CLI::PositiveNumber);
    serve
        ->add_option("--identity-rate", o.settings.perIdentity.perSecond,
                     "Uploads and rank queries per second one identity earns back (0 turns the limit off)")
        ->check(CLI::NonNegativeNumber);
    serve
        ->add_option("--identity-burst", o.settings.perIdentity.burst,
                     "Uploads and rank queries one identity may make at once")
        ->check(CLI::PositiveNumber);
    serve->add_option("--head-deadline-ms", o.headDeadlineMs, "Time a client has to send a request's head")
        ->check(CLI::Range(1, 600000));
    serve->add_option("--body-deadline-ms", o.bodyDeadlineMs, "Time a client has to send a request's body")
        ->check(CLI::Range(1, 600000));
    serve->add_flag("--quiet", o.quiet, "No request log");
}

// Blocks the stop signals in every thread, so one watcher thread receives them with sigwait.
sigset_t StopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    // A new thread inherits the signal mask of the thread that starts it, so this must run before
    // any other thread exists. A thread started earlier could still take SIGTERM and end the
    // process at once.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return signals;
}

int Serve(ServeOptions& o) {
    // Comes first, ahead of opening the store and building the server, so that threads started by
    // either have the signals blocked.
    const sigset_t signals = StopSignals();
    ParseListen(o.listen, o.settings);
    o.settings.headDeadline = std::chrono::milliseconds(o.headDeadlineMs);
    o.settings.bodyDeadline = std::chrono::milliseconds(o.bodyDeadlineMs);
    // An explicit --store wins, and --data-dir then has no effect. Otherwise a data dir of /srv/d
    // gives "sqlite:/srv/d/leaderboard.sqlite".
    if (o.store.empty()) {
        const std::string dataDir = o.dataDir.empty() ? DefaultDataDir() : o.dataDir;
        o.store = "sqlite:" + (std::filesystem::path(dataDir) / "leaderboard.sqlite").string();
    }
    const dino::server::StoreAddress address = dino::server::ParseStoreAddress(o.store);
    std::unique_ptr<dino::server::LeaderboardStore> store = dino::server::OpenStore(address);
    // Declared before the server because the log callback holds a reference to it: locals are
    // destroyed in reverse order, so the mutex outlives the server. It keeps lines logged by
    // different threads from mixing.
    std::mutex outMutex;
    dino::server::LogSink log;
    if (!o.quiet) {
        log = [&outMutex](const std::string& line) {
            const std::lock_guard lock(outMutex);
            std::cout << line << '\n' << std::flush;
        };
    }
    dino::server::LeaderboardServer server(*store, o.settings, log);
    // Prints the port the server reports, not the one asked for, since ParseListen also lets 0
    // through.
    std::cout << "dinogrove-leaderboard listening on " << o.settings.host << ':' << server.Port() << " (store "
              << dino::server::Describe(address) << ")\n"
              << std::flush;
    // A stop signal that arrives before this thread reaches sigwait is not lost: being blocked, it
    // stays pending until sigwait takes it. Stop is called from here while the main thread is
    // inside Run.
    std::thread watcher([&server, signals] {
        int received = 0;
        sigwait(&signals, &received);
        server.Stop();
    });
    server.Run();
    // The watcher uses server by reference, so it has to be finished before server goes out of
    // scope.
    watcher.join();
    std::cout << "dinogrove-leaderboard stopped\n" << std::flush;
    return 0;
}

int Backup(const std::string& storeText, const std::string& file) {
    const dino::server::StoreAddress address = dino::server::ParseStoreAddress(storeText);
    // Yields null when the address holds another kind of store, which is how a Redis address is
    // turned away.
    const auto* sqlite = std::get_if<dino::server::SqliteAddress>(&address);
    if (sqlite == nullptr) {
        throw std::invalid_argument("backup copies a SQLite store; back up Redis with its own tools");
    }
    dino::server::SqliteStore::Backup(sqlite->file, file);
    std::cout << "backed up " << sqlite->file.string() << " to " << file << '\n';
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Dino Grove's leaderboard service.", "dinogrove-leaderboard"};
    cli.set_version_flag("--version", "dinogrove-leaderboard 0.1.0");
    cli.require_subcommand(1);
    // Lives in main because the parser writes into it and Serve reads it afterwards.
    ServeOptions serveOptions;
    AddServe(cli, serveOptions);
    std::string backupStore;
    std::string backupFile;
    CLI::App* backup = cli.add_subcommand("backup", "Copy a SQLite store consistently, also while it is served");
    backup->add_option("--store", backupStore, "sqlite:PATH of the store to copy")->required();
    backup->add_option("file", backupFile, "Where the copy goes")->required();
    // The macro returns from main by itself for --help, --version and bad arguments, so the code
    // below runs only after a successful parse.
    CLI11_PARSE(cli, argc, argv);
    try {
        if (cli.got_subcommand("serve")) {
            return Serve(serveOptions);
        }
        // require_subcommand(1) lets exactly one subcommand through, so anything but serve is
        // backup here.
        return Backup(backupStore, backupFile);
    } catch (const std::exception& error) {
        // Problems found after parsing, such as a bad --listen value, arrive here as exceptions
        // and end with exit code 1.
        std::cerr << "dinogrove-leaderboard: " << error.what() << '\n';
        return 1;
    }
}
