#pragma once
// The scene writer's working state: which objects are written, under which ids, and how each
// field value turns back into the text the loader reads. Ids are settled before anything is
// written: a first run over the fields finds which objects are referred to, so an object
// without an id of its own gets one only when something needs it.

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/AssetLibrary.h"
#include "platform/Event.h"

namespace dino::scenedata {

using OrderedJson = nlohmann::ordered_json;

class Writer {
public:
    Writer(const ProjectSettings& settings, const SourceMap& sources, std::vector<std::string>& problems)
        : settings_(settings), sources_(sources), problems_(problems), problemsAtStart_(problems.size()) {}

    /// A scene file holding `roots`; "" when there were problems.
    std::string SceneFile(const std::vector<const SceneObject*>& roots);
    /// A template file of `root`; "" when there were problems.
    std::string TemplateFile(const SceneObject& root);

private:
    struct Written {
        const SceneObject* object;
        std::string path; // names from the root, for messages
        std::size_t componentCount;
        std::string id;
        bool referenced = false;
    };

    void Collect(const SceneObject& object, const std::string& parentPath);
    void SettleIds(const std::vector<const SceneObject*>& roots);
    std::string NewId(const SceneObject& object);
    std::string Finish(const OrderedJson& file);
    void Problem(const std::string& path, const std::string& fault);

    OrderedJson ObjectJson(const SceneObject& object);
    void AddPlacement(const Written& entry, OrderedJson& json);
    static OrderedJson TransformJson(const Transform& transform);
    OrderedJson ComponentJson(const Component& component, const std::string& path);

    // Field values (Writer_fields.cpp).
    OrderedJson FieldsJson(const Component& component, const std::string& path);
    OrderedJson FieldJson(const FieldInfo& field, Component& component, const std::string& path);
    OrderedJson ValueJson(const FieldInfo& field, void* slot, const std::string& path);
    OrderedJson ObjectReference(const SceneObject* target, const std::string& path);
    OrderedJson ComponentReference(const Component* target, const std::string& path);
    OrderedJson EventJson(const EventBase& event, const std::string& path);
    OrderedJson LayerMaskJson(const LayerMask& mask, const std::string& path);
    const Component* DefaultOf(const ComponentType& type);

    const ProjectSettings& settings_;
    const SourceMap& sources_;
    std::vector<std::string>& problems_;
    std::size_t problemsAtStart_;
    std::vector<Written> written_;
    std::unordered_map<const SceneObject*, std::size_t> index_;
    std::unordered_set<std::string> usedIds_;
    std::unordered_map<const ComponentType*, std::unique_ptr<Component>> defaults_;
    bool settling_ = false; // the first run: note references, write nothing, report nothing
    bool quiet_ = false;    // comparing a field with its default: report nothing
};

/// The double whose shortest text is the float's shortest text, so 0.1f is written as 0.1.
double FloatForText(float value);
/// Indented JSON with arrays of plain values on one line.
std::string PrettyJson(const OrderedJson& value);

} // namespace dino::scenedata
