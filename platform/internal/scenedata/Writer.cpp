/*
 * Writes live scenes and templates back to JSON text and saves text to disk. A Writer first
 * collects the objects to write, then settles which of them need ids, and only then builds the
 * JSON, since a reference may point to an object that comes later in the file. A SourceMap carries
 * what the live objects do not show, such as ids and models, and MatchSources carries it from
 * loaded content over to a running scene. If writing meets a problem, the returned text is empty.
 */
#include "platform/internal/scenedata/Writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <system_error>

#include "platform/SceneWriter.h"

namespace dino {
namespace scenedata {
namespace {

// Limits generated ids to ASCII letters, digits, underscore and hyphen; NewId replaces the rest.
bool IsIdCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

/// Euler angles as a designer would type them: 90, not 89.99999 or 450.
float TidyDegrees(float degrees) {
    const float whole = std::round(degrees);
    float tidy = std::fabs(degrees - whole) < 1e-3f ? whole : degrees;
    // The wrap comes after the rounding, because rounding can itself produce 360: 359.9999 becomes
    // 360 and then 0.
    if (tidy >= 360.0f) {
        tidy -= 360.0f;
    }
    return tidy == 0.0f ? 0.0f : tidy; // no "-0.0"
}

OrderedJson Vector3Json(const Vector3& v) {
    return OrderedJson::array({FloatForText(v.x), FloatForText(v.y), FloatForText(v.z)});
}

bool IsPlain(const OrderedJson& value) {
    return !value.is_array() && !value.is_object();
}

std::string ScalarText(const OrderedJson& value) {
    // Invalid UTF-8 is written as the replacement character; with the library's default handler,
    // dump would throw on it.
    return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

// Puts object members on separate lines, indented two spaces per level, and keeps arrays of plain
// values on one line, such as [0.0, 1.5, 0.0]. Empty objects and arrays fall through to the last
// branch and print as {} and [].
void Print(const OrderedJson& value, int depth, std::string& out) {
    const std::string pad(static_cast<std::size_t>(depth + 1) * 2, ' ');
    const std::string closePad(static_cast<std::size_t>(depth) * 2, ' ');
    if (value.is_object() && !value.empty()) {
        out += "{\n";
        std::size_t i = 0;
        for (const auto& [key, item] : value.items()) {
            out += pad + ScalarText(OrderedJson(key)) + ": ";
            Print(item, depth + 1, out);
            out += ++i < value.size() ? ",\n" : "\n";
        }
        out += closePad + "}";
    } else if (value.is_array() && !value.empty()) {
        // One nested array or object is enough to put the entries on separate lines.
        const bool inline_ = std::all_of(value.begin(), value.end(), IsPlain);
        out += inline_ ? "[" : "[\n";
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (!inline_) {
                out += pad;
            }
            Print(value[i], depth + 1, out);
            if (i + 1 < value.size()) {
                out += inline_ ? ", " : ",\n";
            }
        }
        out += inline_ ? "]" : "\n" + closePad + "]";
    } else {
        out += ScalarText(value);
    }
}

} // namespace

// Finds the shortest decimal text that reads back as the same float and returns the double nearest
// to that text. Widening 0.1f directly would put 0.10000000149011612 in the file; going through
// "0.1" writes 0.1.
double FloatForText(float value) {
    char text[32];
    const auto written = std::to_chars(std::begin(text), std::end(text), value);
    double result = value;
    // The buffer has no terminating zero, so parsing must stop at written.ptr.
    std::from_chars(std::begin(text), written.ptr, result);
    return result;
}

std::string PrettyJson(const OrderedJson& value) {
    std::string out;
    Print(value, 0, out);
    out += "\n";
    return out;
}

// --- Which objects, which ids -----------------------------------------------------------------

std::string Writer::SceneFile(const std::vector<const SceneObject*>& roots) {
    // Every root is collected before ids are settled, so references between different roots can be
    // resolved.
    for (const SceneObject* root : roots) {
        Collect(*root, "");
    }
    SettleIds(roots);
    OrderedJson objects = OrderedJson::array();
    for (const SceneObject* root : roots) {
        objects.push_back(ObjectJson(*root));
    }
    return Finish(OrderedJson{{"objects", std::move(objects)}});
}

// The root object is itself the top level of the file, without the "objects" array a scene file
// has.
std::string Writer::TemplateFile(const SceneObject& root) {
    Collect(root, "");
    SettleIds({&root});
    return Finish(ObjectJson(root));
}

// Records an object and its descendants, parents first, with a path such as "Tank/Turret" for
// problem messages.
void Writer::Collect(const SceneObject& object, const std::string& parentPath) {
    const auto source = sources_.find(&object);
    const bool hasModel = source != sources_.end() && !source->second.model.empty();
    // An object with a model writes just its first declaredComponents components. The minimum
    // covers an object that now has fewer: with 3 declared and 2 present, 2 are written.
    Written entry{&object,
                  parentPath.empty() ? object.name() : parentPath + "/" + object.name(),
                  hasModel ? std::min(source->second.declaredComponents, object.components().size())
                           : object.components().size(),
                  {}};
    // Taken before the push, so the current size is the new entry's position. A position stays
    // valid when written_ grows, where a pointer might not.
    index_.emplace(&object, written_.size());
    written_.push_back(entry);
    for (const Transform* child : object.transform().children()) {
        // What the model made is made again from the model when the file loads.
        const auto childSource = sources_.find(&child->object());
        // Skipping a child leaves out its whole subtree and its index_ entry, which is how
        // ObjectJson knows to leave it out too.
        if (childSource == sources_.end() || !childSource->second.fromModel) {
            Collect(child->object(), entry.path);
        }
    }
}

// Ids from the source are claimed first, so that a generated id cannot take one already in use.
void Writer::SettleIds(const std::vector<const SceneObject*>& roots) {
    for (Written& entry : written_) {
        const auto source = sources_.find(entry.object);
        // When two objects carry the same source id, the first in collection order keeps it. The
        // other gets a new id below if something refers to it.
        if (source != sources_.end() && !source->second.id.empty() && usedIds_.insert(source->second.id).second) {
            entry.id = source->second.id;
        }
    }
    // A trial run whose JSON is thrown away: it is done for the referenced marks that the last
    // loop reads. Problems are muted meanwhile, as the real pass would report them again.
    settling_ = true;
    for (const SceneObject* root : roots) {
        ObjectJson(*root);
    }
    settling_ = false;
    for (Written& entry : written_) {
        if (entry.referenced && entry.id.empty()) {
            entry.id = NewId(*entry.object);
        }
    }
}

// "Big Rock" gives "Big-Rock"; if that is taken, "Big-Rock-2" is tried, then "Big-Rock-3". The
// insert in the loop condition both tests an id and claims it.
std::string Writer::NewId(const SceneObject& object) {
    std::string base;
    for (const char c : object.name()) {
        base += IsIdCharacter(c) ? c : '-';
    }
    if (base.empty()) {
        base = "object";
    }
    std::string id = base;
    for (int n = 2; !usedIds_.insert(id).second; ++n) {
        id = base + "-" + std::to_string(n);
    }
    return id;
}

std::string Writer::Finish(const OrderedJson& file) {
    // Compares with the starting count because the caller's list may already hold problems from
    // earlier work.
    return problems_.size() == problemsAtStart_ ? PrettyJson(file) : std::string();
}

void Writer::Problem(const std::string& path, const std::string& fault) {
    if (!settling_ && !quiet_) {
        problems_.push_back(path + ": " + fault);
    }
}

// --- Objects ----------------------------------------------------------------------------------

OrderedJson Writer::ObjectJson(const SceneObject& object) {
    // Throws if the object was not collected, so Collect must have run for the tree first.
    const Written& entry = written_[index_.at(&object)];
    OrderedJson json = OrderedJson::object();
    if (!entry.id.empty()) {
        json["id"] = entry.id;
    }
    json["name"] = object.name();
    AddPlacement(entry, json);
    OrderedJson components = OrderedJson::array();
    for (std::size_t i = 0; i < entry.componentCount; ++i) {
        const Component& component = *object.components()[i];
        components.push_back(ComponentJson(component, entry.path + ": " + component.type().name));
    }
    if (!components.empty()) {
        json["components"] = std::move(components);
    }
    OrderedJson children = OrderedJson::array();
    for (const Transform* child : object.transform().children()) {
        if (index_.count(&child->object()) != 0) {
            children.push_back(ObjectJson(child->object()));
        }
    }
    if (!children.empty()) {
        json["children"] = std::move(children);
    }
    return json;
}

// Adds only what differs from the defaults, which keeps files short. After a problem it still
// fills in the JSON, and Finish then discards the text.
void Writer::AddPlacement(const Written& entry, OrderedJson& json) {
    const SceneObject& object = *entry.object;
    if (object.tag() != Tag()) {
        if (!settings_.HasTag(object.tag().name())) {
            Problem(entry.path, "tag " + object.tag().name() + " is not in project.json");
        }
        json["tag"] = object.tag().name();
    }
    if (object.layer() != 0) {
        const std::string& layer = settings_.layerNames[static_cast<std::size_t>(object.layer())];
        if (layer.empty()) {
            Problem(entry.path, "layer " + std::to_string(object.layer()) + " has no name in project.json");
        }
        json["layer"] = layer;
    }
    if (!object.activeSelf()) {
        json["active"] = false;
    }
    if (object.isStatic()) {
        json["static"] = true;
    }
    if (const auto source = sources_.find(&object); source != sources_.end() && !source->second.model.empty()) {
        json["model"] = source->second.model;
    }
    OrderedJson transform = TransformJson(object.transform());
    if (!transform.empty()) {
        json["transform"] = std::move(transform);
    }
}

OrderedJson Writer::TransformJson(const Transform& transform) {
    OrderedJson json = OrderedJson::object();
    if (transform.localPosition() != Vector3::Zero()) {
        json["position"] = Vector3Json(transform.localPosition());
    }
    const Vector3 euler = transform.localEulerAngles();
    // Tidied before the comparison with zero, so a leftover of 0.0004 degrees counts as no
    // rotation and is not written.
    const Vector3 degrees{TidyDegrees(euler.x), TidyDegrees(euler.y), TidyDegrees(euler.z)};
    if (degrees != Vector3::Zero()) {
        json["rotation"] = Vector3Json(degrees);
    }
    if (transform.localScale() != Vector3::One()) {
        json["scale"] = Vector3Json(transform.localScale());
    }
    return json;
}

OrderedJson Writer::ComponentJson(const Component& component, const std::string& path) {
    OrderedJson json = OrderedJson::object();
    json["type"] = component.type().name;
    if (!component.enabled()) {
        json["enabled"] = false;
    }
    OrderedJson fields = FieldsJson(component, path);
    if (!fields.empty()) {
        json["fields"] = std::move(fields);
    }
    return json;
}

} // namespace scenedata

// --- Public surface ---------------------------------------------------------------------------

namespace {

std::vector<const SceneObject*> ChildrenOf(const SceneObject& object) {
    std::vector<const SceneObject*> children;
    for (const Transform* child : object.transform().children()) {
        children.push_back(&child->object());
    }
    return children;
}

// Pairs objects by name and by order among siblings of the same name, then does the same for the
// children of each pair. Names may repeat, so the name alone would not be enough.
void MatchLevel(const std::vector<const SceneObject*>& live, const std::vector<const SceneObject*>& loaded,
                const SourceMap& loadedSources, SourceMap& out) {
    std::unordered_map<std::string, std::vector<const SceneObject*>> byName;
    for (const SceneObject* object : loaded) {
        byName[object->name()].push_back(object);
    }
    std::unordered_map<std::string, std::size_t> rank;
    for (const SceneObject* object : live) {
        const std::vector<const SceneObject*>& candidates = byName[object->name()];
        const std::size_t k = rank[object->name()]++;
        // With two live "Rock" objects and one loaded, the first has k = 0 and matches, while the
        // second has k = 1 and is skipped with its subtree. A name that was not loaded has an
        // empty list and is skipped at k = 0.
        if (k >= candidates.size()) {
            continue;
        }
        if (const auto source = loadedSources.find(candidates[k]); source != loadedSources.end()) {
            out[object] = source->second;
        }
        MatchLevel(ChildrenOf(*object), ChildrenOf(*candidates[k]), loadedSources, out);
    }
}

std::vector<const SceneObject*> RootsOf(const Scene& scene) {
    std::vector<const SceneObject*> roots;
    scene.ForEachObject([&](const SceneObject& object) {
        if (object.transform().parent() == nullptr) {
            roots.push_back(&object);
        }
    });
    return roots;
}

} // namespace

std::string WriteScene(const Scene& scene, const ProjectSettings& settings, const SourceMap& sources,
                       std::vector<std::string>& problems) {
    return scenedata::Writer(settings, sources, problems).SceneFile(RootsOf(scene));
}

// The template's root only holds the content together: its children become the scene's roots, and
// the root itself is not written.
std::string WriteSceneContent(const ObjectTemplate& content, const ProjectSettings& settings, const SourceMap& sources,
                              std::vector<std::string>& problems) {
    return scenedata::Writer(settings, sources, problems).SceneFile(ChildrenOf(content.root()));
}

std::string WriteTemplate(const ObjectTemplate& source, const ProjectSettings& settings, const SourceMap& sources,
                          std::vector<std::string>& problems) {
    return scenedata::Writer(settings, sources, problems).TemplateFile(source.root());
}

// The result is keyed by the live scene's objects, ready to pass to WriteScene. Objects without a
// counterpart have no entry and are written as new ones.
SourceMap MatchSources(const Scene& scene, const ObjectTemplate& content, const SourceMap& contentSources) {
    SourceMap matched;
    MatchLevel(RootsOf(scene), ChildrenOf(content.root()), contentSources, matched);
    return matched;
}

// Writes to a temporary file beside the target and then renames it over the target, so a failed
// write leaves the old file in place.
bool SaveTextFile(const std::filesystem::path& file, const std::string& text, std::string& error) {
    std::filesystem::path temporary = file;
    temporary += ".saving";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Closing flushes the buffer, so the test below also sees errors that appear late, such as
        // a full disk. It also catches a file that could not be opened.
        out.close();
        if (!out) {
            error = "cannot write " + temporary.string();
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code failure;
    std::filesystem::rename(temporary, file, failure);
    if (failure) {
        // The message is built before the cleanup, which reuses failure and would overwrite the
        // reason.
        error = "cannot replace " + file.string() + ": " + failure.message();
        std::filesystem::remove(temporary, failure);
        return false;
    }
    return true;
}

} // namespace dino
