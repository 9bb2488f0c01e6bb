/*
 * Holds application-wide state as a service of the scene: quality levels, display settings, page
 * addresses, the quit request and the opening of web addresses. The frame rate is not stored here
 * but passed through to the scene's time. InstallApplication creates the service once, and
 * Application::Of finds it again.
 */
#include "platform/Application.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/Log.h"
#include "platform/Scene.h"

namespace dino {

Application* Application::Of(const Scene& scene) {
    return scene.GetService<Application>();
}

Application::Application(Scene& scene, ApplicationSettings settings)
    : scene_(scene), quality_(std::move(settings.qualityLevels), settings.defaultQualityLevel) {}

int Application::targetFrameRate() const {
    return scene_.time().targetFrameRate();
}

const std::string& Application::PageAddress(std::string_view name) const {
    static const std::string kNone;
    for (const ExternalPage& page : pages_) {
        if (page.name == name) {
            return page.address;
        }
    }
    // An unknown name yields a shared empty string, so the returned reference stays valid.
    return kNone;
}

void Application::SetDisplay(const DisplaySettings& display) {
    display_ = display;
    // std::clamp would let a NaN through, so a non-finite scale becomes 1 first. The version rises
    // on every call, even when nothing changed.
    display_.uiScale = std::isfinite(display.uiScale) ? std::clamp(display.uiScale, kMinUiScale, kMaxUiScale) : 1.0f;
    ++displayVersion_;
}

bool Application::OpenURL(std::string_view url) {
    if (!IsOpenableUrl(url)) {
        // Never echo the refused text whole: it may be long or hold control characters.
        const std::size_t shown = std::min<std::size_t>(url.size(), 80);
        std::string preview;
        for (const char c : url.substr(0, shown)) {
            const auto u = static_cast<unsigned char>(c);
            preview.push_back(u >= 0x20 && u < 0x7f ? c : '?');
        }
        Log::Error(fmt::format("Refused to open \"{}\"{}: only http and https addresses are opened", preview,
                               shown < url.size() ? "..." : ""));
        return false;
    }
    std::string address(url);
    Log::Info(fmt::format("Opening {}", address));
    // Recorded before the opener runs, so the list also holds addresses that then failed to open.
    // With no opener set, recording counts as success.
    openedUrls_.push_back(address);
    if (!opener_) {
        return true;
    }
    if (!opener_(address)) {
        Log::Error(fmt::format("Could not open {}", address));
        return false;
    }
    return true;
}

void Application::Quit() {
    if (!quitRequested_) {
        Log::Info("Quit requested");
    }
    quitRequested_ = true;
}

void Application::SetTargetFrameRate(int framesPerSecond) {
    scene_.time().SetTargetFrameRate(framesPerSecond > 0 ? framesPerSecond : -1);
}

Application& InstallApplication(Scene& scene, ApplicationSettings settings) {
    // A second install returns the existing service and ignores the new settings.
    if (Application* existing = Application::Of(scene)) {
        return *existing;
    }
    return scene.AddService(std::make_unique<Application>(scene, std::move(settings)));
}

} // namespace dino
