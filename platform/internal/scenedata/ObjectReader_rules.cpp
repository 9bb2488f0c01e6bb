// The declared rules of each component (FieldRules, ComponentType::requiredOnObject), checked once
// its fields are read: whatever a behaviour dereferences, indexes by a fixed count or expects on a
// template is refused here rather than found at run time.
#include <cmath>
#include <fmt/format.h>

#include "platform/ObjectTemplate.h"
#include "platform/internal/scenedata/ObjectReader.h"

namespace dino::scenedata {
namespace {

// Types are compared by address, so a component counts when its type is exactly the one asked for;
// a type that merely has the same name does not match.
bool HoldsType(const SceneObject& object, const ComponentType& type) {
    for (const auto& component : object.components()) {
        if (&component->type() == &type) {
            return true;
        }
    }
    return false;
}

// The component may sit on the root or on an object deeper in the template, since the whole object
// list is searched.
bool TemplateHoldsType(const ObjectTemplate& owner, const ComponentType& type) {
    for (const auto& object : owner.objects()) {
        if (HoldsType(*object, type)) {
            return true;
        }
    }
    return false;
}

// The g format keeps six significant digits and drops trailing zeros: 0.25 prints as 0.25, and
// 1000000 as 1e+06.
std::string Bound(double value) {
    return fmt::format("{:g}", value);
}

/// Whether the element at `slot` names nothing (for reference kinds); false for other kinds.
bool IsNull(const FieldInfo& field, const void* slot) {
    // The casts are unchecked, so slot must be the address of a value whose type matches
    // field.kind.
    switch (field.kind) {
    case FieldKind::ObjectRef:
        return *static_cast<SceneObject* const*>(slot) == nullptr;
    case FieldKind::TransformRef:
        return *static_cast<Transform* const*>(slot) == nullptr;
    case FieldKind::ComponentRef:
        return field.loadComponent(slot) == nullptr;
    case FieldKind::TemplateRef:
        return *static_cast<const ObjectTemplate* const*>(slot) == nullptr;
    default:
        return false;
    }
}

/// The numbers a value of a numeric kind holds, for the range check; 0 for other kinds.
std::size_t NumbersOf(const FieldInfo& field, const void* slot, double* out) {
    // The caller's array needs room for four numbers, the most written here (a Color).
    switch (field.kind) {
    case FieldKind::Int:
        out[0] = *static_cast<const std::int32_t*>(slot);
        return 1;
    case FieldKind::Float:
        out[0] = *static_cast<const float*>(slot);
        return 1;
    case FieldKind::Vector2: {
        const auto& v = *static_cast<const Vector2*>(slot);
        out[0] = v.x;
        out[1] = v.y;
        return 2;
    }
    case FieldKind::Vector3: {
        const auto& v = *static_cast<const Vector3*>(slot);
        out[0] = v.x;
        out[1] = v.y;
        out[2] = v.z;
        return 3;
    }
    case FieldKind::Color: {
        const auto& c = *static_cast<const Color*>(slot);
        out[0] = c.r;
        out[1] = c.g;
        out[2] = c.b;
        out[3] = c.a;
        return 4;
    }
    default:
        return 0;
    }
}

} // namespace

// Sibling components are looked up on the live object, so they must exist before this runs, or one
// created later would be reported as missing. Faults are added to the problem list and checking
// goes on, so one load can show several.
void ObjectReader::CheckRules(const PendingComponent& pending) {
    Component& component = *pending.component;
    const ComponentType& type = component.type();
    for (const ComponentTypeGetter needed : type.requiredOnObject) {
        if (!HoldsType(component.object(), needed())) {
            problems_.Add(ChildPath(pending.path, "type"),
                          type.name + " needs a " + needed().name + " on the same object, which has none");
        }
    }
    const std::string base = ChildPath(pending.path, "fields");
    for (const FieldInfo& field : type.fields) {
        if (!field.rules.any()) {
            continue;
        }
        const std::string path = ChildPath(base, field.name);
        void* slot = field.Address(component);
        if (!field.isList) {
            CheckElement(field, slot, path);
            continue;
        }
        const std::size_t size = field.listSize(slot);
        // Both limits are inclusive. The elements are still checked below when the count is wrong,
        // so a list can report its size and its bad entries together.
        if (size < field.rules.minCount || size > field.rules.maxCount) {
            // A maxCount of the largest size_t stands for no upper limit. A minimum of 1 then
            // reads "at least 1", limits of 3 and 3 read "exactly 3", and 2 and 4 read "2 to 4".
            const std::string wanted =
                field.rules.maxCount == static_cast<std::size_t>(-1)
                    ? "at least " + std::to_string(field.rules.minCount)
                    : (field.rules.minCount == field.rules.maxCount
                           ? "exactly " + std::to_string(field.rules.minCount)
                           : std::to_string(field.rules.minCount) + " to " + std::to_string(field.rules.maxCount));
            problems_.Add(path, "needs " + wanted + " entries, has " + std::to_string(size));
        }
        for (std::size_t i = 0; i < size; ++i) {
            CheckElement(field, field.listElement(slot, i), IndexPath(path, i));
        }
    }
}

// Handles a single field or one list entry. The null test has to come first, because the template
// rules further down dereference the pointer held in the slot.
void ObjectReader::CheckElement(const FieldInfo& field, void* slot, const std::string& path) {
    const FieldRules& rules = field.rules;
    if (IsNull(field, slot)) {
        if (rules.required) {
            problems_.Add(path, "must name " +
                                    std::string(field.kind == FieldKind::TemplateRef ? "a template" : "an object") +
                                    "; the game relies on it");
        }
        // An optional reference left empty ends here too: it has no target to hold to the template
        // rules.
        return;
    }
    if (rules.bounded) {
        double numbers[4];
        const std::size_t count = NumbersOf(field, slot, numbers);
        for (std::size_t i = 0; i < count; ++i) {
            // Written as a negated "inside" test so that NaN, which fails both comparisons, is
            // refused as well.
            if (!(numbers[i] >= rules.minValue && numbers[i] <= rules.maxValue)) {
                problems_.Add(path, fmt::format("{:g} is outside {}..{}", numbers[i], Bound(rules.minValue),
                                                Bound(rules.maxValue)));
                // One message per value is enough: a colour with two channels out of range reports
                // the first.
                break;
            }
        }
    }
    if (field.kind != FieldKind::TemplateRef) {
        return;
    }
    // The slot holds a pointer to the template, hence the double dereference; IsNull has already
    // ruled out null.
    const ObjectTemplate& target = **static_cast<const ObjectTemplate* const*>(slot);
    for (const ComponentTypeGetter needed : rules.templateComponents) {
        if (!TemplateHoldsType(target, needed())) {
            problems_.Add(path, "template " + Quoted(target.path()) + " has no " + needed().name +
                                    ", which the game expects on it");
        }
    }
    // The tag is compared on the template's root alone, unlike the component search above. An
    // empty templateTag means the field asks for no tag.
    if (!rules.templateTag.empty() && target.root().tag().name() != rules.templateTag) {
        problems_.Add(path, "template " + Quoted(target.path()) + " must be tagged " + Quoted(rules.templateTag) +
                                " (the game finds it by that tag)");
    }
}

} // namespace dino::scenedata
