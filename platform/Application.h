#pragma once
// The application around the game: graphics quality levels, opening web pages, asking to quit,
// and the frame-rate target. Headless, pages are only logged and recorded and a quit request is
// only a flag that the main loop reads; the desktop backend supplies the page opener. Frame-thread
// only.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SceneService.h"

namespace dino {

class Scene;

/// A web page the game links to, named so that code asks for it by name and the address stays
/// project data.
struct ExternalPage {
    std::string name;
    std::string address;
};

/// What the application starts with; the game passes the project's own quality levels.
struct ApplicationSettings {
    /// Names of the graphics quality levels in index order.
    std::vector<std::string> qualityLevels{"Lowest", "Low", "Medium", "High", "Highest"};
    /// The level used until something else is chosen.
    std::int32_t defaultQualityLevel = 2;
};

/// How the player wants the window: the window layer applies a change when displayVersion()
/// moves. Headless runs keep the values and apply nothing.
struct DisplaySettings {
    bool fullscreen = false;
    /// On: every frame waits for the screen's refresh. Off: the scene's own frame pacing.
    bool verticalSync = false;
    /// The interface's size as a multiple of the canvas scale, 0.75 to 1.5.
    float uiScale = 1.0f;
    /// On: no frames run while the window has lost the focus.
    bool pauseWhenUnfocused = true;
};

/// The preference keys the display settings are kept under; the window layer's own keys, never
/// one of the game's.
namespace displaykeys {
inline constexpr std::string_view Fullscreen = "dinogrove.window.fullscreen";                 // 0 or 1, default 0
inline constexpr std::string_view VerticalSync = "dinogrove.window.verticalSync";             // 0 or 1, default 0
inline constexpr std::string_view PauseWhenUnfocused = "dinogrove.window.pauseWhenUnfocused"; // 0 or 1, default 1
inline constexpr std::string_view UiScale = "dinogrove.ui.scale";                             // float, default 1
} // namespace displaykeys

/// Smallest and largest interface scale the player can choose.
inline constexpr float kMinUiScale = 0.75f;
inline constexpr float kMaxUiScale = 1.5f;

/// The graphics quality levels and which one is in force. A renderer reads the current level
/// each frame (version() tells it when to look again); changing it takes effect at once.
class QualitySettings {
public:
    /// An empty list becomes one level called "Default"; the default index is clamped to the list.
    QualitySettings(std::vector<std::string> names, std::int32_t defaultLevel);

    /// Level names in index order; never empty.
    const std::vector<std::string>& names() const { return names_; }
    std::int32_t levelCount() const { return static_cast<std::int32_t>(names_.size()); }
    /// Index of the level in force.
    std::int32_t GetQualityLevel() const { return level_; }
    /// Counts the changes of level, starting at 0.
    std::uint32_t version() const { return version_; }

    /// Switches to level `index`, clamped to the list (a stored index from an older list still
    /// gives a usable level).
    void SetQualityLevel(std::int32_t index);

private:
    std::vector<std::string> names_;
    std::int32_t level_ = 0;
    std::uint32_t version_ = 0;
};

/// Whether `url` is an address that may be opened in a browser: http:// or https:// (any case),
/// a host of letters, digits, '-' and '.' (or a bracketed IPv6 address) with an optional port,
/// then printable ASCII without spaces, quotes, angle brackets or backslashes; no user name
/// part; at most 2048 characters.
bool IsOpenableUrl(std::string_view url);

class Application : public SceneService {
public:
    /// Opens a validated address in the browser; false when it could not.
    using UrlOpener = std::function<bool(const std::string& url)>;

    /// The scene's application service, or null when none is installed.
    static Application* Of(const Scene& scene);

    Application(Scene& scene, ApplicationSettings settings);

    QualitySettings& quality() { return quality_; }
    const QualitySettings& quality() const { return quality_; }
    /// Whether Quit was called; the main loop ends the application when it sees this.
    bool quitRequested() const { return quitRequested_; }
    /// Every address OpenURL accepted, oldest first.
    const std::vector<std::string>& openedUrls() const { return openedUrls_; }
    /// The frame-rate target in frames per second; -1 for the platform default.
    int targetFrameRate() const;
    /// The address of the named page, or "" when the project names no such page.
    const std::string& PageAddress(std::string_view name) const;
    /// What the player chose for the window.
    const DisplaySettings& display() const { return display_; }
    /// Counts the changes of display(), starting at 0.
    std::uint32_t displayVersion() const { return displayVersion_; }

    /// Asks for the page at `url` to open in the browser. An address that IsOpenableUrl refuses is
    /// logged and dropped; an accepted one is logged, recorded and handed to the opener if there
    /// is one. Returns whether the address was accepted and, with an opener, opened.
    bool OpenURL(std::string_view url);
    /// Asks the application to end after this frame.
    void Quit();
    /// Sets the frame-rate target of the scene's clock; 0 or less means the platform default.
    void SetTargetFrameRate(int framesPerSecond);
    /// The pages the game links to, replacing any known before.
    void SetPages(std::vector<ExternalPage> pages) { pages_ = std::move(pages); }
    /// The backend's way to open pages (null: record only).
    void SetUrlOpener(UrlOpener opener) { opener_ = std::move(opener); }
    /// Replaces the display settings (the interface scale clamped to its range, a non-finite
    /// one refused as 1) and counts the change.
    void SetDisplay(const DisplaySettings& display);

private:
    Scene& scene_;
    QualitySettings quality_;
    std::vector<ExternalPage> pages_;
    DisplaySettings display_;
    std::uint32_t displayVersion_ = 0;
    std::vector<std::string> openedUrls_;
    UrlOpener opener_;
    bool quitRequested_ = false;
};

/// Installs the application service into `scene` (or returns the one already there, unchanged).
Application& InstallApplication(Scene& scene, ApplicationSettings settings = {});

} // namespace dino
