// The board as the menu scene ships it: its manager wired to the menu's own panel, rows and name
// field, its start, and its buttons. Headless, the client has no server, so nothing may be sent
// and no toast may appear.
#include <set>
#include <vector>

#include "MenuSceneSupport.h"
#include "Scripts/MainMenu/LeaderboardManager.h"
#include "platform/SceneObject.h"
#include "platform/Toast.h"
#include "platform/leaderboard/LeaderboardClient.h"

namespace dino::test {
namespace {

class MenuLeaderboardTest : public MenuSceneTest {
protected:
    // Valid only while a menu with a manager is loaded; the pointer is not checked here.
    LeaderboardManager& board() const { return *LeaderboardManager::Instance; }
    void ExpectNoToast() const {
        // Without the toast service the checks below would have nothing to look at, so its absence
        // is a failure too. The queue is checked as well, since a waiting toast would show up
        // later.
        const Toasts* toasts = Toasts::Of(world->scene());
        ASSERT_NE(toasts, nullptr);
        EXPECT_EQ(toasts->current(), nullptr);
        EXPECT_EQ(toasts->queued(), 0u);
    }
    void ExpectRowsEmpty() const {
        for (const TextLabel* row : board().scoreTexts) {
            EXPECT_EQ(row->text(), "");
        }
    }
};

TEST_F(MenuLeaderboardTest, TheSceneHasOneManagerWiredToTheMenusPanelRowsAndNameField) {
    Start();
    std::vector<LeaderboardManager*> managers;
    world->scene().FindComponents(managers, true);
    ASSERT_EQ(managers.size(), 1u);
    EXPECT_EQ(LeaderboardManager::Instance, managers.front());

    EXPECT_EQ(board().leaderboardPanel, menu().leaderboardPanel);
    const SceneObject* rows = Find("Rows", board().leaderboardPanel);
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(board().scoreTexts.size(), 10u);
    // Collects the label pointers so that a label wired to two slots is noticed: ten slots must
    // give ten different labels.
    std::set<const TextLabel*> distinct;
    for (const TextLabel* row : board().scoreTexts) {
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(IsUnder(row->object(), *rows));
        distinct.insert(row);
    }
    EXPECT_EQ(distinct.size(), 10u);
    ASSERT_NE(board().playerScoreText, nullptr);
    EXPECT_TRUE(IsUnder(board().playerScoreText->object(), *board().leaderboardPanel));
    // The player's own line has its own label; sharing one of the ten would let the two texts
    // overwrite each other.
    EXPECT_FALSE(distinct.contains(board().playerScoreText));
    ASSERT_NE(board().usernameInputField, nullptr);
    // The manager holds the field's object and the menu holds its component, so the component is
    // fetched before the two are compared.
    EXPECT_EQ(board().usernameInputField->GetComponent<TextInputField>(), menu().userNameInput);
}

TEST_F(MenuLeaderboardTest, TheStartAsksForTheListAndUploadsTheStoredBestWithoutAToast) {
    Open();
    WriteStored(store(), keys::PlayerUsername, std::string("Rex"));
    WriteStored(store(), keys::HighScore, 4321);
    Start();
    ASSERT_NE(LeaderboardManager::Instance, nullptr);
    // Gives the work begun at start some frames to finish, and a toast the time to appear.
    Frames(10);
    // The score is read for the upload only, so it proves the start's upload ran.
    EXPECT_EQ(board().Score, 4321);
    EXPECT_EQ(board().Username, "Rex");
    EXPECT_EQ(menu().userNameInput->text(), "Rex");
    const LeaderboardClient* client = LeaderboardClient::Of(world->scene());
    ASSERT_NE(client, nullptr);
    EXPECT_FALSE(client->connected());
    // The upload ran without a connection and must not be left waiting for one.
    EXPECT_FALSE(client->hasPendingUpload());
    ExpectRowsEmpty();
    ExpectNoToast();
}

TEST_F(MenuLeaderboardTest, TheMainPanelsButtonShowsTheBoardWhoseButtonsReachTheManager) {
    Start();
    ASSERT_NE(LeaderboardManager::Instance, nullptr);
    ASSERT_TRUE(Press("LeaderboardButton", menu().mainPanel));
    ASSERT_TRUE(board().leaderboardPanel->activeInHierarchy());
    for (const TextLabel* row : board().scoreTexts) {
        // activeInHierarchy also takes in the parents, so a row that is active under a hidden
        // container fails here.
        EXPECT_TRUE(row->object().activeInHierarchy());
    }
    EXPECT_TRUE(board().playerScoreText->object().activeInHierarchy());

    // Written after the start has read the score, so 777 can reach the manager only through the
    // button pressed next.
    WriteStored(store(), keys::HighScore, 777);
    ASSERT_TRUE(Press("UploadButton", board().leaderboardPanel));
    EXPECT_EQ(board().Score, 777);
    ASSERT_TRUE(Press("RefreshButton", board().leaderboardPanel));
    // A toast or a changed row could come some frames after the press, so the checks wait.
    Frames(5);
    ExpectRowsEmpty();
    ExpectNoToast();

    ASSERT_TRUE(Press("CloseButton", board().leaderboardPanel));
    EXPECT_FALSE(board().leaderboardPanel->activeSelf());
    EXPECT_TRUE(menu().mainPanel->activeSelf());
}

} // namespace
} // namespace dino::test
