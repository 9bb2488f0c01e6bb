/*
 * Copies an object and its descendants into new objects, returned with the copied root first. The
 * stages depend on their order: collect the sources, make a bare copy of each, link the
 * transforms, copy the components, and last redirect references. What ties them together is the
 * index, as copy i belongs to source i throughout. References into the copied tree are moved to
 * the copies, while references to anything outside it stay as the component copy holds them.
 */
#include "platform/internal/core/ObjectCloner.h"

#include <algorithm>
#include <unordered_map>

#include "platform/ComponentType.h"
#include "platform/Event.h"
#include "platform/Log.h"

namespace dino {
namespace {

// Translates pointers to source objects and components into pointers to their copies. It keeps
// references to both lists, so they must outlive it and keep their order.
class Remapper {
public:
    Remapper(const std::vector<const SceneObject*>& sources, const std::vector<std::unique_ptr<SceneObject>>& copies)
        : sources_(sources), copies_(copies) {
        // Up to 8 objects a linear search is used and index_ stays empty, which is how IndexOf
        // knows which search to make.
        if (sources_.size() > 8) {
            for (std::size_t i = 0; i < sources_.size(); ++i) {
                index_.emplace(sources_[i], i);
            }
        }
    }

    SceneObject* Object(const SceneObject* source) const {
        const std::size_t i = IndexOf(source);
        return i == kNone ? nullptr : copies_[i].get();
    }

    // The source must not be null. Components are paired by position, so the third component of
    // source 4 maps to the third of copy 4; this holds because Clone copies them in order. The
    // result is null when the owner is outside the copied tree.
    Component* ComponentOf(const Component* source) const {
        const std::size_t i = IndexOf(&source->object());
        if (i == kNone) {
            return nullptr;
        }
        const auto& from = sources_[i]->components();
        const auto at = std::find_if(from.begin(), from.end(), [&](const auto& c) { return c.get() == source; });
        const auto position = static_cast<std::size_t>(at - from.begin());
        const auto& to = copies_[i]->components();
        return position < to.size() ? to[position].get() : nullptr;
    }

    // Rewrites the reference fields of one copied component in place, entry by entry for lists.
    // Template references are not among the kinds handled, so they keep pointing at the same
    // template.
    void RemapFields(Component& copy) const {
        for (const FieldInfo& field : copy.type().fields) {
            if (!IsReference(field.kind)) {
                continue;
            }
            void* slot = field.Address(copy);
            if (!field.isList) {
                RemapSlot(field, slot);
                continue;
            }
            const std::size_t count = field.listSize(slot);
            for (std::size_t k = 0; k < count; ++k) {
                RemapSlot(field, field.listElement(slot, k));
            }
        }
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    static bool IsReference(FieldKind kind) {
        return kind == FieldKind::ObjectRef || kind == FieldKind::TransformRef || kind == FieldKind::ComponentRef ||
               kind == FieldKind::Event;
    }

    std::size_t IndexOf(const SceneObject* source) const {
        if (source == nullptr) {
            return kNone;
        }
        if (!index_.empty()) {
            const auto it = index_.find(source);
            return it == index_.end() ? kNone : it->second;
        }
        const auto it = std::find(sources_.begin(), sources_.end(), source);
        return it == sources_.end() ? kNone : static_cast<std::size_t>(it - sources_.begin());
    }

    void RemapSlot(const FieldInfo& field, void* slot) const {
        switch (field.kind) {
        case FieldKind::ObjectRef: {
            auto& pointer = *static_cast<SceneObject**>(slot);
            // No mapping means the target lies outside the copied tree, or is null, and the
            // pointer is left alone.
            if (SceneObject* mapped = Object(pointer)) {
                pointer = mapped;
            }
            break;
        }
        case FieldKind::TransformRef: {
            auto& pointer = *static_cast<Transform**>(slot);
            if (pointer != nullptr) {
                if (SceneObject* mapped = Object(&pointer->object())) {
                    pointer = &mapped->transform();
                }
            }
            break;
        }
        case FieldKind::ComponentRef: {
            const Component* current = field.loadComponent(slot);
            if (current != nullptr) {
                if (Component* mapped = ComponentOf(current)) {
                    field.storeComponent(slot, mapped);
                }
            }
            break;
        }
        case FieldKind::Event:
            for (EventBase::Wired& listener : static_cast<EventBase*>(slot)->wired()) {
                if (listener.target != nullptr) {
                    if (Component* mapped = ComponentOf(listener.target)) {
                        // The handler needs no change, because the mapped component has the same
                        // type as the old target.
                        listener.target = mapped;
                    }
                }
            }
            break;
        default:
            break;
        }
    }

    const std::vector<const SceneObject*>& sources_;
    const std::vector<std::unique_ptr<SceneObject>>& copies_;
    std::unordered_map<const SceneObject*, std::size_t> index_;
};

void CollectPreOrder(const SceneObject& object, std::vector<const SceneObject*>& out) {
    out.push_back(&object);
    for (const Transform* child : object.transform().children()) {
        CollectPreOrder(child->object(), out);
    }
}

} // namespace

std::vector<std::unique_ptr<SceneObject>> ObjectCloner::Clone(const SceneObject& root, std::uint64_t& nextSerial) {
    std::vector<const SceneObject*> sources;
    CollectPreOrder(root, sources);

    std::vector<std::unique_ptr<SceneObject>> copies;
    copies.reserve(sources.size());
    for (const SceneObject* source : sources) {
        auto copy = std::unique_ptr<SceneObject>(new SceneObject());
        copy->name_ = source->name_;
        copy->tag_ = source->tag_;
        copy->layer_ = source->layer_;
        copy->activeSelf_ = source->activeSelf_;
        // Taken over as it stands, so it still reflects the source's ancestors, which the copied
        // root does not have.
        copy->activeInHierarchy_ = source->activeInHierarchy_;
        copy->isStatic_ = source->isStatic_;
        Transform& t = copy->transform_;
        t.localPosition_ = source->transform_.localPosition_;
        t.localRotation_ = source->transform_.localRotation_;
        t.localScale_ = source->transform_.localScale_;
        // Only local values are copied, so anything derived from them is marked out of date.
        t.dirty_ = true;
        copies.push_back(std::move(copy));
    }
    // Parents come before children in depth-first order, so one pass links the hierarchy.
    for (std::size_t i = 1; i < sources.size(); ++i) {
        // If the root has children A and B, and A has child C, the order is root, A, C, B: C at
        // index 2 finds its parent at index 1. Starting at 1 leaves the copied root without a
        // parent, and siblings keep their order.
        const Transform* sourceParent = sources[i]->transform().parent();
        const auto p = static_cast<std::size_t>(std::find(sources.begin(), sources.end(), &sourceParent->object()) -
                                                sources.begin());
        Transform& child = copies[i]->transform_;
        child.parent_ = &copies[p]->transform_;
        copies[p]->transform_.children_.push_back(&child);
    }
    for (std::size_t i = 0; i < sources.size(); ++i) {
        for (const auto& component : sources[i]->components()) {
            const ComponentType& type = component->type();
            // A type without a clone function gets a newly created component that carries none of
            // the source's values. A type must therefore supply at least one of the two functions.
            std::unique_ptr<Component> copy = type.clone != nullptr ? type.clone(*component) : type.create();
            copy->owner_ = copies[i].get();
            // RemapFields reads the type to find the fields, so it must be set before the last
            // stage.
            copy->type_ = &type;
            // The counter belongs to the caller and is left at the next free number: three
            // components starting from 40 get 40, 41 and 42, and leave 43.
            copy->serial_ = nextSerial++;
            copies[i]->components_.push_back(std::move(copy));
        }
    }
    // References can point forward to objects later in the order, so remapping has to wait until
    // every component has been copied.
    const Remapper remapper(sources, copies);
    for (const auto& copy : copies) {
        for (const auto& component : copy->components()) {
            remapper.RemapFields(*component);
        }
    }
    return copies;
}

} // namespace dino
