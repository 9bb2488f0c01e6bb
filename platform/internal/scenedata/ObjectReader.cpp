/*
 * Builds scene objects from the parsed JSON of one scene or template. A first pass creates the
 * objects and components, recording ids, sources and, in pending_, the field values still to be
 * read. Once the whole tree stands, a second pass reads those fields and checks their rules, and
 * the after-load hooks run last. Most faults are added to the problem list and reading goes on, so
 * one load reports many of them; the caller decides by the problem count whether to keep the
 * content. The JSON must stay alive and unchanged until the last pass ends.
 */
#include "platform/internal/scenedata/ObjectReader.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/SceneLoader.h"

namespace dino::scenedata {
namespace {

// Compares plain ranges instead of using the locale-dependent character functions, so bytes
// outside ASCII are refused everywhere.
bool IsIdCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

/// The name an object is created with, before its entry is checked in full.
std::string EarlyName(const Json& json, const std::string& fallback) {
    // "name" wins over "id", and a value that is not a string is passed over: {"name": 3, "id":
    // "door"} gives "door". ReadObject reports the bad name later.
    for (const char* key : {"name", "id"}) {
        const auto it = json.find(key);
        if (it != json.end() && it->is_string()) {
            return it->get<std::string>();
        }
    }
    return fallback;
}

} // namespace

// --- Files ------------------------------------------------------------------------------------

void ObjectReader::ReadScene(const Json& file, ObjectTemplate& content) {
    if (!file.is_object()) {
        problems_.Add("", std::string("expected an object holding \"objects\", got ") + KindName(file));
        return;
    }
    CheckKeys(file, "", {"objects"});
    const auto objects = file.find("objects");
    if (objects == file.end()) {
        problems_.Add("", "missing \"objects\"");
        return;
    }
    if (!objects->is_array()) {
        problems_.Add("objects", std::string("expected an array of objects, got ") + KindName(*objects));
        return;
    }
    // The index counts refused entries too, so the paths in messages match positions in the file.
    for (std::size_t i = 0; i < objects->size(); ++i) {
        const Json& entry = (*objects)[i];
        const std::string path = IndexPath("objects", i);
        if (!entry.is_object()) {
            problems_.Add(path, std::string("expected an object, got ") + KindName(entry));
            continue;
        }
        // The scene's top-level objects become children of the template's root, which has no entry
        // of its own in the file.
        SceneObject& object = content.CreateChild(content.root(), EarlyName(entry, "Object"));
        ReadObject(entry, path, content, object);
    }
    // Starts only after all objects and ids have been read, so a field is handled with the
    // complete id table in place, whatever the order in the file.
    for (const PendingComponent& pending : pending_) {
        const std::size_t before = problems_.count();
        ReadFields(pending);
        CheckRules(pending);
        // Adds one count per pending component, zero included, so that index i means the same
        // component here and in pending_; RunAfterLoadHooks depends on that.
        fieldProblems_.push_back(problems_.count() - before);
    }
    RunAfterLoadHooks();
}

void ObjectReader::ReadTemplate(const Json& file, ObjectTemplate& target) {
    if (!file.is_object()) {
        problems_.Add("", std::string("expected an object, got ") + KindName(file));
        return;
    }
    // A template file is itself one object, so it is read straight into the existing root with an
    // empty path. Its top-level keys therefore appear in messages without a prefix, such as "tag".
    ReadObject(file, "", target, target.root());
    for (const PendingComponent& pending : pending_) {
        const std::size_t before = problems_.count();
        ReadFields(pending);
        CheckRules(pending);
        fieldProblems_.push_back(problems_.count() - before);
    }
    RunAfterLoadHooks();
}

// --- Objects ----------------------------------------------------------------------------------

void ObjectReader::ReadObject(const Json& json, const std::string& path, ObjectTemplate& owner, SceneObject& object) {
    CheckKeys(json, path,
              {"id", "name", "tag", "layer", "active", "static", "transform", "components", "children", "model"});
    // Creates the source entry up front, so an object without an id or a model has one as well.
    ObjectSource& source = sources_[&object];
    ReadId(json, path, object);
    if (const auto name = json.find("name"); name != json.end()) {
        if (name->is_string()) {
            object.SetName(name->get<std::string>());
        } else {
            problems_.Add(ChildPath(path, "name"), std::string("expected a string, got ") + KindName(*name));
        }
    }
    ReadPlacement(json, path, object);
    ReadComponents(json, path, object);
    // Taken before the model import, so components the importer adds to this same object are not
    // counted as declared.
    source.declaredComponents = object.components().size();
    if (const auto model = json.find("model"); model != json.end()) {
        ImportModel(*model, ChildPath(path, "model"), owner, object);
    }
    // Recurses once per level of children; for text that came through ParseJsonText, the depth
    // limit there bounds the recursion.
    ReadChildren(json, path, owner, object);
}

// Registers the object's id in ids_, which spans the whole file, so ids must be unique across all
// nesting levels. The id is optional, and a refused one leaves the object without an id while
// reading continues.
void ObjectReader::ReadId(const Json& json, const std::string& path, SceneObject& object) {
    const auto it = json.find("id");
    if (it == json.end()) {
        return;
    }
    const std::string at = ChildPath(path, "id");
    if (!it->is_string() || it->get_ref<const std::string&>().empty()) {
        problems_.Add(at, std::string("expected a non-empty string, got ") + KindName(*it));
        return;
    }
    const std::string& id = it->get_ref<const std::string&>();
    if (!std::all_of(id.begin(), id.end(), IsIdCharacter)) {
        problems_.Add(at, "id " + Quoted(id) + " may hold only letters, digits, '_', '-' and '.'");
        return;
    }
    // try_emplace keeps the first holder. If objects[1] and objects[4] both use "door", the second
    // is reported at objects[4].id as first used at objects[1].
    const auto [existing, added] = ids_.try_emplace(id, Identified{&object, path});
    if (!added) {
        problems_.Add(at, "duplicate id " + Quoted(id) + " (first used at " +
                              (existing->second.path.empty() ? std::string("top level") : existing->second.path) + ")");
        return;
    }
    sources_[&object].id = id;
}

// Handles each key on its own: a missing or refused one leaves the object's present setting alone
// and does not keep the others from being applied.
void ObjectReader::ReadPlacement(const Json& json, const std::string& path, SceneObject& object) {
    if (const auto tag = json.find("tag"); tag != json.end()) {
        const std::string at = ChildPath(path, "tag");
        if (!tag->is_string()) {
            problems_.Add(at, std::string("expected a tag name, got ") + KindName(*tag));
        } else if (!environment_.settings.HasTag(tag->get_ref<const std::string&>())) {
            problems_.Add(at, "unknown tag " + Quoted(tag->get_ref<const std::string&>()) + " (not in project.json)");
        } else {
            object.SetTag(Tag::Named(tag->get_ref<const std::string&>()));
        }
    }
    if (const auto layer = json.find("layer"); layer != json.end()) {
        const std::string at = ChildPath(path, "layer");
        // The -1 stands in for a value that is not a string. The type test below has to come
        // before the index test, since get_ref on a non-string would throw.
        const Layer index = layer->is_string() ? environment_.settings.LayerNamed(layer->get<std::string>()) : -1;
        if (!layer->is_string()) {
            problems_.Add(at, std::string("expected a layer name, got ") + KindName(*layer));
        } else if (index < 0) {
            problems_.Add(at,
                          "unknown layer " + Quoted(layer->get_ref<const std::string&>()) + " (not in project.json)");
        } else {
            object.SetLayer(index);
        }
    }
    for (const char* key : {"active", "static"}) {
        const auto flag = json.find(key);
        if (flag == json.end()) {
            continue;
        }
        if (!flag->is_boolean()) {
            // Numbers such as 0 and 1 are not taken as flags.
            problems_.Add(ChildPath(path, key), std::string("expected true or false, got ") + KindName(*flag));
        } else if (key[0] == 'a') {
            // The first letter is enough to tell "active" from "static", the two keys of this
            // loop; another key would need a different test.
            object.SetActive(flag->get<bool>());
        } else {
            object.SetStatic(flag->get<bool>());
        }
    }
    if (const auto transform = json.find("transform"); transform != json.end()) {
        ReadTransform(*transform, ChildPath(path, "transform"), object.transform());
    }
}

void ObjectReader::ReadTransform(const Json& json, const std::string& path, Transform& transform) {
    if (!json.is_object()) {
        problems_.Add(path, std::string("expected an object, got ") + KindName(json));
        return;
    }
    CheckKeys(json, path, {"position", "rotation", "scale"});
    // One buffer serves all three vectors. In each condition below ReadFloats fills it first, and
    // the && keeps a failed read from being range-checked or applied.
    float v[3];
    // Placement reaches collision, navigation and rendering; past these bounds their numbers lose
    // all precision (and the collision library its footing).
    const auto within = [&](const char* key, float limit) {
        for (std::size_t i = 0; i < 3; ++i) {
            // Written as a negated comparison so that NaN, which compares false with everything,
            // is refused too. The limit itself is allowed.
            if (!(std::fabs(v[i]) <= limit)) {
                problems_.Add(IndexPath(ChildPath(path, key), i),
                              fmt::format("{:g} is outside {:g}..{:g}", v[i], -limit, limit));
                // Stops at the first component out of range, so a vector gives at most one such
                // problem and is not applied in part.
                return false;
            }
        }
        return true;
    };
    if (const auto it = json.find("position"); it != json.end() &&
                                               ReadFloats(*it, ChildPath(path, "position"), v, 3, "[x, y, z]") &&
                                               within("position", kMaxScenePosition)) {
        transform.SetLocalPosition({v[0], v[1], v[2]});
    }
    // Angles get no range check, unlike position and scale.
    if (const auto it = json.find("rotation");
        it != json.end() && ReadFloats(*it, ChildPath(path, "rotation"), v, 3, "[x, y, z] in degrees")) {
        transform.SetLocalEulerAngles({v[0], v[1], v[2]});
    }
    if (const auto it = json.find("scale"); it != json.end() &&
                                            ReadFloats(*it, ChildPath(path, "scale"), v, 3, "[x, y, z]") &&
                                            within("scale", kMaxSceneScale)) {
        transform.SetLocalScale({v[0], v[1], v[2]});
    }
}

void ObjectReader::ReadComponents(const Json& json, const std::string& path, SceneObject& object) {
    const auto components = json.find("components");
    if (components == json.end()) {
        return;
    }
    const std::string at = ChildPath(path, "components");
    if (!components->is_array()) {
        problems_.Add(at, std::string("expected an array of components, got ") + KindName(*components));
        return;
    }
    for (std::size_t i = 0; i < components->size(); ++i) {
        // The path names both positions, as in "objects[0].components[1]", and is kept with the
        // component for messages from the later passes.
        ReadComponent((*components)[i], IndexPath(at, i), object);
    }
}

// Adds the component at once but leaves its fields for the second pass. Returning early for a bad
// type means there is no component to read into, and the rest of the entry is not examined apart
// from its keys.
void ObjectReader::ReadComponent(const Json& json, const std::string& path, SceneObject& object) {
    if (!json.is_object()) {
        problems_.Add(path, std::string("expected a component {\"type\": ...}, got ") + KindName(json));
        return;
    }
    CheckKeys(json, path, {"type", "enabled", "fields"});
    const auto typeName = json.find("type");
    if (typeName == json.end() || !typeName->is_string()) {
        problems_.Add(path, "missing \"type\"");
        return;
    }
    const ComponentType* type = environment_.registry.Find(typeName->get_ref<const std::string&>());
    const std::string typeAt = ChildPath(path, "type");
    if (type == nullptr) {
        problems_.Add(typeAt, "unknown component type " + Quoted(typeName->get_ref<const std::string&>()));
        return;
    }
    // A type can be registered without a create function; it is known by name but has no way to be
    // made here, so it gets a message of its own.
    if (type->create == nullptr) {
        problems_.Add(typeAt, "component type " + Quoted(type->name) + " cannot be made from scene data");
        return;
    }
    Component& component = object.AddComponent(*type);
    if (const auto enabled = json.find("enabled"); enabled != json.end()) {
        if (enabled->is_boolean()) {
            component.SetEnabled(enabled->get<bool>());
        } else {
            problems_.Add(ChildPath(path, "enabled"), std::string("expected true or false, got ") + KindName(*enabled));
        }
    }
    const auto fields = json.find("fields");
    if (fields != json.end() && !fields->is_object()) {
        problems_.Add(ChildPath(path, "fields"),
                      std::string("expected an object of field values, got ") + KindName(*fields));
        // The component stays on the object but is not queued, so its rules and its hook are
        // skipped; the problem just added already marks the load as failed.
        return;
    }
    // A component without "fields" is queued with a null pointer, because its rules and hook still
    // have to run. The pointer otherwise leads into the JSON tree, not to a copy.
    pending_.push_back({&component, fields == json.end() ? nullptr : &*fields, path});
}

// Runs the importer for the "model" key after checking the path, the importer and the file in that
// order, so that the first obstacle is the one reported.
void ObjectReader::ImportModel(const Json& model, const std::string& path, ObjectTemplate& owner, SceneObject& object) {
    if (!model.is_string()) {
        problems_.Add(path, std::string("expected a path under the assets folder, got ") + KindName(model));
        return;
    }
    const std::string& relative = model.get_ref<const std::string&>();
    std::string error;
    const std::filesystem::path full = ResolveAssetPath(environment_.assetsDir, relative, error);
    // An empty path is how ResolveAssetPath refuses, with the reason left in error.
    if (full.empty()) {
        problems_.Add(path, error);
        return;
    }
    if (!environment_.importer) {
        problems_.Add(path, "no model importer");
        return;
    }
    std::error_code failure;
    // The error code is not examined: a file whose status cannot be read is reported as not found.
    if (!std::filesystem::is_regular_file(full, failure)) {
        problems_.Add(path, "model file " + Quoted(relative) + " not found");
        return;
    }
    sources_[&object].model = relative;
    // Remembers where the importer's objects will start. With 5 objects before and 8 after,
    // indices 5 to 7 are marked as coming from the model, which relies on the importer appending
    // to the list; the object holding the key is not marked.
    const std::size_t before = owner.objects().size();
    error = environment_.importer(owner, object, full.string());
    if (!error.empty()) {
        problems_.Add(path, "model " + Quoted(relative) + ": " + error);
    }
    // Also runs after a failed import, so objects made before the failure are marked as well.
    for (std::size_t i = before; i < owner.objects().size(); ++i) {
        sources_[owner.objects()[i].get()].fromModel = true;
    }
}

void ObjectReader::ReadChildren(const Json& json, const std::string& path, ObjectTemplate& owner, SceneObject& object) {
    const auto children = json.find("children");
    if (children == json.end()) {
        return;
    }
    const std::string at = ChildPath(path, "children");
    if (!children->is_array()) {
        problems_.Add(at, std::string("expected an array of objects, got ") + KindName(*children));
        return;
    }
    for (std::size_t i = 0; i < children->size(); ++i) {
        const Json& entry = (*children)[i];
        const std::string childAt = IndexPath(at, i);
        if (!entry.is_object()) {
            problems_.Add(childAt, std::string("expected an object, got ") + KindName(entry));
            continue;
        }
        // The child is attached to its parent before its entry is read, so its own children have a
        // place to go when ReadObject recurses.
        SceneObject& child = owner.CreateChild(object, EarlyName(entry, "Object"));
        ReadObject(entry, childAt, owner, child);
    }
}

// Reports keys outside the allowed list, so that a misspelt optional key does not pass unnoticed
// as an absent one. It does not stop the caller. The value must be an object, since items() on an
// array would give its indices as keys; callers test the kind first.
void ObjectReader::CheckKeys(const Json& json, const std::string& path, std::initializer_list<const char*> keys) {
    for (const auto& item : json.items()) {
        const std::string& key = item.key();
        const bool known = std::any_of(keys.begin(), keys.end(), [&](const char* k) { return key == k; });
        if (!known) {
            problems_.Add(ChildPath(path, key), "unknown key");
        }
    }
}

// --- After load -------------------------------------------------------------------------------

void ObjectReader::RunAfterLoadHooks() {
    // Hands the hooks the assets folder and the name of the file being read.
    const AssetContext context{environment_.assetsDir.string(), problems_.file()};
    // Walks by index because fieldProblems_ runs parallel to pending_: with counts 0, 2, 0 the
    // second component's hook is skipped and the other two may run. By now the fields of all
    // pending components have been read, so a hook does not depend on component order for that.
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        Component& component = *pending_[i].component;
        // A hook reads its own fields; after a problem in them it would only add noise.
        if (component.type().afterLoad == nullptr || fieldProblems_[i] != 0) {
            continue;
        }
        const std::string message = component.type().afterLoad(component, context);
        // An empty message means success; anything else becomes a problem at the component's own
        // path.
        if (!message.empty()) {
            problems_.Add(pending_[i].path, message);
        }
    }
}

} // namespace dino::scenedata
