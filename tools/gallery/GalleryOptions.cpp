/*
 * Turns the text and lists from the command line into values the gallery can use, or into a
 * one-line message that says what would have been accepted. ChooseSpecies matches against a list
 * of ids such as ModelsIn returns, so a species counts as known exactly when it is in that list.
 */
#include "tools/gallery/GalleryOptions.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace dino::gallery {
namespace {

bool ParseSide(std::string_view text, std::int32_t& side) {
    if (text.empty()) {
        return false;
    }
    // from_chars stops at the first character that is no digit, so the end check refuses "320px";
    // a number too big for 32 bits comes back as a failure.
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), side);
    return failure == std::errc() && end == text.data() + text.size() && side >= kMinCellSide && side <= kMaxCellSide;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text.empty() ? "none" : text;
}

} // namespace

bool ParseCellSize(std::string_view text, std::int32_t& width, std::int32_t& height, std::string& error) {
    // The first x splits the text, so "320x240x2" leaves "240x2" for the height, which is refused.
    const std::size_t x = text.find_first_of("xX");
    std::int32_t w = 0, h = 0;
    if (x == std::string_view::npos || !ParseSide(text.substr(0, x), w) || !ParseSide(text.substr(x + 1), h)) {
        error = "--size takes WIDTHxHEIGHT in pixels, each " + std::to_string(kMinCellSide) + " to " +
                std::to_string(kMaxCellSide) + " (e.g. 320x240), not \"" + std::string(text) + "\"";
        return false;
    }
    // Written only once both sides have passed, so a refused text leaves the caller's size as it
    // was.
    width = w;
    height = h;
    return true;
}

std::vector<std::string> ModelsIn(const std::filesystem::path& modelsDir) {
    std::vector<std::string> ids;
    std::error_code failure;
    // With the error code, a directory that cannot be opened yields an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(modelsDir, failure)) {
        std::error_code ignored;
        if (entry.is_regular_file(ignored) && entry.path().extension() == ".glb") {
            ids.push_back(entry.path().stem().string());
        }
    }
    // Directory order is unspecified; sorting makes the order repeatable.
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool ChooseSpecies(const std::vector<std::string>& wanted, const std::vector<std::string>& available,
                   std::vector<std::string>& chosen, std::string& error) {
    chosen.clear();
    if (wanted.empty()) {
        chosen = available;
        if (chosen.empty()) {
            error = "there are no models to draw";
            return false;
        }
        return true;
    }
    std::vector<std::string> unknown;
    for (const std::string& id : wanted) {
        // Unknown ids are gathered rather than refused at once, so one message names them
        // together. Wanting b, a, b gives b, a.
        if (std::find(available.begin(), available.end(), id) == available.end()) {
            unknown.push_back(id);
        } else if (std::find(chosen.begin(), chosen.end(), id) == chosen.end()) {
            chosen.push_back(id);
        }
    }
    if (!unknown.empty()) {
        error = "no model for " + Joined(unknown) + " (there are: " + Joined(available) + ")";
        chosen.clear();
        return false;
    }
    return true;
}

} // namespace dino::gallery
