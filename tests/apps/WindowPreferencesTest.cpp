#include "apps/dinogrove/WindowPreferences.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

#include "platform/Preferences.h"

namespace dino::app {
namespace {

class WindowPreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "dino-windowprefs-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(WindowPreferencesTest, TheInterfaceScaleIsOneUnlessAFloatInItsRangeIsStored) {
    const struct {
        const char* what;
        float stored;
        float read;
    } cases[] = {
        {"in range", 1.25f, 1.25f},
        {"too small", 0.2f, 0.75f},
        {"too large", 4.0f, 1.5f},
        {"negative", -1.0f, 0.75f},
        {"infinite", std::numeric_limits<float>::infinity(), 1.0f},
        {"not a number", std::nanf(""), 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Preferences preferences(dir);
        preferences.SetFloat(windowkeys::UiScale, c.stored);
        EXPECT_EQ(UiScale(preferences), c.read);
    }
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Preferences preferences(dir);
    EXPECT_EQ(UiScale(preferences), 1.0f) << "nothing stored";
    preferences.SetInt(windowkeys::UiScale, 2);
    EXPECT_EQ(UiScale(preferences), 1.0f) << "an int is not the interface's scale";
}

} // namespace
} // namespace dino::app
