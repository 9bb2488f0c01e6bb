#pragma once
// Run-time description of a component class: its name, its scene-data fields and the handlers
// that widgets may call. Each class declares these once, in a static Describe function next to
// the class:
//
//   void Food::Describe(ComponentTypeBuilder<Food>& type) {
//       type.Name("Food").Field("foodPoints", &Food::foodPoints, kPointsActionNames);
//   }
//
// A field may also declare what the game relies on beyond its kind, right after it: that a
// reference names something, how many entries a list holds, the bounds of a number, and what a
// referenced template must hold. A class may declare components it needs on its own object:
//
//   type.Field("dinosaurs", &GameController::dinosaurs).NotEmpty().Required().TemplateHolds<DinoControll>();
//   type.Field("radius", &SphereCollider::radius).Range(0.0, 1e4);
//   type.RequiresOnObject<Animator>();
//
// The scene-data loader checks files against these declarations, object templates use them to
// copy components and remap references, and widget wiring calls the handlers. Describe runs once
// per class, the first time the type is needed; after that the description is read-only.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/Math.h"
#include "platform/Tag.h"

namespace dino {

class Component;
class SceneObject;
class Transform;
class ObjectTemplate;
template <class T>
class ComponentTypeBuilder;

enum class FieldKind : std::int32_t {
    Bool = 0,
    Int = 1,
    Float = 2,
    String = 3,
    Vector2 = 4,
    Vector3 = 5,
    Color = 6,
    Enum = 7,
    ObjectRef = 8,    // SceneObject*
    TransformRef = 9, // Transform*
    ComponentRef = 10,
    TemplateRef = 11, // const ObjectTemplate*
    Event = 12,       // a widget event with scene-data listeners
    LayerMask = 13,   // LayerMask; scene data names the layers: ["Ground", "Default"]
};

/// Name and value of one member of an enumeration field.
struct EnumMember {
    std::string_view name;
    std::int32_t value;
};
using EnumTable = std::vector<EnumMember>;

class EventBase;
struct ComponentType;
using ComponentTypeGetter = const ComponentType& (*)();

/// What the game relies on in a field beyond its kind; the loader refuses a file that breaks one.
struct FieldRules {
    /// References: the field (each entry of a list) must name something.
    bool required = false;
    /// Lists: the fewest and most entries.
    std::size_t minCount = 0;
    std::size_t maxCount = static_cast<std::size_t>(-1);
    /// Numbers (each component of a vector or colour): the inclusive bounds.
    bool bounded = false;
    double minValue = 0.0;
    double maxValue = 0.0;
    /// Template references: components the template must hold, on any of its objects.
    std::vector<ComponentTypeGetter> templateComponents;
    /// Template references: the tag its root object must carry (empty: any).
    std::string templateTag;

    bool any() const {
        return required || minCount != 0 || maxCount != static_cast<std::size_t>(-1) || bounded ||
               !templateComponents.empty() || !templateTag.empty();
    }
};

/// One scene-data field. `address` gives the field inside a component of the described class;
/// for lists it is the std::vector, and the element helpers below work on its elements.
struct FieldInfo {
    std::string name;
    FieldKind kind = FieldKind::Int;
    bool isList = false;
    /// The field inside `component`, which must be of the described class.
    void* Address(Component& component) const { return addressOf(component, *this); }
    void* (*addressOf)(Component&, const FieldInfo&) = nullptr;
    unsigned char member[16] = {};
    const EnumTable* enumMembers = nullptr;
    // Component references: the pointee type's name (for messages) and a checked store.
    std::string referenceTypeName;
    /// The pointee's description when it has one; read it once every type is built (a field
    /// declared while its pointee was being described has "component" as referenceTypeName).
    const ComponentType& (*referenceType)() = nullptr;
    bool (*storeComponent)(void* slot, Component* value) = nullptr;
    Component* (*loadComponent)(const void* slot) = nullptr;
    // Lists: element count, resize, element address.
    std::size_t (*listSize)(const void* list) = nullptr;
    void (*listResize)(void* list, std::size_t size) = nullptr;
    void* (*listElement)(void* list, std::size_t index) = nullptr;
    FieldRules rules;
};

/// The argument kinds a widget handler can take.
enum class HandlerArgument : std::int32_t { None = 0, Int = 1, Float = 2, Bool = 3, String = 4 };

/// A value passed to a handler: a constant from scene data or the widget's own value.
struct HandlerValue {
    std::int32_t intValue = 0;
    float floatValue = 0.0f;
    bool boolValue = false;
    std::string stringValue;
};

struct HandlerInfo {
    std::string name;
    HandlerArgument argument = HandlerArgument::None;
    void (*call)(Component&, const HandlerInfo&, const HandlerValue&) = nullptr;
    // The member function, stored as raw bytes and read back by `call`.
    unsigned char operation[16] = {};
};

/// What a component may need from the loader once its fields are set: where the assets live, so
/// that it can read the data files its fields name (terrain heights, baked navigation meshes ...).
struct AssetContext {
    std::string assetsDir;
    std::string filePath; // the scene or template file being loaded, for messages
};

struct ComponentType {
    std::string name;
    /// Small number of this type for the run, for per-type tables (see SceneObject's lookups).
    std::uint32_t index = 0;
    std::vector<FieldInfo> fields;
    std::vector<HandlerInfo> handlers;
    bool isBehaviour = false;
    std::unique_ptr<Component> (*create)() = nullptr;
    std::unique_ptr<Component> (*clone)(const Component&) = nullptr;
    /// Called by the loader after the fields are set; a non-empty result refuses the file with it.
    std::string (*afterLoad)(Component&, const AssetContext&) = nullptr;
    /// Components the behaviour expects on its own object (after the object's model is imported).
    std::vector<ComponentTypeGetter> requiredOnObject;

    const FieldInfo* FindField(std::string_view fieldName) const;
    const HandlerInfo* FindHandler(std::string_view handlerName) const;
};

/// A fresh index for a new type description.
std::uint32_t NextComponentTypeIndex();

/// The description of T, built on first use from T::Describe.
template <class T>
const ComponentType& TypeOf();

/// Names → types, for the loader. Filled by each library's registration function.
class ComponentRegistry {
public:
    template <class T>
    void Add() {
        Add(TypeOf<T>());
    }
    void Add(const ComponentType& type);
    const ComponentType* Find(std::string_view name) const;
    const std::vector<const ComponentType*>& types() const { return types_; }

private:
    std::vector<const ComponentType*> types_;
};

} // namespace dino

#include "platform/internal/core/ComponentTypeInline.h"
