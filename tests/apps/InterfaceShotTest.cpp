// The interface over the game in a real window (Xvfb, software GL): coarse features of the regions
// where the HUD, the death panel and the menu's panels put their widgets, at 1280 × 720 (two thirds of the canvas's
// 1920 × 1080 reference). Never exact pixels, so the look may change without breaking it; the
// regions follow the layout in the game scene. Skipped where xvfb-run is missing, under the
// sanitizers, and in a build without the canvas.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#include "GameBinarySupport.h"
#include "GameTestSupport.h"

#if defined(__SANITIZE_ADDRESS__)
#define DINOGROVE_UNDER_SANITIZER 1
#else
#define DINOGROVE_UNDER_SANITIZER 0
#endif

namespace dino::test {
namespace {

struct Pixel {
    int r = 0, g = 0, b = 0;
    int Luma() const { return (2126 * r + 7152 * g + 722 * b) / 10000; }
};

class Picture {
public:
    explicit Picture(const std::filesystem::path& file) {
        int channels = 0;
        stbi_uc* data = stbi_load(file.string().c_str(), &width_, &height_, &channels, 3);
        if (data != nullptr) {
            pixels_.assign(data, data + static_cast<std::size_t>(width_) * height_ * 3);
            stbi_image_free(data);
        }
    }
    bool loaded() const { return !pixels_.empty(); }
    /// Fraction of the pixels in [x0, x1) × [y0, y1) (pixels from the top-left) for which `test` holds.
    template <class Test>
    double FractionOf(int x0, int y0, int x1, int y1, Test&& test) const {
        long hits = 0, count = 0;
        for (int y = std::max(y0, 0); y < std::min(y1, height_); ++y) {
            for (int x = std::max(x0, 0); x < std::min(x1, width_); ++x) {
                const std::size_t i = (static_cast<std::size_t>(y) * width_ + x) * 3;
                hits += test(Pixel{pixels_[i], pixels_[i + 1], pixels_[i + 2]}) ? 1 : 0;
                ++count;
            }
        }
        return count > 0 ? static_cast<double>(hits) / count : 0.0;
    }

private:
    int width_ = 0, height_ = 0;
    std::vector<unsigned char> pixels_;
};

bool Bright(const Pixel& p) {
    return p.Luma() > 225;
}
bool Red(const Pixel& p) {
    return p.r > 180 && p.g < 130 && p.b < 130;
}
bool Yellow(const Pixel& p) {
    return p.r > 180 && p.g > 150 && p.b < 120;
}
bool Orange(const Pixel& p) {
    return p.r > 200 && p.g > 90 && p.g < 200 && p.b < 160;
}
bool Green(const Pixel& p) {
    return p.g > p.r + 25 && p.g > p.b + 25;
}
bool Dark(const Pixel& p) {
    return p.Luma() < 90;
}

class InterfaceShot : public ::testing::Test {
protected:
    void SetUp() override {
        if (DINOGROVE_UNDER_SANITIZER) {
            GTEST_SKIP() << "the software GL driver is not built for the sanitizers";
        }
        if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "xvfb-run is missing (scripts/setup installs it)";
        }
        if (!std::filesystem::exists(std::filesystem::path(DINOGROVE_SOURCE_DIR) / "platform" / "internal" / "ui")) {
            GTEST_SKIP() << "this build has no canvas";
        }
        scratch = FreshDataDir();
    }
    void TearDown() override {
        if (!scratch.empty()) {
            std::filesystem::remove_all(scratch);
        }
    }
    Picture Play(const std::string& name, const std::string& extra, int frames, const std::string& scene = "Game") {
        const std::filesystem::path png = scratch / (name + ".png");
        const Outcome run = RunGame("xvfb-run -a -s '-screen 0 1280x720x24'",
                                    "--scene " + scene + " --frames " + std::to_string(frames) +
                                        " --dt 0.0166667 --seed 3 --screenshot " + png.string() + " --data-dir " +
                                        (scratch / ("data-" + name)).string() + " " + extra,
                                    scratch / "err");
        EXPECT_EQ(run.exitCode, 0) << ReadFile(scratch / "err");
        return Picture(png);
    }

    std::filesystem::path scratch;
};

TEST_F(InterfaceShot, TheHudShowsTheScoreTheTwoBarsAndTheAttackButtonInTheirPlaces) {
    const Picture shot = Play("hud", "--bot", 240);
    ASSERT_TRUE(shot.loaded());
    EXPECT_GT(shot.FractionOf(545, 15, 735, 65, Bright), 0.05) << "score digits at the top centre";
    EXPECT_GT(shot.FractionOf(80, 74, 250, 86, Red), 0.6) << "the health bar at the top left";
    EXPECT_GT(shot.FractionOf(446, 75, 530, 85, Yellow), 0.6) << "the experience bar's fill at the top centre";
    EXPECT_GT(shot.FractionOf(110, 535, 185, 610, Orange), 0.3) << "the attack button's disc at the bottom left";
}

TEST_F(InterfaceShot, TheDeathPanelShowsItsThreeButtons) {
    const Picture shot = Play("death", "--end-run-at 30", 90);
    ASSERT_TRUE(shot.loaded());
    for (const int centre : {413, 640, 867}) {
        EXPECT_GT(shot.FractionOf(centre - 80, 615, centre + 80, 665, [](const Pixel& p) { return p.Luma() > 100; }),
                  0.7)
            << "a button at x " << centre;
    }
    for (const int gap : {527, 753}) {
        EXPECT_LT(shot.FractionOf(gap - 8, 625, gap + 8, 655, [](const Pixel& p) { return p.Luma() > 100; }), 0.2)
            << "the dimmed scene between two buttons at x " << gap;
    }
}

TEST_F(InterfaceShot, TheMenuShowsPlayAndItsButtonsDownTheLeft) {
    const Picture shot = Play("menu", "", 60, "MainMenu");
    ASSERT_TRUE(shot.loaded());
    EXPECT_GT(shot.FractionOf(80, 280, 360, 345, Orange), 0.6) << "the Play button";
    for (const int y : {415, 490, 567}) {
        EXPECT_GT(shot.FractionOf(80, y - 20, 360, y + 20, Green), 0.5) << "a menu button at y " << y;
    }
}

// The lock card sits at the top centre over the preview only while the dinosaur shown is locked;
// the first dinosaur is open on a fresh start, the last one (one step back) is not released.
TEST_F(InterfaceShot, TheSelectionShowsTheStatsAndALockCardOnlyOverALockedDinosaur) {
    const Picture open = Play("selection-open", "--press DinosaursButton", 60, "MainMenu");
    const Picture locked = Play("selection-locked", "--press DinosaursButton --press PreviousButton", 60, "MainMenu");
    ASSERT_TRUE(open.loaded());
    ASSERT_TRUE(locked.loaded());
    EXPECT_GT(open.FractionOf(40, 180, 370, 510, Dark), 0.6) << "the stats card";
    EXPECT_LT(open.FractionOf(420, 130, 860, 270, Dark), 0.2) << "no lock card over an open dinosaur";
    EXPECT_GT(locked.FractionOf(420, 130, 860, 270, Dark), 0.5) << "the lock card over a locked dinosaur";
}

TEST_F(InterfaceShot, TheSettingsPanelCoversTheMenuWithItsSwitchesOnTheRight) {
    const Picture shot = Play("settings", "--press SettingsButton", 60, "MainMenu");
    ASSERT_TRUE(shot.loaded());
    EXPECT_GT(shot.FractionOf(130, 320, 1150, 660, Dark), 0.6) << "the settings card";
    EXPECT_GT(shot.FractionOf(1060, 272, 1125, 302, Orange), 0.4) << "the pause-in-background switch, on by default";
    EXPECT_GT(shot.FractionOf(445, 175, 620, 185, Orange), 0.5) << "the music slider's fill";
}

} // namespace
} // namespace dino::test
