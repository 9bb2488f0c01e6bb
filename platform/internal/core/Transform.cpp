/*
 * Keeps each object's placement relative to its parent and works out the world placement lazily.
 * Setters store local values and call MarkMoved, which raises a version and marks the subtree
 * dirty; WorkOutWorldPlacement later refills the cached world values from the parent's.
 * World-space setters first convert into the parent's space. Listeners and watched transforms hear
 * of moves during the dirty marking, so code that changes a local value has to mark the move
 * afterwards.
 */
#include "platform/Transform.h"

#include <algorithm>

#include "platform/Scene.h"
#include "platform/SceneObject.h"

namespace dino {
namespace {

// An axis with a divisor near zero gives 0 instead of infinity: (6, 5, 1) by (2, 0, 1) is (3, 0,
// 1).
Vector3 SafeDivide(const Vector3& a, const Vector3& b) {
    auto divide = [](float x, float y) { return std::abs(y) > 1e-12f ? x / y : 0.0f; };
    return {divide(a.x, b.x), divide(a.y, b.y), divide(a.z, b.z)};
}

} // namespace

void Transform::WorkOutWorldPlacement() const {
    if (parent_ == nullptr) {
        worldPosition_ = localPosition_;
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
    } else {
        const WorldPlacement placed = PlaceChild({parent_->position(), parent_->rotation(), parent_->lossyScale()},
                                                 localPosition_, localRotation_, localScale_);
        worldPosition_ = placed.position;
        worldRotation_ = placed.rotation;
        worldScale_ = placed.scale;
    }
    dirty_ = false;
    ++worldVersion_;
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_ != nullptr) {
        t = t->parent_;
    }
    return *t;
}

// Looks at direct children only and returns the first match in child order, or null.
Transform* Transform::FindChild(std::string_view name) const {
    for (Transform* child : children_) {
        if (child->object().name() == name) {
            return child;
        }
    }
    return nullptr;
}

// A transform counts as a child of itself, which SetParent relies on to refuse itself as well as
// its descendants.
bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t != nullptr; t = t->parent_) {
        if (t == &ancestor) {
            return true;
        }
    }
    return false;
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
    return position() + rotation() * Scale(lossyScale(), local);
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    // Undoes TransformPoint in reverse order: position, rotation, then scale. An axis the scale
    // has flattened comes back as 0.
    return SafeDivide(rotation().Inverse() * (world - position()), lossyScale());
}

// Summing up the chain lets a move of any ancestor change the result without writing to its
// descendants.
std::uint32_t Transform::poseVersion() const {
    std::uint32_t version = 0;
    for (const Transform* t = this; t != nullptr; t = t->parent_) {
        version += t->ownVersion_;
    }
    return version;
}

void Transform::MarkMoved(bool turnedOnly) {
    ++ownVersion_;
    MarkSubtreeDirty({this, turnedOnly});
}

void Transform::MarkSubtreeDirty(const PlacementListener::Move& move) {
    dirty_ = true;
    if (listener_ != nullptr) {
        listener_->PlacementChanged(*this, move);
    }
    if (watched_ && !noted_ && object_->scene() != nullptr) {
        noted_ = true;
        object_->scene()->NoteMoved(*this);
    }
    for (Transform* child : children_) {
        // A child that is already dirty is passed over to save the walk, unless watchedBelow_ says
        // that something in its branch must hear of every move.
        if (!child->dirty_ || child->watchedBelow_) {
            child->MarkSubtreeDirty(move);
        }
    }
}

void Transform::SetPlacementListener(PlacementListener* listener) {
    listener_ = listener;
    if (listener_ != nullptr) {
        NoteWatchedBelow();
    }
}

void Transform::NoteWatchedBelow() {
    // Stopping at the first marked ancestor is enough, because those above it were marked along
    // with it; SetParent repeats the marking to keep that true.
    for (Transform* t = this; t != nullptr && !t->watchedBelow_; t = t->parent_) {
        t->watchedBelow_ = true;
    }
}

void Transform::SetLocalPosition(const Vector3& position) {
    localPosition_ = position;
    MarkMoved();
}

void Transform::SetLocalRotation(const Quaternion& rotation) {
    localRotation_ = rotation.Normalized();
    MarkMoved(true);
}

void Transform::SetLocalScale(const Vector3& scale) {
    localScale_ = scale;
    MarkMoved();
}

void Transform::SetPosition(const Vector3& position) {
    if (parent_ == nullptr) {
        SetLocalPosition(position);
        return;
    }
    SetLocalPosition(parent_->InverseTransformPoint(position));
}

void Transform::SetRotation(const Quaternion& rotation) {
    if (parent_ == nullptr) {
        SetLocalRotation(rotation);
        return;
    }
    SetLocalRotation(parent_->rotation().Inverse() * rotation);
}

void Transform::SetPositionAndRotation(const Vector3& position, const Quaternion& rotation) {
    // Both depend on the parent only, so they can be set before one move is marked.
    if (parent_ == nullptr) {
        localPosition_ = position;
        localRotation_ = rotation.Normalized();
    } else {
        localPosition_ = parent_->InverseTransformPoint(position);
        localRotation_ = (parent_->rotation().Inverse() * rotation).Normalized();
    }
    MarkMoved();
}

void Transform::DetachFromParent() {
    if (parent_ == nullptr) {
        return;
    }
    // The sum is taken while the parent is still linked and becomes the own version, so detaching
    // alone does not change poseVersion. With the parent at 5 and this at 2, the own version
    // becomes 7.
    const std::uint32_t version = poseVersion();
    auto& siblings = parent_->children_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    parent_ = nullptr;
    ownVersion_ = version;
}

bool Transform::SetParent(Transform* parent, bool keepWorldPlacement) {
    if (parent == parent_) {
        return true;
    }
    // Taking a descendant as parent would close a loop, and every walk up the parents would then
    // run forever.
    if (parent != nullptr && (parent->IsChildOf(*this) || parent->object().scene() != object_->scene())) {
        return false;
    }
    // The world values depend on the old parent, so they must be read before detaching.
    const Vector3 worldPosition = position();
    const Quaternion worldRotation = rotation();
    const Vector3 worldScale = lossyScale();
    DetachFromParent();
    parent_ = parent;
    if (parent_ != nullptr) {
        parent_->children_.push_back(this);
        // The version goes on from where it was, whatever the new ancestors have counted.
        ownVersion_ -= parent_->poseVersion();
        if (watchedBelow_) {
            parent_->NoteWatchedBelow();
        }
    }
    // Without this the local values stay as they are, and the object takes up the same offset from
    // its new parent.
    if (keepWorldPlacement) {
        if (parent_ == nullptr) {
            localPosition_ = worldPosition;
            localRotation_ = worldRotation;
            localScale_ = worldScale;
        } else {
            localPosition_ = parent_->InverseTransformPoint(worldPosition);
            localRotation_ = (parent_->rotation().Inverse() * worldRotation).Normalized();
            localScale_ = SafeDivide(worldScale, parent_->lossyScale());
        }
    }
    MarkMoved();
    object_->RefreshActiveInHierarchy();
    return true;
}

void Transform::Rotate(const Vector3& eulerDegrees) {
    // Multiplying on the right turns about the object's own axes, not the parent's.
    SetLocalRotation(localRotation_ * Quaternion::Euler(eulerDegrees));
}

void Transform::Rotate(const Vector3& localAxis, float degrees) {
    SetLocalRotation(localRotation_ * Quaternion::AngleAxis(degrees, localAxis));
}

void Transform::LookAt(const Vector3& target, const Vector3& worldUp) {
    const Vector3 direction = target - position();
    // A target practically at this position gives no direction to face, so the rotation is left
    // alone.
    if (direction.LengthSquared() < 1e-12f) {
        return;
    }
    SetRotation(Quaternion::LookRotation(direction, worldUp));
}

} // namespace dino
