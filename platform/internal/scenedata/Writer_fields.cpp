// Field values back to text, one case per field kind, in the forms the loader reads. A field is
// left out when it holds what a new component of its type holds, so a saved file stays as short
// as a hand-written one.
#include <cstring>

#include "platform/internal/scenedata/Writer.h"

namespace dino::scenedata {
namespace {

// Stands for a reference that cannot be written, so that it never compares equal to the null
// of a new component and is always reported.
const OrderedJson kUnwritable = "@?";

} // namespace

// A field is turned into JSON up to three times: quietly for this component, quietly for the
// default, and again with its real path when the two differ. Even the quiet runs pass through
// ObjectReference and mark their targets as referenced. When every field matches its default, the
// result is an empty object, not null.
OrderedJson Writer::FieldsJson(const Component& component, const std::string& path) {
    // Reading a field needs its address, which the declarations hand out on a mutable
    // component; nothing below writes through it.
    Component& readable = const_cast<Component&>(component);
    // Null for a type that has no create function; there is then nothing to compare with, so all
    // its fields are written.
    const Component* fresh = DefaultOf(component.type());
    OrderedJson fields = OrderedJson::object();
    for (const FieldInfo& field : component.type().fields) {
        // Compare quietly first: a value that is left out cannot be a problem.
        quiet_ = true;
        // The JSON forms are compared, not the raw memory, so one comparison serves every field
        // kind, lists and events included.
        const bool unchanged =
            fresh != nullptr && FieldJson(field, readable, {}) == FieldJson(field, const_cast<Component&>(*fresh), {});
        // Has to be cleared before the second FieldJson call, or the problems of a field that is
        // written would go unreported.
        quiet_ = false;
        if (!unchanged) {
            fields[field.name] = FieldJson(field, readable, path + "." + field.name);
        }
    }
    return fields;
}

// One default component is kept per type, under the address of its ComponentType, so that address
// has to stay the same while the writer lives. try_emplace puts in a null pointer first, and
// create runs only on the call that added the entry. The returned pointer stays owned by
// defaults_.
const Component* Writer::DefaultOf(const ComponentType& type) {
    auto [it, added] = defaults_.try_emplace(&type);
    if (added && type.create != nullptr) {
        it->second = type.create();
    }
    return it->second.get();
}

OrderedJson Writer::FieldJson(const FieldInfo& field, Component& component, const std::string& path) {
    void* slot = field.Address(component);
    if (!field.isList) {
        return ValueJson(field, slot, path);
    }
    // An empty list becomes [], which still differs from a default that has elements, so a list
    // that was emptied is written. Elements go through the same ValueJson as single values, with a
    // path such as "points[2]".
    OrderedJson list = OrderedJson::array();
    const std::size_t count = field.listSize(slot);
    for (std::size_t i = 0; i < count; ++i) {
        list.push_back(ValueJson(field, field.listElement(slot, i), path + "[" + std::to_string(i) + "]"));
    }
    return list;
}

// The casts are unchecked: slot has to point at storage of exactly the type that field.kind stands
// for.
OrderedJson Writer::ValueJson(const FieldInfo& field, void* slot, const std::string& path) {
    switch (field.kind) {
    case FieldKind::Bool:
        return *static_cast<const bool*>(slot);
    case FieldKind::Int:
        return *static_cast<const std::int32_t*>(slot);
    case FieldKind::Float:
        // A plain conversion to double would turn 0.1f into 0.10000000149011612 in the file.
        return FloatForText(*static_cast<const float*>(slot));
    case FieldKind::String:
        return *static_cast<const std::string*>(slot);
    case FieldKind::Vector2: {
        const Vector2& v = *static_cast<const Vector2*>(slot);
        return OrderedJson::array({FloatForText(v.x), FloatForText(v.y)});
    }
    case FieldKind::Vector3: {
        const Vector3& v = *static_cast<const Vector3*>(slot);
        return OrderedJson::array({FloatForText(v.x), FloatForText(v.y), FloatForText(v.z)});
    }
    case FieldKind::Color: {
        const Color& c = *static_cast<const Color*>(slot);
        return OrderedJson::array({FloatForText(c.r), FloatForText(c.g), FloatForText(c.b), FloatForText(c.a)});
    }
    case FieldKind::Enum: {
        std::int32_t value = 0;
        // The slot holds some enum type, not an int32_t, so its bytes are copied instead of read
        // through a cast pointer. The enum has to be four bytes wide.
        std::memcpy(&value, slot, sizeof(value));
        if (field.enumMembers != nullptr) {
            for (const EnumMember& member : *field.enumMembers) {
                // When two members share a value, the first in the list gives the name. A value
                // without a member, such as 7 where the members are 0 to 2, falls through and is
                // written as a number.
                if (member.value == value) {
                    return std::string(member.name);
                }
            }
        }
        return value;
    }
    case FieldKind::ObjectRef:
        return ObjectReference(*static_cast<SceneObject* const*>(slot), path);
    case FieldKind::TransformRef: {
        const Transform* transform = *static_cast<Transform* const*>(slot);
        // A transform is named by the object that owns it, so it gives the same text as an object
        // reference to that object.
        return ObjectReference(transform != nullptr ? &transform->object() : nullptr, path);
    }
    case FieldKind::ComponentRef:
        return ComponentReference(field.loadComponent(slot), path);
    case FieldKind::TemplateRef: {
        const ObjectTemplate* source = *static_cast<const ObjectTemplate* const*>(slot);
        if (source == nullptr) {
            return nullptr;
        }
        // The bare prefix is still returned after the problem. It differs from the null of an
        // empty reference, so against such a default the field counts as changed and the fault is
        // reported on the second run.
        if (source->path().empty()) {
            Problem(path, "refers to a template that was not loaded from a file");
        }
        return "template:" + source->path();
    }
    case FieldKind::Event:
        return EventJson(*static_cast<const EventBase*>(slot), path);
    case FieldKind::LayerMask:
        return LayerMaskJson(*static_cast<const LayerMask*>(slot), path);
    }
    // Reached only when kind holds none of the values above.
    return nullptr;
}

// Names come out in ascending layer number, and an empty mask gives [].
OrderedJson Writer::LayerMaskJson(const LayerMask& mask, const std::string& path) {
    OrderedJson names = OrderedJson::array();
    for (int layer = 0; layer < kLayerCount; ++layer) {
        if (!mask.Contains(layer)) {
            continue;
        }
        const std::string& name = settings_.layerNames[static_cast<std::size_t>(layer)];
        if (name.empty()) {
            Problem(path, "holds layer " + std::to_string(layer) + ", which has no name in project.json");
            // Going on with the loop lets one mask report several nameless layers.
            continue;
        }
        names.push_back(name);
    }
    return names;
}

OrderedJson Writer::ObjectReference(const SceneObject* target, const std::string& path) {
    if (target == nullptr) {
        return nullptr;
    }
    const auto it = index_.find(target);
    if (it == index_.end()) {
        Problem(path, "refers to object " + target->name() + ", which is not written");
        return kUnwritable;
    }
    Written& entry = written_[it->second];
    // The first run over the fields is made for this mark: it tells which objects need an id.
    // While the id is still empty, the text is just "@".
    entry.referenced = true;
    return "@" + entry.id;
}

// The text is the object's reference plus the type name: a Button on the object with id "door"
// becomes "@door/Button".
OrderedJson Writer::ComponentReference(const Component* target, const std::string& path) {
    if (target == nullptr) {
        return nullptr;
    }
    const SceneObject& owner = target->object();
    for (const auto& component : owner.components()) {
        if (component->type().name != target->type().name) {
            continue;
        }
        // The text holds only a type name, so it can only mean the first component of that type.
        // The loop stops at that first one; if it is not the target, the reference would point at
        // the wrong component.
        if (component.get() != target) {
            Problem(path, "refers to a second " + target->type().name + " on " + owner.name() +
                              "; only the first of a type can be referred to");
            return kUnwritable;
        }
        break;
    }
    const OrderedJson object = ObjectReference(&owner, path);
    // The owner exists, so ObjectReference gave either a string or the unwritable mark, never
    // null, and get<std::string> cannot fail. The mark is passed on without a suffix, so callers
    // can still recognise it.
    return object == kUnwritable ? object : OrderedJson(object.get<std::string>() + "/" + target->type().name);
}

OrderedJson Writer::EventJson(const EventBase& event, const std::string& path) {
    OrderedJson listeners = OrderedJson::array();
    for (std::size_t i = 0; i < event.wired().size(); ++i) {
        const EventBase::Wired& wired = event.wired()[i];
        // The index counts the wired listeners, so it can run ahead of the position in the written
        // list once one has been skipped.
        const std::string at = path + "[" + std::to_string(i) + "]";
        if (wired.target == nullptr || wired.handler == nullptr) {
            Problem(at, "a listener without a target or handler cannot be written");
            continue;
        }
        OrderedJson listener = OrderedJson::object();
        listener["target"] = ComponentReference(wired.target, at);
        listener["call"] = wired.handler->name;
        // Tested first because a listener that passes the widget's value has no use for its
        // constant, whatever argument type the handler takes. A handler with none of the four
        // argument types gets no "arg" at all.
        if (wired.passWidgetValue) {
            listener["widgetValue"] = true;
        } else if (wired.handler->argument == HandlerArgument::Int) {
            listener["arg"] = wired.constant.intValue;
        } else if (wired.handler->argument == HandlerArgument::Float) {
            listener["arg"] = FloatForText(wired.constant.floatValue);
        } else if (wired.handler->argument == HandlerArgument::Bool) {
            listener["arg"] = wired.constant.boolValue;
        } else if (wired.handler->argument == HandlerArgument::String) {
            listener["arg"] = wired.constant.stringValue;
        }
        listeners.push_back(std::move(listener));
    }
    return listeners;
}

} // namespace dino::scenedata
