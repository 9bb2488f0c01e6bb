// The interface over the game in a real window (Xvfb, software GL): coarse features of the regions
// where the HUD and the death panel put their widgets, at 1280 × 720 (two thirds of the canvas's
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
    Picture Play(const std::string& name, const std::string& extra, int frames) {
        const std::filesystem::path png = scratch / (name + ".png");
        const Outcome run =
            RunGame("xvfb-run -a -s '-screen 0 1280x720x24'",
                    "--scene Game --frames " + std::to_string(frames) + " --dt 0.0166667 --seed 3 --screenshot " +
                        png.string() + " --data-dir " + (scratch / ("data-" + name)).string() + " " + extra,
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

} // namespace
} // namespace dino::test
