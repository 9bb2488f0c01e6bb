#include "platform/Application.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/Scene.h"

namespace dino::test {
namespace {

class ApplicationTest : public ::testing::Test {
protected:
    ApplicationTest() : app(InstallApplication(scene)) { Log::SetQuiet(true); }
    ~ApplicationTest() override { Log::SetQuiet(false); }

    Scene scene;
    Application& app;
};

TEST_F(ApplicationTest, StartsAtTheDefaultQualityLevelAndClampsChoices) {
    EXPECT_EQ(Application::Of(scene), &app);
    EXPECT_EQ(&InstallApplication(scene, ApplicationSettings{{"Only"}, 0}), &app) << "a second install changes nothing";
    QualitySettings& quality = app.quality();
    EXPECT_EQ(quality.levelCount(), 5);
    EXPECT_EQ(quality.GetQualityLevel(), 2);
    EXPECT_EQ(quality.names()[2], "Medium");

    struct Case {
        std::int32_t chosen;
        std::int32_t expected;
    };
    const Case cases[] = {{4, 4}, {0, 0}, {-3, 0}, {17, 4}, {3, 3}};
    std::uint32_t version = quality.version();
    for (const Case& c : cases) {
        quality.SetQualityLevel(c.chosen);
        EXPECT_EQ(quality.GetQualityLevel(), c.expected) << c.chosen;
        EXPECT_EQ(quality.version(), ++version) << c.chosen;
    }
}

TEST(QualitySettingsTest, TheListIsNeverEmptyAndTheDefaultAlwaysUsable) {
    const QualitySettings none({}, 2);
    EXPECT_EQ(none.names(), (std::vector<std::string>{"Default"}));
    EXPECT_EQ(none.GetQualityLevel(), 0);
    const QualitySettings shortList({"Low", "High"}, 2);
    EXPECT_EQ(shortList.GetQualityLevel(), 1);
}

TEST(UrlTest, OnlyPlainWebAddressesMayBeOpened) {
    struct Case {
        const char* url;
        bool openable;
    };
    const Case cases[] = {
        {"https://forms.gle/abc123", true},
        {"http://example.com", true},
        {"HTTPS://Example.COM/Path?q=1&r=%20#top", true},
        {"https://example.com:8443/x", true},
        {"http://[2001:db8::1]:80/", true},
        {"https://example.com?only=query", true},
        {"ftp://example.com", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https:/example.com", false},
        {"https://", false},
        {"https:///path", false},
        {"https://user:pass@example.com/", false},
        {"https://example.com:0/", false},
        {"https://example.com:99999/", false},
        {"https://example.com:/", false},
        {"https://exa mple.com/", false},
        {"https://example.com/a b", false},
        {"https://example.com/\"; rm -rf ~", false},
        {"https://example.com/<script>", false},
        {"https://example.com/\\..\\", false},
        {"https://example.com/\n", false},
        {"https://ex\x01mple.com/", false},
        {"https://bücher.example/", false},
        {"https://-bad.example/", false},
        {"http://[not-v6]/", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsOpenableUrl(c.url), c.openable) << c.url;
    }
    EXPECT_TRUE(IsOpenableUrl("https://example.com/" + std::string(2048 - 20, 'a')));
    EXPECT_FALSE(IsOpenableUrl("https://example.com/" + std::string(2048 - 19, 'a')));
}

TEST_F(ApplicationTest, RecordsTheAddressesItAcceptsAndHandsThemToTheOpener) {
    EXPECT_TRUE(app.OpenURL("https://example.com/feedback-en"));
    EXPECT_FALSE(app.OpenURL("file:///home"));

    std::vector<std::string> opened;
    bool opens = true;
    app.SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return opens;
    });
    EXPECT_FALSE(app.OpenURL("mailto:someone@example.com"));
    EXPECT_TRUE(app.OpenURL("https://example.com/donate"));
    opens = false;
    EXPECT_FALSE(app.OpenURL("https://example.com/down")) << "the opener's failure is reported";

    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/donate", "https://example.com/down"}));
    EXPECT_EQ(app.openedUrls(), (std::vector<std::string>{"https://example.com/feedback-en",
                                                          "https://example.com/donate", "https://example.com/down"}));
}

TEST_F(ApplicationTest, QuitOnlyRaisesTheFlag) {
    EXPECT_FALSE(app.quitRequested());
    app.Quit();
    scene.RunFrame(0.02f);
    EXPECT_TRUE(app.quitRequested());
}

TEST_F(ApplicationTest, TheFrameRateTargetIsTheClocksOwn) {
    struct Case {
        int requested;
        int expected;
    };
    const Case cases[] = {{120, 120}, {30, 30}, {0, -1}, {-5, -1}};
    for (const Case& c : cases) {
        app.SetTargetFrameRate(c.requested);
        EXPECT_EQ(scene.time().targetFrameRate(), c.expected) << c.requested;
        EXPECT_EQ(app.targetFrameRate(), c.expected) << c.requested;
    }
    scene.time().SetTargetFrameRate(60); // set on the clock directly, as the run controller does
    EXPECT_EQ(app.targetFrameRate(), 60);
}

} // namespace
} // namespace dino::test
