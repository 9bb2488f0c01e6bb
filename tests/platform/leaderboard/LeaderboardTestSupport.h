#pragma once
// A scene with a preference store in a throw-away data dir, a behaviour that asks the client for
// things, and a transport that answers from a script and records what was sent.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/ComponentType.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"
#include "platform/leaderboard/LeaderboardClient.h"

namespace dino::test {

class DataDir {
public:
    DataDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "dino-board-XXXXXX").string();
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        path = pattern;
    }
    ~DataDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    DataDir(const DataDir&) = delete;
    DataDir& operator=(const DataDir&) = delete;

    std::filesystem::path path;
};

class Asker : public Behaviour {
public:
    static void Describe(ComponentTypeBuilder<Asker>& type) { type.Name("Asker"); }
};

/// One game start: a scene over the data dir with a client installed (not yet connected).
struct ClientWorld {
    explicit ClientWorld(const std::filesystem::path& dataDir) : preferences(dataDir) {
        scene.SetPreferences(&preferences);
        client = &InstallLeaderboardClient(scene);
        asker = &scene.CreateObject("asker").AddComponent<Asker>();
    }

    /// Runs frames until `done` holds or `seconds` of real time pass; returns `done()`.
    bool RunUntil(const std::function<bool()>& done, double seconds = 10.0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            scene.RunFrame(0.01f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    /// Runs frames for `seconds` of real time (to see that nothing arrives).
    void RunFor(double seconds) {
        RunUntil([] { return false; }, seconds);
    }

    Preferences preferences;
    Scene scene;
    LeaderboardClient* client = nullptr;
    Asker* asker = nullptr;
};

/// Answers each request with the first scripted answer whose method and path prefix match (a
/// script entry answers any number of times); unmatched requests get no answer at all.
class ScriptedTransport : public HttpTransport {
public:
    struct Answer {
        std::string method;
        std::string pathPrefix;
        HttpResponse response;
    };
    struct Shared {
        std::mutex mutex;
        std::vector<Answer> script;
        std::vector<HttpRequest> sent;

        void Set(std::string method, std::string pathPrefix, HttpResponse response) {
            std::lock_guard lock(mutex);
            for (Answer& answer : script) {
                if (answer.method == method && answer.pathPrefix == pathPrefix) {
                    answer.response = std::move(response);
                    return;
                }
            }
            script.push_back({std::move(method), std::move(pathPrefix), std::move(response)});
        }
        std::size_t Count(const std::string& method, const std::string& pathPart) {
            std::lock_guard lock(mutex);
            return static_cast<std::size_t>(std::count_if(sent.begin(), sent.end(), [&](const HttpRequest& r) {
                return r.method == method && r.url.find(pathPart) != std::string::npos;
            }));
        }
        std::vector<HttpRequest> Sent() {
            std::lock_guard lock(mutex);
            return sent;
        }
    };

    explicit ScriptedTransport(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

    HttpResponse Send(const HttpRequest& request) override {
        std::lock_guard lock(shared_->mutex);
        shared_->sent.push_back(request);
        const std::string path = request.url.substr(request.url.find('/', std::string("http://").size()));
        for (const Answer& answer : shared_->script) {
            if (answer.method == request.method && path.rfind(answer.pathPrefix, 0) == 0) {
                return answer.response;
            }
        }
        HttpResponse none;
        none.transportError = "Couldn't connect to server";
        return none;
    }

private:
    std::shared_ptr<Shared> shared_;
};

inline HttpResponse Status(int status, std::string body) {
    HttpResponse response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

inline HttpResponse NoNetwork() {
    HttpResponse response;
    response.transportError = "Couldn't connect to server";
    return response;
}

inline const std::string kToken = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";

inline LeaderboardSettings TestSettings(std::string url = "http://127.0.0.1:9") {
    LeaderboardSettings settings;
    settings.url = std::move(url);
    settings.connectTimeoutSeconds = 2.0f;
    settings.totalTimeoutSeconds = 5.0f;
    return settings;
}

} // namespace dino::test
