/*
 * Walks two lists of trees side by side in two passes. Pair first records which object in one tree
 * stands for which in the other, by position; CompareObjects then checks each pair, down to single
 * field values. The order of the passes matters, because a field may refer to an object anywhere
 * in the tree and Mapped can translate it only once the pairs are recorded. Neither the pairs nor
 * the differences are cleared, so each comparison needs a new TreeCompare.
 */
#pragma once
// Compares two object trees as a designer would: names, tags, layers, flags, placement,
// components and every declared field value, with references compared by the place of their
// target in its tree. Returns one line per difference.

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Event.h"
#include "platform/SceneObject.h"

namespace dino::test {

class TreeCompare {
public:
    // Different root counts end the comparison at once, as there is no sound way to pair the
    // roots. The pointers in both lists must not be null. The pairs are visited in hash order, so
    // differences in several objects may come out in any order.
    std::vector<std::string> Compare(const std::vector<const SceneObject*>& a,
                                     const std::vector<const SceneObject*>& b) {
        if (a.size() != b.size()) {
            differences_.push_back("root counts " + std::to_string(a.size()) + " and " + std::to_string(b.size()));
            return differences_;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            Pair(*a[i], *b[i]);
        }
        for (const auto& [left, right] : pairs_) {
            CompareObjects(*left, *right);
        }
        return differences_;
    }

private:
    // Children are paired by index, so the same children in another order count as different. If
    // the counts differ, for example 2 and 3, none of them is paired: one line is reported and
    // nothing below this object is compared.
    void Pair(const SceneObject& a, const SceneObject& b) {
        pairs_.emplace(&a, &b);
        const auto& ca = a.transform().children();
        const auto& cb = b.transform().children();
        if (ca.size() != cb.size()) {
            differences_.push_back(a.name() + ": child counts differ");
            return;
        }
        for (std::size_t i = 0; i < ca.size(); ++i) {
            Pair(ca[i]->object(), cb[i]->object());
        }
    }

    void Differ(const SceneObject& object, const std::string& what) {
        differences_.push_back(object.name() + ": " + what);
    }

    void CompareObjects(const SceneObject& a, const SceneObject& b) {
        if (a.name() != b.name() || a.tag() != b.tag() || a.layer() != b.layer() || a.activeSelf() != b.activeSelf() ||
            a.isStatic() != b.isStatic()) {
            Differ(a, "name, tag, layer or flags differ from " + b.name());
        }
        // Position and scale must match exactly. Rotation gets a small tolerance because files
        // hold it as Euler angles, and converting to those and back doesn't return the same bits.
        if (a.transform().localPosition() != b.transform().localPosition() ||
            a.transform().localScale() != b.transform().localScale() ||
            Angle(a.transform().localRotation(), b.transform().localRotation()) > 1e-2f) {
            Differ(a, "placement differs");
        }
        // Components are matched by index, so going on with unequal counts could read past the end
        // of the shorter list.
        if (a.components().size() != b.components().size()) {
            Differ(a, "component counts differ");
            return;
        }
        for (std::size_t i = 0; i < a.components().size(); ++i) {
            CompareComponents(a, *a.components()[i], *b.components()[i]);
        }
    }

    void CompareComponents(const SceneObject& owner, Component& a, Component& b) {
        // Types are compared by address. The return matters: the loop below applies the fields of
        // a's type to b, which is valid only when both have the same type.
        if (&a.type() != &b.type() || a.enabled() != b.enabled()) {
            Differ(owner, "component " + a.type().name + " differs in type or enabled");
            return;
        }
        for (const FieldInfo& field : a.type().fields) {
            // For a list field this is the address of the whole list, and its elements are reached
            // through listSize and listElement.
            void* sa = field.Address(a);
            void* sb = field.Address(b);
            if (!field.isList) {
                CompareValue(owner, field, sa, sb);
                continue;
            }
            if (field.listSize(sa) != field.listSize(sb)) {
                Differ(owner, field.name + " list sizes differ");
                continue;
            }
            for (std::size_t k = 0; k < field.listSize(sa); ++k) {
                CompareValue(owner, field, field.listElement(sa, k), field.listElement(sb, k));
            }
        }
    }

    // Finds the object in b that stands for this one. An object that was never paired is returned
    // unchanged, so two references to the same outside object still count as equal.
    const SceneObject* Mapped(const SceneObject* a) const {
        if (a == nullptr) {
            return nullptr;
        }
        const auto it = pairs_.find(a);
        return it == pairs_.end() ? a : it->second;
    }

    // Looks up the component's index on its own object and takes the component at that index on
    // the partner. A second Sampler at index 1 thus maps to index 1, not to the first Sampler. The
    // result is null if the partner has too few components.
    const Component* Mapped(const Component* a) const {
        if (a == nullptr) {
            return nullptr;
        }
        const SceneObject* object = Mapped(&a->object());
        const auto& from = a->object().components();
        for (std::size_t i = 0; i < from.size(); ++i) {
            if (from[i].get() == a && i < object->components().size()) {
                return object->components()[i].get();
            }
        }
        return nullptr;
    }

    // The casts are unchecked, so both addresses must hold a value of the kind that field names.
    // For a list, they are the addresses of single elements.
    void CompareValue(const SceneObject& owner, const FieldInfo& field, void* a, void* b) {
        bool same = true;
        switch (field.kind) {
        case FieldKind::Bool:
            same = *static_cast<bool*>(a) == *static_cast<bool*>(b);
            break;
        case FieldKind::Int:
        case FieldKind::Enum:
            // The actual enum type isn't known here, so the raw bytes are compared. This relies on
            // registered enums being 32 bits wide.
            same = std::memcmp(a, b, sizeof(std::int32_t)) == 0;
            break;
        case FieldKind::Float:
            // Exact on purpose: a float written to a file has to be read back as the same float.
            same = *static_cast<float*>(a) == *static_cast<float*>(b);
            break;
        case FieldKind::String:
            same = *static_cast<std::string*>(a) == *static_cast<std::string*>(b);
            break;
        case FieldKind::Vector2:
            same = *static_cast<Vector2*>(a) == *static_cast<Vector2*>(b);
            break;
        case FieldKind::Vector3:
            same = *static_cast<Vector3*>(a) == *static_cast<Vector3*>(b);
            break;
        case FieldKind::Color:
            same = *static_cast<Color*>(a) == *static_cast<Color*>(b);
            break;
        case FieldKind::LayerMask:
            same = static_cast<LayerMask*>(a)->bits == static_cast<LayerMask*>(b)->bits;
            break;
        case FieldKind::ObjectRef:
            // Only a's pointer is translated, because the pairs run from a to b.
            same = Mapped(*static_cast<SceneObject**>(a)) == *static_cast<SceneObject**>(b);
            break;
        case FieldKind::TransformRef: {
            const Transform* ta = *static_cast<Transform**>(a);
            const Transform* tb = *static_cast<Transform**>(b);
            // Transforms are compared through the objects they belong to, since those are what the
            // pairs hold. Two nulls count as equal.
            same = (ta == nullptr ? nullptr : Mapped(&ta->object())) == (tb == nullptr ? nullptr : &tb->object());
            break;
        }
        case FieldKind::ComponentRef:
            // The stored pointer has a concrete type such as Sampler*, so it can't be read as a
            // Component* by a cast of its address; the field's own function does it.
            same = Mapped(field.loadComponent(a)) == field.loadComponent(b);
            break;
        case FieldKind::TemplateRef: {
            const ObjectTemplate* ta = *static_cast<const ObjectTemplate**>(a);
            const ObjectTemplate* tb = *static_cast<const ObjectTemplate**>(b);
            // Compares paths and not addresses, so the same file loaded twice counts as equal. The
            // first test makes sure that both or neither are null before a path is read.
            same = (ta == nullptr) == (tb == nullptr) && (ta == nullptr || ta->path() == tb->path());
            break;
        }
        case FieldKind::Event: {
            const auto& wa = static_cast<EventBase*>(a)->wired();
            const auto& wb = static_cast<EventBase*>(b)->wired();
            same = wa.size() == wb.size();
            // Testing same in the condition keeps the loop from starting when the sizes differ,
            // which would read past the end of wb, and stops it at the first mismatch.
            for (std::size_t i = 0; same && i < wa.size(); ++i) {
                same = Mapped(wa[i].target) == wb[i].target && wa[i].handler == wb[i].handler &&
                       wa[i].passWidgetValue == wb[i].passWidgetValue &&
                       wa[i].constant.intValue == wb[i].constant.intValue &&
                       wa[i].constant.floatValue == wb[i].constant.floatValue &&
                       wa[i].constant.boolValue == wb[i].constant.boolValue &&
                       wa[i].constant.stringValue == wb[i].constant.stringValue;
            }
            break;
        }
        }
        if (!same) {
            Differ(owner, "field " + field.name + " differs");
        }
    }

    std::unordered_map<const SceneObject*, const SceneObject*> pairs_;
    std::vector<std::string> differences_;
};

// Keeps the order of the children, which Compare relies on. It is used to get at the top-level
// objects of a loaded scene.
inline std::vector<const SceneObject*> ChildrenOf(const SceneObject& object) {
    std::vector<const SceneObject*> children;
    for (const Transform* child : object.transform().children()) {
        children.push_back(&child->object());
    }
    return children;
}

} // namespace dino::test
