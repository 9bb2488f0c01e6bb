// The game in a real window under a virtual X server with Mesa's software GL: a bot plays 240
// frames and the screenshot must show what a follow camera puts on screen. Only coarse features
// of regions are checked (the sky is a bright blue band at the top, the ground below is not sky,
// something that is not ground stands at the centre), never exact pixels, so lighting and models
// may change without breaking it. Skipped where xvfb-run is missing and under the sanitizers
// (the software GL driver is not built for them).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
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

struct Rgb {
    double r = 0.0, g = 0.0, b = 0.0;
    double Luma() const { return 0.2126 * r + 0.7152 * g + 0.0722 * b; }
    double DistanceTo(const Rgb& o) const {
        return std::sqrt((r - o.r) * (r - o.r) + (g - o.g) * (g - o.g) + (b - o.b) * (b - o.b));
    }
    bool Bluish() const { return b > r + 10.0 && b > g - 5.0; }
};

// A screenshot, regions given as fractions of its size from the top-left corner.
class Shot {
public:
    explicit Shot(const std::filesystem::path& file) {
        int channels = 0;
        stbi_uc* data = stbi_load(file.string().c_str(), &width_, &height_, &channels, 3);
        if (data != nullptr) {
            pixels_.assign(data, data + static_cast<std::size_t>(width_) * height_ * 3);
            stbi_image_free(data);
        }
    }
    bool loaded() const { return !pixels_.empty(); }
    int width() const { return width_; }
    int height() const { return height_; }

    Rgb Mean(double left, double top, double right, double bottom) const {
        Rgb sum;
        long count = 0;
        ForEach(left, top, right, bottom, [&](const Rgb& p) {
            sum = {sum.r + p.r, sum.g + p.g, sum.b + p.b};
            ++count;
        });
        return count > 0 ? Rgb{sum.r / count, sum.g / count, sum.b / count} : Rgb{};
    }
    /// Fraction of the region's pixels further than `distance` from `colour`.
    double FractionUnlike(double left, double top, double right, double bottom, const Rgb& colour,
                          double distance) const {
        long unlike = 0, count = 0;
        ForEach(left, top, right, bottom, [&](const Rgb& p) {
            unlike += p.DistanceTo(colour) > distance ? 1 : 0;
            ++count;
        });
        return count > 0 ? static_cast<double>(unlike) / count : 0.0;
    }
    /// Fraction of the region's pixels for which `test` holds.
    template <class Test>
    double FractionOf(double left, double top, double right, double bottom, Test&& test) const {
        long hits = 0, count = 0;
        ForEach(left, top, right, bottom, [&](const Rgb& p) {
            hits += test(p) ? 1 : 0;
            ++count;
        });
        return count > 0 ? static_cast<double>(hits) / count : 0.0;
    }
    /// Fraction of the region's pixels that are grass in `base` (green the strongest channel) and
    /// are darker here by at least `darker` (here < darker × base): the shadows this shot adds to
    /// the same moment of the same run.
    double GrassDarkenedFrom(const Shot& base, double left, double top, double right, double bottom,
                             double darker) const {
        if (base.width_ != width_ || base.height_ != height_) {
            return 0.0;
        }
        long darkened = 0, count = 0;
        const int x0 = static_cast<int>(left * width_), x1 = static_cast<int>(right * width_);
        const int y0 = static_cast<int>(top * height_), y1 = static_cast<int>(bottom * height_);
        for (int y = std::max(y0, 0); y < std::min(y1, height_); ++y) {
            for (int x = std::max(x0, 0); x < std::min(x1, width_); ++x) {
                const Rgb was = base.At(x, y);
                const bool grass = was.g > was.r && was.g > was.b;
                darkened += grass && At(x, y).Luma() < darker * was.Luma() ? 1 : 0;
                ++count;
            }
        }
        return count > 0 ? static_cast<double>(darkened) / count : 0.0;
    }
    double MeanDifference(const Shot& other) const {
        if (other.pixels_.size() != pixels_.size() || pixels_.empty()) {
            return 255.0;
        }
        double sum = 0.0;
        for (std::size_t i = 0; i < pixels_.size(); ++i) {
            sum += std::abs(static_cast<int>(pixels_[i]) - static_cast<int>(other.pixels_[i]));
        }
        return sum / static_cast<double>(pixels_.size());
    }

private:
    Rgb At(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width_ + x) * 3;
        return Rgb{double(pixels_[i]), double(pixels_[i + 1]), double(pixels_[i + 2])};
    }
    template <class F>
    void ForEach(double left, double top, double right, double bottom, F&& visit) const {
        const int x0 = static_cast<int>(left * width_), x1 = static_cast<int>(right * width_);
        const int y0 = static_cast<int>(top * height_), y1 = static_cast<int>(bottom * height_);
        for (int y = std::max(y0, 0); y < std::min(y1, height_); ++y) {
            for (int x = std::max(x0, 0); x < std::min(x1, width_); ++x) {
                const std::size_t i = (static_cast<std::size_t>(y) * width_ + x) * 3;
                visit(Rgb{double(pixels_[i]), double(pixels_[i + 1]), double(pixels_[i + 2])});
            }
        }
    }

    int width_ = 0, height_ = 0;
    std::vector<unsigned char> pixels_;
};

bool HaveXvfb() {
    return std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
}

class WindowSmoke : public ::testing::Test {
protected:
    void SetUp() override {
        if (DINOGROVE_UNDER_SANITIZER) {
            GTEST_SKIP() << "the software GL driver is not built for the sanitizers";
        }
        if (!HaveXvfb()) {
            GTEST_SKIP() << "xvfb-run is missing (scripts/setup installs it)";
        }
        scratch = FreshDataDir();
    }
    void TearDown() override {
        if (!scratch.empty()) {
            std::filesystem::remove_all(scratch);
        }
    }

    // A fresh data dir per shot, so no remembered window size changes the picture. The fixed frame
    // time makes the run the same game every time, so frame N is the same moment.
    Shot Play(const std::string& name, const std::string& extra, int frames) {
        const std::filesystem::path png = scratch / (name + ".png");
        const std::filesystem::path data = scratch / ("data-" + name);
        const Outcome run =
            RunGame("xvfb-run -a -s '-screen 0 1280x720x24'",
                    "--scene Game --frames " + std::to_string(frames) + " --dt 0.0166667 --seed 3 --screenshot " +
                        png.string() + " --data-dir " + data.string() + " " + extra,
                    scratch / "err");
        EXPECT_EQ(run.exitCode, 0) << ReadFile(scratch / "err");
        EXPECT_NE(run.out.find("\"frames\":" + std::to_string(frames)), std::string::npos) << run.out;
        EXPECT_TRUE(std::filesystem::exists(png)) << ReadFile(scratch / "err");
        return Shot(png);
    }

    std::filesystem::path scratch;
};

TEST_F(WindowSmoke, TheFollowCameraShowsSkyGroundAndThePlayer) {
    const Shot shot = Play("shot", "--bot", 240);
    ASSERT_TRUE(shot.loaded());
    EXPECT_EQ(shot.width(), 1280);
    EXPECT_EQ(shot.height(), 720);

    // Treetops may reach into the top band; most of it is still open sky.
    EXPECT_GT(shot.FractionOf(0.0, 0.0, 1.0, 0.08, [](const Rgb& p) { return p.Bluish() && p.Luma() > 150.0; }), 0.5)
        << "the top of the picture is bright blue sky";
    const Rgb sky = shot.Mean(0.0, 0.0, 1.0, 0.08);

    const Rgb ground = shot.Mean(0.0, 0.8, 1.0, 1.0);
    EXPECT_FALSE(ground.Bluish()) << "ground " << ground.r << " " << ground.g << " " << ground.b;
    EXPECT_GT(ground.DistanceTo(sky), 40.0) << "the ground is not sky";

    // The player stands just below the centre, where the chase camera looks; the ground on either
    // side at the same depth is the reference it must stand out from.
    const Rgb beside = shot.Mean(0.3, 0.52, 0.4, 0.66);
    const Rgb besideRight = shot.Mean(0.6, 0.52, 0.7, 0.66);
    const Rgb around{(beside.r + besideRight.r) / 2, (beside.g + besideRight.g) / 2, (beside.b + besideRight.b) / 2};
    EXPECT_GT(shot.FractionUnlike(0.47, 0.52, 0.53, 0.66, around, 45.0), 0.1)
        << "something unlike the ground at the centre";
}

TEST_F(WindowSmoke, EachQualityLevelDrawsAsItsSettingsSay) {
    // The same moment of the same run at every level: the bot among trees and enemies.
    std::vector<Shot> shots;
    for (int level = 0; level <= 4; ++level) {
        shots.push_back(Play("quality" + std::to_string(level), "--bot --quality " + std::to_string(level), 240));
        ASSERT_TRUE(shots.back().loaded()) << level;
    }
    EXPECT_GT(shots[0].MeanDifference(shots[4]), 0.5) << "the lowest and the highest level look different";
    // From level 2 the sun casts a shadow map: everything standing on the meadow darkens a patch
    // of it that was lit at level 1, where only the characters get a soft disc. Levels 0 and 1
    // differ in other ways (render scale, draw distance) but neither adds shadows.
    const double added = shots[2].GrassDarkenedFrom(shots[1], 0.0, 0.2, 1.0, 1.0, 0.8);
    const double withoutMaps = shots[1].GrassDarkenedFrom(shots[0], 0.0, 0.2, 1.0, 1.0, 0.8);
    EXPECT_GT(added, 0.001) << "level 2 adds shadows to the meadow";
    EXPECT_GT(added, 3.0 * withoutMaps) << "level 2 adds " << added << ", level 1 over level 0 " << withoutMaps;
    for (int level = 3; level <= 4; ++level) {
        EXPECT_GT(shots[static_cast<std::size_t>(level)].GrassDarkenedFrom(shots[1], 0.0, 0.2, 1.0, 1.0, 0.8), 0.001)
            << "level " << level << " casts shadows too";
    }
}

} // namespace
} // namespace dino::test
