/*
 * Fills the leaderboard rows and sends the stored high score, both through the scene's
 * LeaderboardClient. Requests return at once and their answers arrive in callbacks: LoadEntries
 * leads to FillList, and UploadEntry leads to UploadFinished, which loads the list again after a
 * success. Without a client both requests do nothing. Username has to be read before the first
 * load, because FillList uses it to find the player's own row.
 */
#include "Scripts/MainMenu/LeaderboardManager.h"

#include <fmt/format.h>

#include "Scripts/GameData/StoredKeys.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/Toast.h"
#include "platform/Widgets.h"

namespace dino {
namespace {

constexpr std::string_view kUploaded = "Score uploaded succesfully!";
constexpr std::string_view kUploadFailed = "Error sending score";

// Gives a line such as "3. Rex - 1200".
std::string RowText(const LeaderboardEntry& entry) {
    return fmt::format("{0}. {1} - {2}", entry.rank, entry.name, entry.score);
}

} // namespace

LeaderboardManager* LeaderboardManager::Instance = nullptr;

void LeaderboardManager::Describe(ComponentTypeBuilder<LeaderboardManager>& type) {
    type.Name("LeaderboardManager")
        .Field("leaderboardPanel", &LeaderboardManager::leaderboardPanel)
        .Required()
        .Field("scoreTexts", &LeaderboardManager::scoreTexts)
        .Required()
        .Field("playerScoreText", &LeaderboardManager::playerScoreText)
        .Required()
        .Field("usernameInputField", &LeaderboardManager::usernameInputField)
        .Handler("ShowScoreboardPanel", &LeaderboardManager::ShowScoreboardPanel)
        .Handler("HideScoreboardPanel", &LeaderboardManager::HideScoreboardPanel)
        .Handler("LoadEntries", &LeaderboardManager::LoadEntries)
        .Handler("UploadEntry", &LeaderboardManager::UploadEntry);
}

void LeaderboardManager::OnCreate() {
    Instance = this;
}

// The pointer is cleared only if it is still this manager's. If another one was created before
// this one was removed, Instance already points to it and must stay.
void LeaderboardManager::OnRemoved() {
    if (Instance == this) {
        Instance = nullptr;
    }
}

void LeaderboardManager::OnSetUp() {
    Username = ReadStored(scene().preferences(), keys::PlayerUsername);
    if (usernameInputField != nullptr) {
        // The configured object may be missing or may carry no text field; either way the name is
        // still read.
        if (TextInputField* field = usernameInputField->GetComponent<TextInputField>()) {
            field->SetText(Username);
        }
    }
    // The list load and the menu's upload run side by side; their answers come in either order.
    LoadEntries();
    // Only the menu uploads on its own at the start, and it does so without a toast. In other
    // scenes an upload happens only when UploadEntry is called.
    if (scene().activeSceneName() == "MainMenu") {
        UploadEntry(false);
    }
}

void LeaderboardManager::ShowScoreboardPanel(std::int32_t currentScore) {
    leaderboardPanel->SetActive(true);
    Score = currentScore;
    // FillList writes to this same label when it finds the player's row, so a list that arrives
    // later replaces this text.
    playerScoreText->SetText(fmt::format("You scored {0}!", currentScore));
}

void LeaderboardManager::HideScoreboardPanel() {
    leaderboardPanel->SetActive(false);
}

void LeaderboardManager::LoadEntries() {
    if (LeaderboardClient* client = LeaderboardClient::Of(scene())) {
        client->GetEntries(*this, [this](const std::vector<LeaderboardEntry>& entries) { FillList(entries); });
    }
}

void LeaderboardManager::UploadEntry(bool showMessage) {
    // Name and score are read from the store at each upload, so a name confirmed since set-up is
    // used. Score then holds the high score instead of the last run's score.
    const std::string name = ReadStored(scene().preferences(), keys::PlayerUsername);
    Score = ReadStored(scene().preferences(), keys::HighScore);
    if (LeaderboardClient* client = LeaderboardClient::Of(scene())) {
        // A refused request (no name yet, no identity yet) never answers: nothing to show.
        client->UploadEntry(*this, name, Score,
                            [this, showMessage](bool stored) { UploadFinished(stored, showMessage); });
    }
}

void LeaderboardManager::FillList(const std::vector<LeaderboardEntry>& entries) {
    // Every row is cleared first, so a shorter list leaves no old lines: with 10 rows and 4
    // entries, the last 6 stay blank.
    for (TextLabel* row : scoreTexts) {
        row->SetText("");
    }
    // Taking the smaller count keeps the loop inside both lists.
    const std::size_t shown = std::min(scoreTexts.size(), entries.size());
    for (std::size_t i = 0; i < shown; ++i) {
        scoreTexts[i]->SetText(RowText(entries[i]));
    }
    // The player's own row may lie below the rows shown.
    const auto own = std::find_if(entries.begin(), entries.end(),
                                  [this](const LeaderboardEntry& entry) { return entry.name == Username; });
    // The search covers every entry received, not just those with a row. Without a match, or with
    // a rank below 1, the label keeps its text.
    if (own != entries.end() && own->rank >= 1) {
        playerScoreText->SetText(RowText(*own));
    }
}

void LeaderboardManager::UploadFinished(bool stored, bool showMessage) {
    const std::string_view message = stored ? kUploaded : kUploadFailed;
    // The result is always logged, but the toast appears only if the caller asked for it.
    if (showMessage) {
        _ShowAndroidToastMessage(message);
    }
    Log::Info(message);
    // The new score may have changed the ranking, so the list is fetched again. This cannot loop,
    // because loading never uploads.
    if (stored) {
        LoadEntries();
    }
}

void LeaderboardManager::_ShowAndroidToastMessage(std::string_view message) {
    // Without a toast service (a bare test scene) there is nowhere to show it.
    if (Toasts* toasts = Toasts::Of(scene())) {
        toasts->Show(message);
    }
}

} // namespace dino
