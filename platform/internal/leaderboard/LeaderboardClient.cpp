/*
 * Connects a scene to a leaderboard server: it obtains and stores a player identity, uploads
 * scores, fetches the top list and keeps one undelivered upload to send again. Connect checks the
 * settings, starts the worker and then either asks for an identity or sends the kept upload. Each
 * exchange goes through Send, which parses on the worker and posts a closure that updates the
 * shared state in Impl. Uploads need a token, so without one they are turned down while an
 * identity is requested; the list is fetched without it.
 */
#include "platform/leaderboard/LeaderboardClient.h"

// Design note. Everything that decides (the identity, the retry entry, what a result means for
// the store) happens on the frame thread; the worker only sends and parses, with copies of what
// it needs, and posts a closure back. One worker sends in submission order, so a pending upload
// submitted ahead of a new one is answered first and the board sees the player's names in the
// order they were given. The retry entry holds the latest name and the best score of the
// uploads that did not get through: the board keeps exactly that of a player.

#include <cmath>

#include "platform/Behaviour.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"
#include "platform/internal/leaderboard/LeaderboardWire.h"
#include "platform/internal/leaderboard/RequestWorker.h"

namespace dino {
namespace {

using leaderboardwire::Outcome;

// Accepts an http or https address with something other than a slash after the scheme. Connect
// strips trailing slashes first, so a bare scheme has already lost its slashes and fails the
// prefix test here.
bool IsUsableAddress(std::string_view url) {
    const bool http = url.rfind("http://", 0) == 0;
    const bool https = url.rfind("https://", 0) == 0;
    if ((!http && !https) || url.size() > 2048) {
        return false;
    }
    const std::string_view rest = url.substr(http ? 7 : 8);
    if (rest.empty() || rest.front() == '/') {
        return false;
    }
    // No user part: the address is logged, and a password would go with it.
    for (const char c : rest) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F || c == '@' || c == '"' || c == '<' || c == '>' || c == '\\') {
            return false;
        }
    }
    return true;
}

// Wraps the text as a server answer so that a stored token meets the same length and alphabet rule
// as a newly issued one. An empty text fails, which is how a store without a token reads.
bool IsToken(std::string_view token) {
    std::string error;
    return leaderboardwire::ParseToken("{\"token\":\"" + std::string(token) + "\"}", error).has_value();
}

struct Pending {
    std::string name;
    std::int32_t score = 0;
};

} // namespace

// Holds the client's state. The answer functions that run on the worker touch only the response
// and their own copies; the fields are read and changed by the closures they return and by the
// public methods, so no lock guards them.
struct LeaderboardClient::Impl {
    explicit Impl(Scene& owner) : scene(owner), completions(owner.sharedCompletions()) {}

    Scene& scene;
    // Each job copies this pointer, so posting a result does not read Impl from the worker.
    std::shared_ptr<CompletionQueue> completions;
    LeaderboardSettings settings;
    // Null until Connect succeeds; connected() is exactly this test.
    std::unique_ptr<RequestWorker> worker;
    // Empty means no identity, and then no upload is sent.
    std::string token;
    // Holds back a second identity request while one is out; IdentityAnswered clears it on success
    // and failure alike.
    bool identityInFlight = false;
    // Keeps the retry entry from being sent twice at once, since the entry stays in the store
    // while it is under way.
    bool pendingInFlight = false;

    // --- Requests --------------------------------------------------------------------------

    HttpRequest Request(std::string method, const std::string& path) const {
        HttpRequest request;
        request.method = std::move(method);
        request.url = settings.url + path;
        request.connectTimeoutSeconds = settings.connectTimeoutSeconds;
        request.totalTimeoutSeconds = settings.totalTimeoutSeconds;
        return request;
    }

    // The board key goes into the path unescaped, which works because Connect accepts only
    // letters, digits, underscore and hyphen in it.
    std::string BoardPath(const char* what) const { return "/v1/boards/" + settings.board + what; }

    /// Sends on the worker; `answer` runs there with the response, and what it returns runs on
    /// the frame thread.
    void Send(HttpRequest request, std::function<std::function<void()>(const HttpResponse&)> answer) {
        worker->Submit([request = std::move(request), answer = std::move(answer),
                        completions = completions](HttpTransport& transport, const std::atomic<bool>& cancelled) {
            // Captures of this lambda are const, so the request is copied to attach the worker's
            // cancel flag to it.
            HttpRequest sent = request;
            sent.cancelled = &cancelled;
            const HttpResponse response = transport.Send(sent);
            // The worker is ending: the response is neither parsed nor posted.
            if (cancelled) {
                return;
            }
            completions->Post(answer(response));
        });
    }

    // --- Identity ----------------------------------------------------------------------------

    void LoadIdentity() {
        if (!scene.hasPreferences()) {
            return;
        }
        const Preferences& store = scene.preferences();
        const std::string stored = store.GetString(leaderboardkeys::Token);
        // A token belongs to the server that issued it.
        if (store.GetString(leaderboardkeys::TokenServer) == settings.url && IsToken(stored)) {
            token = stored;
        }
    }

    // Sets the identity in memory and, if the scene has preferences, in the store. An empty value
    // forgets it in both places, along with its server.
    void KeepIdentity(const std::string& value) {
        token = value;
        if (scene.hasPreferences()) {
            scene.preferences().SetString(leaderboardkeys::Token, value);
            scene.preferences().SetString(leaderboardkeys::TokenServer, value.empty() ? "" : settings.url);
        }
    }

    // Does nothing while a request is out or a token is held, so callers may call it whenever an
    // identity would be useful.
    void RequestIdentity() {
        if (identityInFlight || !token.empty()) {
            return;
        }
        identityInFlight = true;
        Send(Request("POST", "/v1/identity"), [this](const HttpResponse& response) -> std::function<void()> {
            std::string error;
            std::optional<std::string> issued;
            if (leaderboardwire::Classify(response, 201) != Outcome::Answered) {
                error = leaderboardwire::Describe(response);
            } else {
                issued = leaderboardwire::ParseToken(response.body, error);
            }
            return [this, issued, error] { IdentityAnswered(issued, error); };
        });
    }

    // A failure schedules no retry of its own; the next GetEntries or UploadEntry asks again.
    // Success sends the kept upload, which had to wait for a token.
    void IdentityAnswered(const std::optional<std::string>& issued, const std::string& error) {
        identityInFlight = false;
        if (!issued) {
            Log::Warning("leaderboard: no player identity from " + settings.url + ": " + error);
            return;
        }
        KeepIdentity(*issued);
        Log::Info("leaderboard: player identity obtained from " + settings.url);
        DeliverPending();
    }

    // --- The retry entry -----------------------------------------------------------------------

    std::optional<Pending> StoredPending() const {
        if (!scene.hasPreferences()) {
            return std::nullopt;
        }
        const Preferences& store = scene.preferences();
        Pending pending{store.GetString(leaderboardkeys::PendingName), store.GetInt(leaderboardkeys::PendingScore, 0)};
        // The name doubles as the mark that an entry exists: ClearPending leaves it empty, and an
        // empty name is not sendable.
        if (!IsSendableName(pending.name)) {
            return std::nullopt;
        }
        return pending;
    }

    // Merges a failed upload into the single retry entry. With "cat" and 900 stored, a failed
    // "dog" with 700 leaves "dog" with 900. Without preferences nothing is kept.
    void KeepPending(const std::string& name, std::int32_t score) {
        if (!scene.hasPreferences()) {
            return;
        }
        const std::optional<Pending> earlier = StoredPending();
        Preferences& store = scene.preferences();
        store.SetInt(leaderboardkeys::PendingScore, earlier ? std::max(earlier->score, score) : score);
        store.SetString(leaderboardkeys::PendingName, name);
    }

    void ClearPending() {
        if (scene.hasPreferences()) {
            scene.preferences().SetString(leaderboardkeys::PendingName, "");
            scene.preferences().SetInt(leaderboardkeys::PendingScore, 0);
        }
    }

    // Sends the retry entry if there is one, a token is held and it is not already on its way. The
    // entry is left in the store until UploadAnswered decides, so an exit in the middle of the
    // exchange does not lose it.
    void DeliverPending() {
        const std::optional<Pending> pending = StoredPending();
        if (!pending || pendingInFlight || token.empty()) {
            return;
        }
        pendingInFlight = true;
        Log::Info("leaderboard: sending the upload kept from before");
        SendUpload(pending->name, pending->score, true, {});
    }

    // --- Uploads -------------------------------------------------------------------------------

    void SendUpload(const std::string& name, std::int32_t score, bool isPending, std::function<void(bool)> done) {
        // The token is read here, on the frame thread, so the request carries the identity held
        // when it was submitted, even if that changes while it waits.
        HttpRequest request = Request("POST", BoardPath("/entries"));
        request.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token}};
        request.body = leaderboardwire::UploadBody(name, score);
        Send(std::move(request), [this, name, score, isPending, done](const HttpResponse& response) {
            Outcome outcome = leaderboardwire::Classify(response, 200);
            std::string error = leaderboardwire::Describe(response);
            // The expected status with a malformed body counts as refused, so the upload is not
            // kept for another try.
            if (outcome == Outcome::Answered && !leaderboardwire::ParseStored(response.body, error)) {
                outcome = Outcome::Refused;
            }
            // The bookkeeping runs before the callback, so a callback that asks hasPendingUpload
            // sees the result of this upload. It receives false for a kept upload as well as for a
            // refused one.
            return std::function<void()>([this, name, score, isPending, done, outcome, error] {
                UploadAnswered(name, score, isPending, outcome, error);
                if (done) {
                    done(outcome == Outcome::Answered);
                }
            });
        });
    }

    // Turns an upload's outcome into changes to the identity and the retry entry. The flag is
    // cleared first, whatever the outcome, so that the entry can be sent again later.
    void UploadAnswered(const std::string& name, std::int32_t score, bool isPending, Outcome outcome,
                        const std::string& error) {
        if (isPending) {
            pendingInFlight = false;
        }
        switch (outcome) {
        case Outcome::Answered:
            // The board now holds this name and at least this score: a kept entry that adds
            // nothing to it goes.
            if (const std::optional<Pending> pending = StoredPending(); pending && pending->score <= score) {
                // A kept 900 goes after an answered upload of 900 or 950, but stays after one of
                // 700, because the board may not have the 900 yet.
                ClearPending();
            }
            return;
        case Outcome::Unreachable:
            Log::Warning("leaderboard: upload not delivered (" + error + "); kept to send again");
            KeepPending(name, score);
            return;
        case Outcome::IdentityUnknown:
            Log::Warning("leaderboard: the server does not know this player; asking for a new identity");
            // The token has to be dropped before RequestIdentity, which returns at once while one
            // is held. When the new identity arrives, IdentityAnswered sends the entry kept here.
            KeepIdentity("");
            KeepPending(name, score);
            RequestIdentity();
            return;
        case Outcome::Refused:
            Log::Warning("leaderboard: upload refused (" + error + ")");
            // A refused new upload is dropped without touching the retry entry, which may hold a
            // different, still deliverable score.
            if (isPending) {
                ClearPending(); // it would be refused every time
            }
            return;
        }
    }
};

LeaderboardClient* LeaderboardClient::Of(const Scene& scene) {
    return scene.GetService<LeaderboardClient>();
}

LeaderboardClient::LeaderboardClient(Scene& scene) : impl_(std::make_unique<Impl>(scene)) {}

// Ends and joins the worker while the rest of Impl still exists. Left to member order, the token,
// declared after the worker, would be destroyed before the thread had stopped.
LeaderboardClient::~LeaderboardClient() {
    impl_->worker.reset();
}

// Tells that Connect succeeded, not that the server has ever answered.
bool LeaderboardClient::connected() const {
    return impl_->worker != nullptr;
}

bool LeaderboardClient::hasIdentity() const {
    return !impl_->token.empty();
}

bool LeaderboardClient::hasPendingUpload() const {
    return impl_->StoredPending().has_value();
}

const LeaderboardSettings& LeaderboardClient::settings() const {
    return impl_->settings;
}

// Works once per client. Everything is checked before anything is stored, so a false return leaves
// the client as it was; the transport is used up either way.
bool LeaderboardClient::Connect(LeaderboardSettings settings, std::unique_ptr<HttpTransport> transport) {
    if (impl_->worker != nullptr || transport == nullptr) {
        Log::Error("leaderboard: already connected, or no transport");
        return false;
    }
    // Request paths begin with a slash, so a trailing one here would double it.
    while (!settings.url.empty() && settings.url.back() == '/') {
        settings.url.pop_back();
    }
    if (!IsUsableAddress(settings.url)) {
        Log::Error("leaderboard: \"" + settings.url +
                   "\" is not an http:// or https:// address without a user part; playing offline");
        return false;
    }
    if (!IsBoardKey(settings.board)) {
        Log::Error("leaderboard: the board key \"" + settings.board + "\" is not 1 to 64 of A-Z a-z 0-9 _ -");
        return false;
    }
    // NaN, infinity, zero and negative values take the fallback: a connect timeout of -1 becomes 3
    // seconds.
    const auto seconds = [](float value, float fallback) {
        return std::isfinite(value) && value > 0.0f ? value : fallback;
    };
    settings.connectTimeoutSeconds = seconds(settings.connectTimeoutSeconds, 3.0f);
    settings.totalTimeoutSeconds = seconds(settings.totalTimeoutSeconds, 10.0f);
    settings.entryLimit = std::clamp(settings.entryLimit, 1, 100);
    impl_->settings = std::move(settings);
    impl_->worker = std::make_unique<RequestWorker>(std::move(transport));
    Log::Info("leaderboard: " + impl_->settings.url + ", board " + impl_->settings.board);
    // Needs the settings and the worker in place: the stored token is matched against the address,
    // and both branches below may submit a request.
    impl_->LoadIdentity();
    if (impl_->token.empty()) {
        impl_->RequestIdentity();
    } else {
        impl_->DeliverPending();
    }
    return true;
}

// Calls `done` only with a list that arrived and parsed whole. If the client is not connected or
// the request fails, the requester hears nothing; a failed request leaves only a log line.
void LeaderboardClient::GetEntries(Behaviour& requester, EntriesDone done) {
    if (!connected() || !done) {
        return;
    }
    impl_->RequestIdentity(); // a start without the server gets another chance
    // The requester may be gone before the answer comes, so a handle is kept in place of the
    // reference and resolved on the frame thread just before the callback.
    const Handle<Behaviour> guard(&requester);
    const std::string path = impl_->BoardPath("/top?limit=") + std::to_string(impl_->settings.entryLimit);
    impl_->Send(impl_->Request("GET", path), [this, guard, done](const HttpResponse& response) {
        std::string error = leaderboardwire::Describe(response);
        std::optional<std::vector<LeaderboardEntry>> entries;
        if (leaderboardwire::Classify(response, 200) == Outcome::Answered) {
            entries = leaderboardwire::ParseEntries(response.body, error);
        }
        if (!entries) {
            Log::Warning("leaderboard: list not loaded (" + error + ")");
            return std::function<void()>{};
        }
        return std::function<void()>([this, guard, done, list = std::move(*entries)] {
            if (guard.Resolve(impl_->scene) != nullptr) {
                done(list);
            }
        });
    });
}

// True means the upload was submitted, not that it was stored; `done` brings that result. After
// false, `done` is not called and the score is not kept, so without an identity the caller has to
// upload again later.
bool LeaderboardClient::UploadEntry(Behaviour& requester, std::string_view name, std::int32_t score, UploadDone done) {
    if (!connected() || !IsSendableName(name)) {
        return false;
    }
    if (impl_->token.empty()) {
        impl_->RequestIdentity();
        return false;
    }
    // Goes first because the worker answers in order: a kept 900 is settled before the new score's
    // answer is compared with the store.
    impl_->DeliverPending();
    const Handle<Behaviour> guard(&requester);
    impl_->SendUpload(std::string(name), score, false, [this, guard, done](bool stored) {
        if (done && guard.Resolve(impl_->scene) != nullptr) {
            done(stored);
        }
    });
    return true;
}

// Returns the scene's existing client or adds a new one, which still needs Connect.
LeaderboardClient& InstallLeaderboardClient(Scene& scene) {
    if (LeaderboardClient* existing = LeaderboardClient::Of(scene)) {
        return *existing;
    }
    return scene.AddService(std::make_unique<LeaderboardClient>(scene));
}

} // namespace dino
