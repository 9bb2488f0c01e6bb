/*
 * Turns project.json into a ProjectSettings value, and copies the layer names, collision matrix
 * and time steps from such a value into a scene. LoadProjectSettings parses the file and hands it
 * to a SettingsReader, which walks the sections in a fixed order and collects problems in a shared
 * list instead of stopping at the first. Later sections lean on earlier ones: collision pairs are
 * looked up among the layer names, and the default quality index is checked against the levels
 * just read. The caller receives the new settings only when no problem was reported; otherwise its
 * value stays as it was.
 */
#include "platform/ProjectSettings.h"

#include <algorithm>
#include <bit>
#include <iterator>

#include "platform/Scene.h"
#include "platform/SceneLoader.h"
#include "platform/internal/scenedata/JsonFile.h"

namespace dino {

// The match is exact and case-sensitive, so "player" does not find "Player". ReadTags uses it to
// avoid a second entry, and the scene writer uses it to refuse a tag the project does not list.
bool ProjectSettings::HasTag(std::string_view name) const {
    return std::find(tags.begin(), tags.end(), name) != tags.end();
}

// Returns the slot number, or -1 when no slot has that name, so callers must test the result
// before using it as an index. Unnamed slots hold an empty string and are skipped; without that,
// looking up an empty name would return the first unnamed slot.
Layer ProjectSettings::LayerNamed(std::string_view name) const {
    for (int i = 0; i < kLayerCount; ++i) {
        if (!layerNames[static_cast<std::size_t>(i)].empty() && layerNames[static_cast<std::size_t>(i)] == name) {
            return i;
        }
    }
    return -1;
}

bool ProjectSettings::HasScene(std::string_view name) const {
    return std::find(scenes.begin(), scenes.end(), name) != scenes.end();
}

// Gives the starting values for the level at this position in the file. Fields that the rows do
// not list keep the defaults of QualityLevelSettings.
QualityLevelSettings DefaultQualityLevelSettings(std::size_t index) {
    static const QualityLevelSettings kDefaults[] = {
        {0, 0, 0.75f, 120.0f, 0.25f, 40.0f, 25.0f},   {0, 0, 1.0f, 160.0f, 0.5f, 40.0f, 35.0f},
        {1024, 2, 1.0f, 220.0f, 0.75f, 40.0f, 50.0f}, {2048, 4, 1.0f, 280.0f, 1.0f, 60.0f, 60.0f},
        {4096, 4, 1.0f, 350.0f, 1.0f, 60.0f, 70.0f},
    };
    // Positions past the table reuse its last row: with five rows, index 7 becomes min(7, 4) = 4.
    return kDefaults[std::min(index, std::size(kDefaults) - 1)];
}

// Writes both allowed and ignored pairs, so a collision setting the scene had before is
// overwritten rather than merged.
void ProjectSettings::Apply(Scene& scene) const {
    for (int a = 0; a < kLayerCount; ++a) {
        scene.SetLayerName(a, layerNames[static_cast<std::size_t>(a)]);
        // Starting at a visits each unordered pair once and includes a layer paired with itself:
        // (3, 8) and (3, 3) are set here, while (8, 3) is not visited.
        for (int b = a; b < kLayerCount; ++b) {
            scene.SetLayersCollide(a, b, LayersCollide(a, b));
        }
    }
    scene.time().SetFixedDeltaTime(fixedDeltaTime);
    scene.time().SetMaximumDeltaTime(maximumDeltaTime);
}

namespace {

using scenedata::ChildPath;
using scenedata::IndexPath;
using scenedata::Json;
using scenedata::KindName;
using scenedata::Problems;
using scenedata::Quoted;

// Reads one parsed file into a ProjectSettings. The section readers share a pattern: check the
// JSON type first, report a problem and skip the value if it is wrong, and otherwise store it. The
// type check has to precede the typed access, because the JSON library throws when a value is read
// as a type it does not hold.
class SettingsReader {
public:
    SettingsReader(const std::filesystem::path& assetsDir, Problems& problems)
        : assetsDir_(assetsDir), problems_(problems) {}

    void Read(const Json& file, ProjectSettings& out) {
        // Everything below looks up keys, which needs an object, so a file holding an array or a
        // bare value stops here with a single problem.
        if (!file.is_object()) {
            problems_.Add("", std::string("expected an object, got ") + KindName(file));
            return;
        }
        // A new section needs its name here as well as a reader below, or files that use it are
        // refused for an unknown key.
        static const char* const kKeys[] = {"tags",   "layers",        "ignoredLayerCollisions",
                                            "scenes", "qualityLevels", "defaultQualityLevel",
                                            "time",   "externalPages", "leaderboard"};
        for (const auto& [key, value] : file.items()) {
            if (std::find(std::begin(kKeys), std::end(kKeys), key) == std::end(kKeys)) {
                problems_.Add(key, "unknown key");
            }
        }
        // Layers must be read before ignored collisions, which resolve layer names to slots
        // through the settings filled so far.
        ReadTags(Required(file, "tags"), out);
        ReadLayers(Required(file, "layers"), out);
        ReadIgnoredCollisions(file, out);
        ReadScenes(Required(file, "scenes"), out);
        ReadQuality(file, out);
        ReadTime(file, out);
        ReadExternalPages(file, out);
        ReadLeaderboard(file, out);
    }

private:
    // Returns a pointer into the parsed file, valid while that file lives, or null once the
    // missing key has been reported. Callers can therefore skip a null without adding a problem of
    // their own.
    const Json* Required(const Json& file, const char* key) {
        const auto it = file.find(key);
        if (it == file.end()) {
            problems_.Add("", std::string("missing ") + Quoted(key));
            return nullptr;
        }
        return &*it;
    }

    /// Every element of an array that is a non-empty string, each problem reported.
    std::vector<std::pair<std::string, std::string>> Names(const Json& list, const std::string& path) {
        std::vector<std::pair<std::string, std::string>> names;
        // A list of the wrong type gives an empty result, which looks the same to the caller as an
        // empty array; the difference shows in the problem list.
        if (!list.is_array()) {
            problems_.Add(path, std::string("expected an array of names, got ") + KindName(list));
            return names;
        }
        for (std::size_t i = 0; i < list.size(); ++i) {
            // The path is kept beside the name so that later checks can point at the original
            // entry. In ["A", "", "B"] the middle entry is dropped, yet B still carries index 2.
            const std::string at = IndexPath(path, i);
            if (!list[i].is_string() || list[i].get_ref<const std::string&>().empty()) {
                problems_.Add(at, std::string("expected a non-empty name, got ") + KindName(list[i]));
                continue;
            }
            const std::string& name = list[i].get_ref<const std::string&>();
            // Compares with the names accepted so far, so the first occurrence is kept and later
            // ones are reported.
            const bool seen = std::any_of(names.begin(), names.end(), [&](const auto& n) { return n.first == name; });
            if (seen) {
                problems_.Add(at, Quoted(name) + " is listed twice");
                continue;
            }
            names.emplace_back(name, at);
        }
        return names;
    }

    void ReadTags(const Json* tags, ProjectSettings& out) {
        if (tags == nullptr) {
            return;
        }
        // "Untagged" is present at the front whatever the file says. A file that lists it too is
        // accepted, and the check below keeps it from being stored twice.
        out.tags = {"Untagged"};
        for (const auto& [name, at] : Names(*tags, "tags")) {
            if (!out.HasTag(name)) {
                out.tags.push_back(name);
            }
        }
    }

    void ReadLayers(const Json* layers, ProjectSettings& out) {
        if (layers == nullptr) {
            return;
        }
        if (!layers->is_object()) {
            problems_.Add("layers",
                          std::string("expected an object of layer names and slots, got ") + KindName(*layers));
            return;
        }
        // Clears whatever names the settings started with, so the file's layers are the complete
        // set and slots it does not mention stay unnamed.
        out.layerNames.fill("");
        for (const auto& [name, slot] : layers->items()) {
            const std::string at = ChildPath("layers", name);
            if (name.empty()) {
                problems_.Add("layers", "a layer name is empty");
                continue;
            }
            // The integer test comes first, which refuses 3.0 and "3". The range test then
            // protects the array index below.
            if (!slot.is_number_integer() || slot.get<std::int64_t>() < 0 || slot.get<std::int64_t>() >= kLayerCount) {
                problems_.Add(at, "expected a slot from 0 to 31");
                continue;
            }
            // A reference to the slot's name, so that it can be tested and filled in place. When
            // two names claim slot 5, the one visited first keeps it and the other is reported.
            std::string& named = out.layerNames[slot.get<std::size_t>()];
            if (!named.empty()) {
                problems_.Add(at, "slot " + std::to_string(slot.get<int>()) + " is already " + Quoted(named));
                continue;
            }
            named = name;
        }
        // The scene writer leaves layer 0 out of its files as the default, so this slot has to
        // keep a fixed meaning across projects.
        if (out.layerNames[0] != "Default") {
            problems_.Add("layers", "slot 0 must be named \"Default\"");
        }
    }

    // The section is optional; without it the collision masks keep the values they started with.
    void ReadIgnoredCollisions(const Json& file, ProjectSettings& out) {
        const auto it = file.find("ignoredLayerCollisions");
        if (it == file.end()) {
            return;
        }
        const std::string path = "ignoredLayerCollisions";
        if (!it->is_array()) {
            problems_.Add(path, std::string("expected an array of layer pairs, got ") + KindName(*it));
            return;
        }
        for (std::size_t i = 0; i < it->size(); ++i) {
            const Json& pair = (*it)[i];
            const std::string at = IndexPath(path, i);
            // The size test precedes the element access, so pair[0] and pair[1] exist when they
            // are looked at.
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
                problems_.Add(at, "expected a pair of layer names, like [\"Player\", \"Ground\"]");
                continue;
            }
            const Layer a = out.LayerNamed(pair[0].get_ref<const std::string&>());
            const Layer b = out.LayerNamed(pair[1].get_ref<const std::string&>());
            // Checks the two names separately, so a pair with two unknown layers gives two
            // problems, each pointing at its own entry.
            for (int k = 0; k < 2; ++k) {
                if ((k == 0 ? a : b) < 0) {
                    problems_.Add(IndexPath(at, static_cast<std::size_t>(k)),
                                  "unknown layer " + Quoted(pair[static_cast<std::size_t>(k)].get<std::string>()));
                }
            }
            if (a >= 0 && b >= 0) {
                // Each layer has a mask with one bit per other layer, and the bit is cleared on
                // both sides to keep the matrix symmetric. Ignoring slots 3 and 8 clears bit 8 in
                // mask 3 and bit 3 in mask 8. Naming the same layer twice makes it ignore itself.
                out.layerCollisions[static_cast<std::size_t>(a)] &= ~(1u << b);
                out.layerCollisions[static_cast<std::size_t>(b)] &= ~(1u << a);
            }
        }
    }

    void ReadScenes(const Json* scenes, ProjectSettings& out) {
        if (scenes == nullptr) {
            return;
        }
        out.scenes.clear();
        for (const auto& [name, at] : Names(*scenes, "scenes")) {
            std::string error;
            // A name becomes a file name directly under scenes/, so a slash, which would point
            // into another folder, is refused before the path is built.
            if (name.find('/') != std::string::npos) {
                problems_.Add(at, "scene names cannot hold '/'");
                continue;
            }
            // An empty result means the asset path could not be resolved, and error then holds the
            // reason. A listed scene that fails here is reported at load time rather than when the
            // game first opens it.
            if (ResolveAssetPath(assetsDir_, "scenes/" + name + ".json", error).empty()) {
                problems_.Add(at, error);
                continue;
            }
            out.scenes.push_back(name);
        }
        // Looks at the array in the file, not at the accepted names: a list whose entries were all
        // refused has already reported each of them. The is_array test avoids a second message for
        // a value of the wrong type.
        if (scenes->is_array() && scenes->empty()) {
            problems_.Add("scenes", "the scene list is empty");
        }
    }

    // The levels must be read first, because the default index is checked against how many were
    // accepted.
    void ReadQuality(const Json& file, ProjectSettings& out) {
        if (const Json* levels = Required(file, "qualityLevels")) {
            ReadQualityLevels(*levels, out);
        }
        if (const Json* index = Required(file, "defaultQualityLevel")) {
            // Refused levels are not counted. If one of three is dropped, an index of 2 is
            // reported too, although it would fit once that level is corrected.
            const auto count = static_cast<std::int64_t>(out.qualityLevels.size());
            if (!index->is_number_integer() || index->get<std::int64_t>() < 0 || index->get<std::int64_t>() >= count) {
                problems_.Add("defaultQualityLevel",
                              "expected the index of one of the " + std::to_string(count) + " quality levels");
                return;
            }
            out.defaultQualityLevel = index->get<std::int32_t>();
        }
    }

    void ReadQualityLevels(const Json& levels, ProjectSettings& out) {
        // The two lists run in parallel, entry i of one belonging to entry i of the other, so they
        // are cleared together here and extended together at the end of the loop.
        out.qualityLevels.clear();
        out.qualityLevelSettings.clear();
        if (!levels.is_array()) {
            problems_.Add("qualityLevels",
                          std::string("expected an array of names or level objects, got ") + KindName(levels));
            return;
        }
        if (levels.empty()) {
            problems_.Add("qualityLevels", "there must be at least one quality level");
        }
        for (std::size_t i = 0; i < levels.size(); ++i) {
            const std::string at = IndexPath("qualityLevels", i);
            // Defaults follow the position in the file. A plain string entry keeps them unchanged,
            // while an object entry overrides the keys it names.
            QualityLevelSettings settings = DefaultQualityLevelSettings(i);
            const Json* name = &levels[i];
            if (levels[i].is_object()) {
                // An object may lack a name, which leaves the pointer null; the check below
                // handles that together with an empty or non-string name.
                const auto it = levels[i].find("name");
                name = it != levels[i].end() ? &*it : nullptr;
                // Runs before the name is checked, so mistakes in the settings are reported even
                // when the level itself is then dropped.
                ReadLevelSettings(levels[i], at, settings);
            }
            if (name == nullptr || !name->is_string() || name->get_ref<const std::string&>().empty()) {
                problems_.Add(levels[i].is_object() ? ChildPath(at, "name") : at,
                              std::string("expected a non-empty name, got ") +
                                  (name == nullptr ? std::string("nothing") : std::string(KindName(*name))));
                continue;
            }
            const std::string& text = name->get_ref<const std::string&>();
            if (std::find(out.qualityLevels.begin(), out.qualityLevels.end(), text) != out.qualityLevels.end()) {
                // Quality level names must be unique; the repeated level is dropped along with its
                // settings.
                problems_.Add(at, Quoted(text) + " is listed twice");
                continue;
            }
            out.qualityLevels.push_back(text);
            out.qualityLevelSettings.push_back(settings);
        }
    }

    /// One level object's render settings, each problem reported; missing keys keep `settings`.
    void ReadLevelSettings(const Json& level, const std::string& path, QualityLevelSettings& settings) {
        for (const auto& [key, value] : level.items()) {
            const std::string at = ChildPath(path, key);
            if (key == "name") {
                // The caller checks the name; skipping it here keeps it from being reported as an
                // unknown key.
                continue;
            }
            if (key == "shadowMapSize") {
                // A power of two has a single bit set: 1024 passes, while 1536 (1024 + 512) has
                // two and fails. The signed range test runs first, so a negative number does not
                // reach the unsigned conversion. Zero has no bit set and needs its own case.
                const bool valid = value.is_number_integer() &&
                                   (value.get<std::int64_t>() == 0 ||
                                    (value.get<std::int64_t>() >= 256 && value.get<std::int64_t>() <= 8192 &&
                                     std::has_single_bit(value.get<std::uint64_t>())));
                if (!valid) {
                    problems_.Add(at, "expected 0 (no shadow map) or a power of two from 256 to 8192");
                } else {
                    settings.shadowMapSize = value.get<std::int32_t>();
                }
            } else if (key == "msaaSamples") {
                // Zero and one are let through by the "at most 1" test, since zero would fail the
                // single-bit test. Of the rest up to 16, that test leaves 2, 4, 8 and 16.
                const bool valid = value.is_number_integer() && value.get<std::int64_t>() >= 0 &&
                                   value.get<std::int64_t>() <= 16 &&
                                   (value.get<std::int64_t>() <= 1 || std::has_single_bit(value.get<std::uint64_t>()));
                if (!valid) {
                    problems_.Add(at, "expected 0, 1, 2, 4, 8 or 16 samples");
                } else {
                    settings.msaaSamples = value.get<std::int32_t>();
                }
            } else if (key == "renderScale") {
                ReadNumber(value, at, 0.25, 2.0, "a fraction from 0.25 to 2", settings.renderScale);
            } else if (key == "drawDistance") {
                ReadNumber(value, at, 1.0, 100000.0, "metres from 1 to 100000", settings.drawDistance);
            } else if (key == "particleDensity") {
                ReadNumber(value, at, 0.0, 1.0, "a fraction from 0 to 1", settings.particleDensity);
            } else if (key == "shadowDistance") {
                ReadNumber(value, at, 1.0, 1000.0, "metres from 1 to 1000", settings.shadowDistance);
            } else if (key == "worldLabelDistance") {
                ReadNumber(value, at, 1.0, 1000.0, "metres from 1 to 1000", settings.worldLabelDistance);
            } else if (key == "smallCasterDistance") {
                ReadNumber(value, at, 0.0, 1000.0, "metres from 0 to 1000", settings.smallCasterDistance);
            } else if (key == "postAntialias") {
                if (!value.is_boolean()) {
                    problems_.Add(at, std::string("expected true or false, got ") + KindName(value));
                } else {
                    settings.postAntialias = value.get<bool>();
                }
            } else {
                problems_.Add(at, "unknown key");
            }
        }
    }

    void ReadNumber(const Json& value, const std::string& at, double low, double high, const char* expected,
                    float& target) {
        // Both ends of the range are allowed, and the target is left untouched on failure, so it
        // keeps the level's default. The range is tested on the double, before the value is
        // narrowed to float.
        if (!value.is_number() || !(value.get<double>() >= low && value.get<double>() <= high)) {
            problems_.Add(at, std::string("expected ") + expected);
            return;
        }
        target = value.get<float>();
    }

    // Addresses are checked where they are opened (only http and https ever are), so a page the
    // project got wrong is refused with a log line instead of stopping the game.
    void ReadExternalPages(const Json& file, ProjectSettings& out) {
        const auto it = file.find("externalPages");
        if (it == file.end()) {
            return;
        }
        if (!it->is_object()) {
            problems_.Add("externalPages", std::string("expected an object, got ") + KindName(*it));
            return;
        }
        for (const auto& [name, address] : it->items()) {
            if (!address.is_string()) {
                problems_.Add(ChildPath("externalPages", name),
                              std::string("expected an address, got ") + KindName(address));
                continue;
            }
            out.externalPages.emplace_back(name, address.get<std::string>());
        }
    }

    void ReadTime(const Json& file, ProjectSettings& out) {
        const auto it = file.find("time");
        if (it == file.end()) {
            return;
        }
        if (!it->is_object()) {
            problems_.Add("time", std::string("expected an object, got ") + KindName(*it));
            return;
        }
        for (const auto& [key, value] : it->items()) {
            // Picks the setting the key refers to, and null marks an unknown key. A key that is
            // absent from the file leaves its setting at the default.
            float* target = key == "fixedDeltaTime"     ? &out.fixedDeltaTime
                            : key == "maximumDeltaTime" ? &out.maximumDeltaTime
                                                        : nullptr;
            const std::string at = ChildPath("time", key);
            if (target == nullptr) {
                problems_.Add(at, "unknown key");
            } else if (!value.is_number() || !(value.get<double>() >= 0.0001 && value.get<double>() <= 10.0)) {
                // A tiny step would make the frame loop run physics steps without end.
                problems_.Add(at, "expected seconds from 0.0001 to 10");
            } else {
                *target = value.get<float>();
            }
        }
    }

    void ReadLeaderboard(const Json& file, ProjectSettings& out) {
        const auto it = file.find("leaderboard");
        if (it == file.end()) {
            return;
        }
        if (!it->is_object()) {
            problems_.Add("leaderboard", std::string("expected an object, got ") + KindName(*it));
            return;
        }
        for (const auto& [key, value] : it->items()) {
            const std::string at = ChildPath("leaderboard", key);
            // Chooses the destination by key, so one chain of checks serves both texts. The string
            // test has to stay ahead of the board check, which takes a reference to the string and
            // would throw on another type.
            std::string* target = key == "url" ? &out.leaderboardUrl : key == "board" ? &out.leaderboardBoard : nullptr;
            if (target == nullptr) {
                problems_.Add(at, "unknown key");
            } else if (!value.is_string()) {
                problems_.Add(at, std::string("expected a text, got ") + KindName(value));
            } else if (key == "board" && !IsBoardKeyText(value.get_ref<const std::string&>())) {
                problems_.Add(at, "expected 1 to 64 of A-Z a-z 0-9 _ -");
            } else {
                *target = value.get<std::string>();
            }
        }
    }

    // The limit of 64 counts bytes. The character ranges do not depend on the locale, and the
    // bytes of a non-ASCII UTF-8 letter fall outside them, so such a key is refused.
    static bool IsBoardKeyText(const std::string& key) {
        const auto allowed = [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        };
        return !key.empty() && key.size() <= 64 && std::all_of(key.begin(), key.end(), allowed);
    }

    std::filesystem::path assetsDir_;
    // Held by reference, so the problem list must outlive the reader; LoadProjectSettings reads
    // its count after the reader is gone.
    Problems& problems_;
};

} // namespace

// Returns true with out replaced, or false with out unchanged and the reasons added to problems.
bool LoadProjectSettings(const std::filesystem::path& assetsDir, ProjectSettings& out,
                         std::vector<std::string>& problems) {
    Problems fileProblems("project.json", problems);
    Json file;
    if (!scenedata::ReadJsonFile(assetsDir / "project.json", file, fileProblems)) {
        return false;
    }
    // Filled separately from out, so that a file which fails halfway does not leave the caller
    // with a mix of old and new settings. Optional sections missing from the file keep the
    // defaults of this fresh value, not the values out held before.
    ProjectSettings settings;
    SettingsReader(assetsDir, fileProblems).Read(file, settings);
    if (fileProblems.count() != 0) {
        return false;
    }
    out = std::move(settings);
    return true;
}

} // namespace dino
