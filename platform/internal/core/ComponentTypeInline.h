#pragma once
// Template half of ComponentType.h: the builder each class's Describe uses.

#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

namespace dino {

class EventBase;
class Behaviour;

namespace detail {

/// True while T's description is being built (see PointeeName).
template <class T>
inline thread_local bool describing = false;

template <class F>
struct IsVector : std::false_type {
    using Element = F;
};
template <class E>
struct IsVector<std::vector<E>> : std::true_type {
    using Element = E;
};

template <class F>
constexpr FieldKind KindOf() {
    if constexpr (std::is_same_v<F, bool>) {
        return FieldKind::Bool;
    } else if constexpr (std::is_same_v<F, std::int32_t>) {
        return FieldKind::Int;
    } else if constexpr (std::is_same_v<F, float>) {
        return FieldKind::Float;
    } else if constexpr (std::is_same_v<F, std::string>) {
        return FieldKind::String;
    } else if constexpr (std::is_same_v<F, Vector2>) {
        return FieldKind::Vector2;
    } else if constexpr (std::is_same_v<F, Vector3>) {
        return FieldKind::Vector3;
    } else if constexpr (std::is_same_v<F, Color>) {
        return FieldKind::Color;
    } else if constexpr (std::is_same_v<F, LayerMask>) {
        return FieldKind::LayerMask;
    } else if constexpr (std::is_enum_v<F>) {
        static_assert(sizeof(F) == sizeof(std::int32_t), "enumeration fields are 32-bit");
        return FieldKind::Enum;
    } else if constexpr (std::is_same_v<F, SceneObject*>) {
        return FieldKind::ObjectRef;
    } else if constexpr (std::is_same_v<F, Transform*>) {
        return FieldKind::TransformRef;
    } else if constexpr (std::is_same_v<F, const ObjectTemplate*>) {
        return FieldKind::TemplateRef;
    } else if constexpr (std::is_pointer_v<F> && std::is_base_of_v<Component, std::remove_pointer_t<F>>) {
        return FieldKind::ComponentRef;
    } else if constexpr (std::is_base_of_v<EventBase, F>) {
        return FieldKind::Event;
    } else {
        static_assert(sizeof(F) == 0, "this field type cannot be set from scene data");
        return FieldKind::Int;
    }
}

template <class P>
bool StoreComponent(void* slot, Component* value) {
    if (value == nullptr) {
        *static_cast<P**>(slot) = nullptr;
        return true;
    }
    P* typed = dynamic_cast<P*>(value);
    if (typed == nullptr) {
        return false;
    }
    *static_cast<P**>(slot) = typed;
    return true;
}

template <class P>
Component* LoadComponent(const void* slot) {
    return *static_cast<P* const*>(slot);
}

template <class E>
std::size_t ListSize(const void* list) {
    return static_cast<const std::vector<E>*>(list)->size();
}
template <class E>
void ListResize(void* list, std::size_t size) {
    static_cast<std::vector<E>*>(list)->resize(size);
}
template <class E>
void* ListElement(void* list, std::size_t index) {
    return &(*static_cast<std::vector<E>*>(list))[index];
}

template <class A>
constexpr HandlerArgument ArgumentOf() {
    if constexpr (std::is_same_v<A, bool>) {
        return HandlerArgument::Bool;
    } else if constexpr (std::is_same_v<A, std::int32_t>) {
        return HandlerArgument::Int;
    } else if constexpr (std::is_same_v<A, float>) {
        return HandlerArgument::Float;
    } else {
        static_assert(std::is_same_v<A, std::string>, "handlers take no argument or one int, float, bool or text");
        return HandlerArgument::String;
    }
}

template <class A>
decltype(auto) ArgumentValue(const HandlerValue& value) {
    if constexpr (std::is_same_v<A, bool>) {
        return value.boolValue;
    } else if constexpr (std::is_same_v<A, std::int32_t>) {
        return value.intValue;
    } else if constexpr (std::is_same_v<A, float>) {
        return value.floatValue;
    } else {
        return (value.stringValue);
    }
}

} // namespace detail

template <class T>
class ComponentTypeBuilder {
public:
    explicit ComponentTypeBuilder(ComponentType& type) : type_(type) {}

    ComponentTypeBuilder& Name(std::string name) {
        type_.name = std::move(name);
        return *this;
    }

    /// A scene-data field; the member's type decides what the file must hold.
    template <class F>
    ComponentTypeBuilder& Field(std::string name, F T::*member) {
        return AddField<F>(std::move(name), member, nullptr);
    }
    /// An enumeration field (or list of them); the file may give a member name or its value.
    template <class F>
    ComponentTypeBuilder& Field(std::string name, F T::*member, const EnumTable& members) {
        return AddField<F>(std::move(name), member, &members);
    }

    /// The last field is a reference that must name something (for a list: every entry must).
    ComponentTypeBuilder& Required() {
        LastField().rules.required = true;
        return *this;
    }
    /// The last field is a list of at least `fewest` and at most `most` entries.
    ComponentTypeBuilder& Count(std::size_t fewest, std::size_t most = static_cast<std::size_t>(-1)) {
        FieldRules& rules = LastField().rules;
        rules.minCount = fewest;
        rules.maxCount = most;
        return *this;
    }
    ComponentTypeBuilder& NotEmpty() { return Count(1); }
    /// The last field is a number (or vector of them) whose every value lies in [lowest, highest].
    ComponentTypeBuilder& Range(double lowest, double highest) {
        FieldRules& rules = LastField().rules;
        rules.bounded = true;
        rules.minValue = lowest;
        rules.maxValue = highest;
        return *this;
    }
    /// The last field is a template reference; the template must hold each of Cs somewhere.
    template <class... Cs>
    ComponentTypeBuilder& TemplateHolds() {
        (LastField().rules.templateComponents.push_back(&TypeOf<Cs>), ...);
        return *this;
    }
    /// The last field is a template reference whose root must carry `tag`.
    ComponentTypeBuilder& TemplateTagged(std::string tag) {
        LastField().rules.templateTag = std::move(tag);
        return *this;
    }
    /// The behaviour needs each of Cs on its own object.
    template <class... Cs>
    ComponentTypeBuilder& RequiresOnObject() {
        (type_.requiredOnObject.push_back(&TypeOf<Cs>), ...);
        return *this;
    }

    /// Runs `hook` on each loaded component after its fields are set (see AssetContext).
    ComponentTypeBuilder& AfterLoad(std::string (*hook)(Component&, const AssetContext&)) {
        type_.afterLoad = hook;
        return *this;
    }

    /// A handler widgets may call, without argument or with one int, float, bool or text.
    ComponentTypeBuilder& Handler(std::string name, void (T::*operation)()) {
        HandlerInfo& info = NewHandler(std::move(name), operation);
        info.argument = HandlerArgument::None;
        info.call = [](Component& target, const HandlerInfo& self, const HandlerValue&) {
            (static_cast<T&>(target).*Operation<void (T::*)()>(self))();
        };
        return *this;
    }
    template <class A>
    ComponentTypeBuilder& Handler(std::string name, void (T::*operation)(A)) {
        using Arg = std::decay_t<A>;
        HandlerInfo& info = NewHandler(std::move(name), operation);
        info.argument = detail::ArgumentOf<Arg>();
        info.call = [](Component& target, const HandlerInfo& self, const HandlerValue& value) {
            (static_cast<T&>(target).*Operation<void (T::*)(A)>(self))(detail::ArgumentValue<Arg>(value));
        };
        return *this;
    }

private:
    FieldInfo& LastField() {
        // A rule before any field is a mistake in the class's Describe, caught on its first run.
        if (type_.fields.empty()) {
            std::abort();
        }
        return type_.fields.back();
    }

    template <class F>
    ComponentTypeBuilder& AddField(std::string name, F T::*member, const EnumTable* members) {
        FieldInfo info;
        info.name = std::move(name);
        info.enumMembers = members;
        static_assert(sizeof(member) <= sizeof(info.member));
        std::memcpy(info.member, &member, sizeof(member));
        info.addressOf = [](Component& component, const FieldInfo& self) -> void* {
            F T::*stored;
            std::memcpy(&stored, self.member, sizeof(stored));
            return &(static_cast<T&>(component).*stored);
        };
        using Element = typename detail::IsVector<F>::Element;
        info.kind = detail::KindOf<Element>();
        if constexpr (detail::IsVector<F>::value) {
            info.isList = true;
            info.listSize = &detail::ListSize<Element>;
            info.listResize = &detail::ListResize<Element>;
            info.listElement = &detail::ListElement<Element>;
        }
        if constexpr (std::is_pointer_v<Element> && std::is_base_of_v<Component, std::remove_pointer_t<Element>>) {
            using Pointee = std::remove_pointer_t<Element>;
            info.storeComponent = &detail::StoreComponent<Pointee>;
            info.loadComponent = &detail::LoadComponent<Pointee>;
            info.referenceTypeName = PointeeName<Pointee>();
            if constexpr (requires { &Pointee::Describe; }) {
                info.referenceType = &TypeOf<Pointee>;
            }
        }
        type_.fields.push_back(std::move(info));
        return *this;
    }

    template <class P>
    static std::string PointeeName() {
        if constexpr (requires { &P::Describe; }) {
            // A field of P's own type, or of a type that refers back to P, is declared while P's
            // description is being built: asking for it then would recurse into itself.
            return detail::describing<P> ? std::string("component") : TypeOf<P>().name;
        } else {
            return "component";
        }
    }

    template <class M>
    HandlerInfo& NewHandler(std::string name, M operation) {
        static_assert(sizeof(M) <= sizeof(HandlerInfo::operation));
        HandlerInfo& info = type_.handlers.emplace_back();
        info.name = std::move(name);
        std::memcpy(info.operation, &operation, sizeof(M));
        return info;
    }

    template <class M>
    static M Operation(const HandlerInfo& info) {
        M operation;
        std::memcpy(&operation, info.operation, sizeof(M));
        return operation;
    }

    ComponentType& type_;
};

namespace detail {

template <class T>
ComponentType BuildType() {
    ComponentType type;
    type.index = NextComponentTypeIndex();
    type.isBehaviour = std::is_base_of_v<Behaviour, T>;
    if constexpr (std::is_default_constructible_v<T>) {
        type.create = []() -> std::unique_ptr<Component> { return std::make_unique<T>(); };
    }
    if constexpr (std::is_copy_constructible_v<T>) {
        type.clone = [](const Component& c) -> std::unique_ptr<Component> {
            return std::make_unique<T>(static_cast<const T&>(c));
        };
    }
    ComponentTypeBuilder<T> builder(type);
    describing<T> = true;
    T::Describe(builder);
    describing<T> = false;
    return type;
}

} // namespace detail

template <class T>
const ComponentType& TypeOf() {
    static const ComponentType type = detail::BuildType<T>();
    return type;
}

} // namespace dino
