#pragma once
// Shows the online leaderboard in either scene and uploads the player's high score to it: fills
// the rows when the scene starts, uploads silently at the menu's start, and opens the panel with
// the run's score from the game scene. Results of an upload asked for by the player are toasts.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/ComponentType.h"
#include "platform/leaderboard/LeaderboardClient.h"

namespace dino {

class SceneObject;
class TextLabel;

class LeaderboardManager : public Behaviour {
public:
    static void Describe(ComponentTypeBuilder<LeaderboardManager>& type);

    /// The scene's manager, set when it is created.
    static LeaderboardManager* Instance;

    SceneObject* leaderboardPanel = nullptr;
    /// The list rows, top row first; their count is how many entries are shown.
    std::vector<TextLabel*> scoreTexts;
    TextLabel* playerScoreText = nullptr;
    /// Carries a text input field showing the stored name; may be absent.
    SceneObject* usernameInputField = nullptr;
    /// The score last shown from a run or last read for an upload.
    std::int32_t Score = 0;
    /// The player's name as read at the start; finds the player's own row.
    std::string Username;

    void ShowScoreboardPanel(std::int32_t currentScore);
    void HideScoreboardPanel();
    void LoadEntries();
    void UploadEntry(bool showMessage);

protected:
    void OnCreate() override;
    void OnSetUp() override;
    void OnRemoved() override;

private:
    void FillList(const std::vector<LeaderboardEntry>& entries);
    void UploadFinished(bool stored, bool showMessage);
    void _ShowAndroidToastMessage(std::string_view message);
};

} // namespace dino
