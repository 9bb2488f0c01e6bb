#pragma once
// Placement of a scene object: local position, rotation and scale relative to its parent, the
// world placement derived from them, and the hierarchy. Every scene object has exactly one
// transform, which lives and dies with it. Frame-thread only.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/Math.h"

namespace dino {

class SceneObject;
class Transform;

/// Told when the world placement of a transform it listens to goes out of date, so that a service
/// mirroring thousands of mostly standing transforms need not read every one each frame to learn
/// that it did not move.
class PlacementListener {
public:
    /// The move behind a notice.
    struct Move {
        const Transform* origin = nullptr; // whose own placement was set: the listened one or an ancestor
        // Only the origin's local rotation changed: its world position and scale are as they were,
        // so every point at or under it kept its distance from the origin's world position.
        bool turnedOnly = false;
    };
    /// `transform`'s world placement went out of date: its own move, an ancestor's, or a new
    /// parent. Told of every such move, whether or not the placement was read since the last
    /// one, so a listener may leave a placement unread. Called from inside the move: note the
    /// transform and return; do not move anything or read placements.
    virtual void PlacementChanged(Transform& transform, const Move& move) = 0;

protected:
    ~PlacementListener() = default;
};

/// A world placement: what a transform's position(), rotation() and lossyScale() report.
struct WorldPlacement {
    Vector3 position;
    Quaternion rotation;
    Vector3 scale = Vector3::One();
};

class Transform {
public:
    /// The world placement of a child with the given local values under a parent placed at
    /// `parent`, with the very arithmetic a transform uses for its own: code that keeps a parent's
    /// placement may place a child from it and get the floats the child's transform would report.
    static WorldPlacement PlaceChild(const WorldPlacement& parent, const Vector3& localPosition,
                                     const Quaternion& localRotation, const Vector3& localScale) {
        return {parent.position + parent.rotation * Scale(parent.scale, localPosition),
                (parent.rotation * localRotation).Normalized(), Scale(parent.scale, localScale)};
    }

    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& object() const { return *object_; }

    const Vector3& localPosition() const { return localPosition_; }
    const Quaternion& localRotation() const { return localRotation_; }
    const Vector3& localScale() const { return localScale_; }
    Vector3 localEulerAngles() const { return localRotation_.EulerAngles(); }
    // The world placement is worked out when first asked for after a move; asking again is a
    // test of a flag, kept inline as a frame asks thousands of times.
    /// World position.
    const Vector3& position() const {
        Refresh();
        return worldPosition_;
    }
    /// World rotation.
    const Quaternion& rotation() const {
        Refresh();
        return worldRotation_;
    }
    /// World scale as far as a scale can be expressed without shear.
    const Vector3& lossyScale() const {
        Refresh();
        return worldScale_;
    }
    Vector3 eulerAngles() const { return rotation().EulerAngles(); }
    /// World direction of local +z, +y and +x.
    Vector3 forward() const { return rotation() * Vector3::Forward(); }
    Vector3 up() const { return rotation() * Vector3::Up(); }
    Vector3 right() const { return rotation() * Vector3::Right(); }

    Transform* parent() const { return parent_; }
    /// The topmost ancestor (itself for a root).
    Transform& root();
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform& child(int index) const { return *children_[static_cast<std::size_t>(index)]; }
    const std::vector<Transform*>& children() const { return children_; }
    /// First direct child of that name, or null.
    Transform* FindChild(std::string_view name) const;
    /// Whether `ancestor` is this transform or above it.
    bool IsChildOf(const Transform& ancestor) const;

    /// Point in local space to world space, and back.
    Vector3 TransformPoint(const Vector3& local) const;
    Vector3 InverseTransformPoint(const Vector3& world) const;
    /// Direction in local space to world space (rotation only).
    Vector3 TransformDirection(const Vector3& local) const { return rotation() * local; }

    /// Changes with every change of the world placement (including a parent's move); services that
    /// mirror transforms compare it with an earlier value to see whether they must sync.
    std::uint32_t poseVersion() const;
    /// Changes whenever the world placement is worked out anew (after this transform's or an
    /// ancestor's move), read from this transform alone: a cheaper test than poseVersion for code
    /// that checks many transforms each frame. Equal values mean the same world placement.
    std::uint32_t worldVersion() const {
        Refresh();
        return worldVersion_;
    }

    void SetLocalPosition(const Vector3& position);
    void SetLocalRotation(const Quaternion& rotation);
    void SetLocalScale(const Vector3& scale);
    void SetLocalEulerAngles(const Vector3& degrees) { SetLocalRotation(Quaternion::Euler(degrees)); }
    void SetPosition(const Vector3& position);
    void SetRotation(const Quaternion& rotation);
    void SetPositionAndRotation(const Vector3& position, const Quaternion& rotation);
    void SetEulerAngles(const Vector3& degrees) { SetRotation(Quaternion::Euler(degrees)); }

    /// Makes this a child of `parent` (null: a root). With keepWorldPlacement the world position,
    /// rotation and scale stay as they are; otherwise the local values stay and the object moves.
    /// Refuses (returns false) to parent an object under itself or its descendants, or across scenes.
    bool SetParent(Transform* parent, bool keepWorldPlacement = true);
    /// Turns about the object's own axes by Euler angles in degrees (z, then x, then y).
    void Rotate(const Vector3& eulerDegrees);
    /// Turns about an axis given in the object's own space.
    void Rotate(const Vector3& localAxis, float degrees);
    /// Turns so that forward points at `target` with up as close to `worldUp` as possible.
    void LookAt(const Vector3& target, const Vector3& worldUp = Vector3::Up());
    /// Moves by a world-space offset.
    void Translate(const Vector3& worldOffset) { SetPosition(position() + worldOffset); }

    /// The one listener told of this transform's placement changes (null: none). The listener
    /// must clear itself before it dies.
    PlacementListener* placementListener() const { return listener_; }
    void SetPlacementListener(PlacementListener* listener);

private:
    friend class SceneObject;
    friend class Scene;
    friend struct ObjectCloner;
    explicit Transform(SceneObject& object) : object_(&object) {}

    void MarkMoved(bool turnedOnly = false);
    void MarkSubtreeDirty(const PlacementListener::Move& move);
    void NoteWatchedBelow();
    void Refresh() const {
        if (dirty_) {
            WorkOutWorldPlacement();
        }
    }
    void WorkOutWorldPlacement() const;
    void DetachFromParent();

    SceneObject* object_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_ = Vector3::One();

    mutable Vector3 worldPosition_;
    mutable Quaternion worldRotation_;
    mutable Vector3 worldScale_ = Vector3::One();
    // Invariant: a dirty transform's descendants are all dirty (a pose is refreshed only after its
    // parent's), so marking a move stops at dirty children that have nothing watched below them.
    mutable bool dirty_ = false;
    bool watched_ = false;
    bool noted_ = false;
    bool watchedBelow_ = false; // this or a descendant is watched; set for good once true
    // Moves of this transform itself; poseVersion adds the ancestors', so a move need not visit
    // the descendants to change theirs.
    std::uint32_t ownVersion_ = 0;
    mutable std::uint32_t worldVersion_ = 0; // counts the times the world placement was worked out
    // A listened transform counts as watched below (see NoteWatchedBelow), so every marking walk
    // from an ancestor reaches it, out of date or not.
    PlacementListener* listener_ = nullptr;
};

} // namespace dino
