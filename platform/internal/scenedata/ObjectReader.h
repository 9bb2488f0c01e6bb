#pragma once
// Builds the objects of one scene or template file into an ObjectTemplate, in three passes:
// objects and their components (so every id of the file is known), then field values and
// references, then each component's after-load hook. Problems are collected, not fatal: the
// caller throws the template away when any was found.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/AssetLibrary.h"
#include "platform/Event.h"
#include "platform/internal/scenedata/JsonFile.h"

namespace dino::scenedata {

/// Loads the template `path` refers to, or returns null with a message in `error`.
using TemplateResolver =
    std::function<std::shared_ptr<const ObjectTemplate>(const std::string& path, std::string& error)>;

struct ReaderEnvironment {
    const ComponentRegistry& registry;
    const ProjectSettings& settings;
    std::filesystem::path assetsDir;
    const ModelImporter& importer;
    TemplateResolver resolveTemplate;
};

class ObjectReader {
public:
    ObjectReader(const ReaderEnvironment& environment, Problems& problems)
        : environment_(environment), problems_(problems) {}

    /// The top-level "objects" of a scene file, as children of `content`'s root.
    void ReadScene(const Json& file, ObjectTemplate& content);
    /// A template file's top-level object, into `target`'s root.
    void ReadTemplate(const Json& file, ObjectTemplate& target);

    /// The templates the file refers to; the loaded file must keep them alive.
    std::vector<std::shared_ptr<const ObjectTemplate>>& dependencies() { return dependencies_; }
    SourceMap& sources() { return sources_; }

private:
    struct PendingComponent {
        Component* component;
        const Json* fields; // null when the file gives none
        std::string path;   // of the component entry
    };
    struct Identified {
        SceneObject* object;
        std::string path;
    };

    // Pass 1: objects and components.
    void ReadObject(const Json& json, const std::string& path, ObjectTemplate& owner, SceneObject& object);
    void ReadId(const Json& json, const std::string& path, SceneObject& object);
    void ReadPlacement(const Json& json, const std::string& path, SceneObject& object);
    void ReadTransform(const Json& json, const std::string& path, Transform& transform);
    void ReadComponents(const Json& json, const std::string& path, SceneObject& object);
    void ReadComponent(const Json& json, const std::string& path, SceneObject& object);
    void ImportModel(const Json& model, const std::string& path, ObjectTemplate& owner, SceneObject& object);
    void ReadChildren(const Json& json, const std::string& path, ObjectTemplate& owner, SceneObject& object);
    void CheckKeys(const Json& json, const std::string& path, std::initializer_list<const char*> keys);

    // Pass 2: field values (ObjectReader_fields.cpp).
    void ReadFields(const PendingComponent& pending);
    void ReadField(const FieldInfo& field, void* slot, const Json& value, const std::string& path);
    bool ReadInt(const Json& value, const std::string& path, std::int32_t& out);
    bool ReadFloat(const Json& value, const std::string& path, float& out);
    bool ReadFloats(const Json& value, const std::string& path, float* out, std::size_t count, const char* shape);
    void ReadColor(const Json& value, const std::string& path, Color& out);
    void ReadEnum(const FieldInfo& field, const Json& value, const std::string& path, void* slot);
    void ReadLayerMask(const Json& value, const std::string& path, LayerMask& out);
    SceneObject* ReadObjectReference(const Json& value, const std::string& path, bool& ok);
    SceneObject* FindIdentified(const std::string& reference, const std::string& path);
    Component* ReadComponentReference(const Json& value, const std::string& path, bool& ok);
    void StoreComponentReference(const FieldInfo& field, void* slot, const Json& value, const std::string& path);
    void ReadTemplateReference(const Json& value, const std::string& path, const ObjectTemplate*& out);
    void ReadEvent(EventBase& event, const Json& value, const std::string& path);
    bool ReadListener(EventBase& event, const Json& json, const std::string& path, EventBase::Wired& out);
    bool ReadListenerArgument(const EventBase& event, const Json& json, const std::string& path, EventBase::Wired& out);

    // Declared rules, once the fields are read (ObjectReader_rules.cpp).
    void CheckRules(const PendingComponent& pending);
    void CheckElement(const FieldInfo& field, void* slot, const std::string& path);

    // Pass 3.
    void RunAfterLoadHooks();

    const ReaderEnvironment& environment_;
    Problems& problems_;
    std::unordered_map<std::string, Identified> ids_;
    std::vector<PendingComponent> pending_;
    std::vector<std::size_t> fieldProblems_; // per pending component
    std::vector<std::shared_ptr<const ObjectTemplate>> dependencies_;
    SourceMap sources_;
};

} // namespace dino::scenedata
