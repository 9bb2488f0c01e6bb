// The HTML page as a browser shows it: headless Chromium loads it from a running service.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>

#include "ServerTestSupport.h"

namespace dino::test {
namespace {

// Runs Chromium through the shell and returns the document as it stands after parsing, written
// back out as HTML. Both arguments go into the command unquoted, so they must hold no spaces or
// shell characters. If the pipe cannot be opened the result is empty, and the caller's first check
// on the text fails.
std::string BrowserDom(const std::string& url, const std::filesystem::path& profile) {
    const std::string command = "chromium --headless --no-sandbox --disable-gpu --no-first-run "
                                "--user-data-dir=" +
                                profile.string() + " --dump-dom " + url + " 2>/dev/null";
    std::string dom;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer{};
        std::size_t got = 0;
        // fread returns 0 at the end of the output. The buffer is not null-terminated, so the
        // count is passed on with it.
        while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
            dom.append(buffer.data(), got);
        }
        pclose(pipe);
    }
    return dom;
}

TEST(PageInBrowserTest, ChromiumShowsTheTopEntriesAndAHostileNameOnlyAsText) {
    // A missing browser is a failure, not a skip, so the test cannot drop out unnoticed.
    ASSERT_EQ(std::system("command -v chromium >/dev/null 2>&1"), 0)
        << "chromium is not installed; scripts/setup installs it (Debian package chromium)";
    TestStore store(StoreKind::Sqlite);
    RunningServer running(store.Get(), TestSettings());
    running.Upload("dinogrove-highscores", running.NewIdentity(), "Trixie", 4200);
    running.Upload("dinogrove-highscores", running.NewIdentity(), "Rex", 3100);
    running.Upload("dinogrove-highscores", running.NewIdentity(), "<img src=x onerror=alert(1)>", 10);

    const std::filesystem::path profile = FreshTempDir("chromium");
    const std::string dom = BrowserDom("http://127.0.0.1:" + std::to_string(running.Port()) + "/", profile);
    // pclose has already waited for the command to finish, so the profile is no longer needed.
    std::filesystem::remove_all(profile);

    ASSERT_NE(dom.find("<table>"), std::string::npos) << dom;
    // Offsets in the text stand for the order on the page: Trixie with 4200 has to come before Rex
    // with 3100.
    const std::size_t trixie = dom.find("Trixie");
    const std::size_t rex = dom.find("Rex");
    ASSERT_NE(trixie, std::string::npos) << dom;
    ASSERT_NE(rex, std::string::npos) << dom;
    EXPECT_LT(trixie, rex) << "the higher score is listed first";
    EXPECT_NE(dom.find("4200"), std::string::npos);
    // The browser parsed the hostile name as text, so its DOM has no image element.
    EXPECT_EQ(dom.find("<img"), std::string::npos) << dom;
    // Angle brackets inside text are escaped again when the DOM is written out, so this spelling
    // shows that the name was kept as text.
    EXPECT_NE(dom.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos) << dom;
}

} // namespace
} // namespace dino::test
