/*
 * Taps are fed by hand into a scene's FingerTaps, and the tests read back what the TouchController
 * component writes to a log file in a temporary folder. The fixture opens that log and installs
 * the taps before it adds the component. The tests compare the whole file, so one extra line
 * logged by anything else would fail them.
 */
#include "Scripts/TouchController.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/touch/FingerTaps.h"

namespace dino {
namespace {

class TouchControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X characters in place, so it needs this writable string, and the
        // path is copied to dataDir only after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "dino-touch-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dataDir = pattern;
        Log::SetQuiet(true);
        Log::OpenFile(dataDir);
        taps = &InstallFingerTaps(scene);
        object = &scene.CreateObject("Touch");
        object->AddComponent<TouchController>();
    }
    void TearDown() override {
        Log::CloseFile();
        Log::SetQuiet(false);
        std::filesystem::remove_all(dataDir);
    }
    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        // The log is still open for writing here, so the tests rely on a line having reached the
        // file by the time Tap returns.
        std::ifstream in(dataDir / "log.txt");
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    std::filesystem::path dataDir;
    Scene scene;
    FingerTaps* taps = nullptr;
    SceneObject* object = nullptr;
};

TEST_F(TouchControllerTest, LogsEachTapOffTheInterfaceWithTwoDecimals) {
    taps->Tap({0, {12.5f, 300.0f}, false});
    taps->Tap({1, {0.0f, 7.126f}, true}); // over the interface
    // Both coordinates show rounding rather than truncation: 1279.999 becomes 1280.00 and 0.004
    // becomes 0.00.
    taps->Tap({3, {1279.999f, 0.004f}, false});
    EXPECT_EQ(LogLines(), (std::vector<std::string>{
                              "You just tapped the screen with finger 0 at (12.50, 300.00)",
                              "You just tapped the screen with finger 3 at (1280.00, 0.00)",
                          }));
}

TEST_F(TouchControllerTest, ListensOnlyWhileEnabled) {
    EXPECT_EQ(taps->listenerCount(), 1);
    object->SetActive(false);
    EXPECT_EQ(taps->listenerCount(), 0);
    taps->Tap({0, {1.0f, 2.0f}, false});
    object->SetActive(true);
    EXPECT_EQ(taps->listenerCount(), 1) << "enabled again: one subscription, not two";
    taps->Tap({2, {3.0f, 4.0f}, false});
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"You just tapped the screen with finger 2 at (3.00, 4.00)"}));
}

} // namespace
} // namespace dino
