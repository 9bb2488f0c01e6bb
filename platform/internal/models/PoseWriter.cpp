/*
 * Writes the pose of an Animator's playing clips into the objects they animate. The unit of work
 * is a slot, one property at one target path, shared by all clips that animate it; its offset and
 * width mark its range in both values_ and rest_. Write binds again when the animator's clips have
 * changed, lets Sample mix the playing clips into values_, then blends with the rest pose and
 * calls Apply. Bind lays out the slots, Resolve finds their objects and rest values, and
 * ReportMissing logs the channels that cannot play.
 */
#include "platform/internal/models/PoseWriter.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/AnimationPose.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"

namespace dino {
namespace {

// The object at a "/"-separated path of child names below `root` ("" is `root` itself), or null.
SceneObject* FindPath(SceneObject& root, std::string_view path) {
    Transform* at = &root.transform();
    while (at != nullptr && !path.empty()) {
        // For "Hips/Spine" the first round looks up "Hips" and leaves "Spine". The second finds no
        // slash, so substr takes all that remains and the emptied path ends the loop.
        const std::size_t slash = path.find('/');
        at = at->FindChild(path.substr(0, slash));
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return at != nullptr ? &at->object() : nullptr;
}

// `out` needs room for three floats, or four for a rotation. Blend-shape weights write nothing
// here because Resolve reads them from the renderer.
void ReadRest(const Transform& transform, AnimatedProperty property, float* out) {
    switch (property) {
    case AnimatedProperty::Translation: {
        const Vector3& p = transform.localPosition();
        out[0] = p.x;
        out[1] = p.y;
        out[2] = p.z;
        break;
    }
    case AnimatedProperty::Rotation: {
        const Quaternion& q = transform.localRotation();
        out[0] = q.x;
        out[1] = q.y;
        out[2] = q.z;
        out[3] = q.w;
        break;
    }
    case AnimatedProperty::Scale: {
        const Vector3& s = transform.localScale();
        out[0] = s.x;
        out[1] = s.y;
        out[2] = s.z;
        break;
    }
    case AnimatedProperty::BlendShapeWeights:
        break;
    }
}

const char* PropertyName(AnimatedProperty property) {
    switch (property) {
    case AnimatedProperty::Translation:
        return "translation";
    case AnimatedProperty::Rotation:
        return "rotation";
    case AnimatedProperty::Scale:
        return "scale";
    case AnimatedProperty::BlendShapeWeights:
        return "blend-shape weights";
    }
    return "?";
}

} // namespace

// Rebuilds all slots from the animator's current clips. Slots and clip entries keep plain pointers
// to the clips and their channels' paths, so they are valid only as long as those clips live.
void PoseWriter::Bind(const Animator& animator) {
    // Targets that stay keep the rest value read when they were first found: by now a clip may
    // have moved them.
    std::vector<Slot> previous = std::move(slots_);
    std::vector<float> previousRest = std::move(rest_);
    slots_.clear();
    clips_.clear();
    std::uint32_t widest = 0;
    for (const auto& clip : animator.clips()) {
        ClipSlots& bound = clips_.emplace_back();
        bound.clip = clip.get();
        for (const AnimationChannel& channel : clip->channels) {
            const auto width = static_cast<std::uint32_t>(ChannelWidth(channel));
            // The −1 keeps slotOfChannel in step with the clip's channels, which Sample and
            // ReportMissing walk by the same index.
            if (width == 0) {
                bound.slotOfChannel.push_back(-1);
                continue;
            }
            auto slot = std::find_if(slots_.begin(), slots_.end(), [&](const Slot& s) {
                return s.property == channel.property && *s.path == channel.targetPath;
            });
            if (slot == slots_.end()) {
                Slot added;
                added.path = &channel.targetPath;
                added.property = channel.property;
                slot = slots_.insert(slots_.end(), added);
            }
            // Clips may animate different numbers of weights on one renderer, and the slot takes
            // the largest: 3 in one clip and 5 in another make a width of 5.
            slot->width = std::max(slot->width, width);
            widest = std::max(widest, slot->width);
            // An index is stored, not a pointer, because later inserts may move the slots in
            // memory.
            bound.slotOfChannel.push_back(static_cast<std::int32_t>(slot - slots_.begin()));
        }
    }
    std::uint32_t offset = 0;
    // Offsets wait until all clips have been seen, since a width can grow until then. Widths 3, 4
    // and 5 give offsets 0, 3 and 7 and 12 floats in total.
    for (Slot& slot : slots_) {
        slot.offset = offset;
        offset += slot.width;
    }
    values_.assign(offset, 0.0f);
    rest_.assign(offset, 0.0f);
    // Holds one sampled slot at a time, so the widest one sets its size.
    scratch_.assign(widest, 0.0f);
    // Needs the offsets and the sized rest_, as it writes rest values there. What it reads may be
    // an animated pose, which the loop below replaces with the older rest value.
    Resolve(animator);
    for (Slot& slot : slots_) {
        for (const Slot& old : previous) {
            // Old slots are matched by object, property and width. Their path pointers lead into
            // the former clips and must not be read here. Carrying `written` over lets Write still
            // bring the target back to rest if no playing clip animates it.
            if (old.hasRest && slot.target && old.target == slot.target && old.property == slot.property &&
                old.width == slot.width) {
                std::copy_n(previousRest.begin() + old.offset, old.width, rest_.begin() + slot.offset);
                slot.written = old.written;
            }
        }
    }
    clipsVersion_ = animator.clipsVersion();
    bound_ = true;
    ReportMissing(animator);
}

// Can run again on the same slots: those whose target is unchanged keep their rest value, and only
// new targets have theirs read.
void PoseWriter::Resolve(const Animator& animator) {
    for (Slot& slot : slots_) {
        SceneObject* target = FindPath(animator.object(), *slot.path);
        SkinnedMeshRenderer* renderer = nullptr;
        if (target != nullptr && slot.property == AnimatedProperty::BlendShapeWeights) {
            renderer = target->GetComponent<SkinnedMeshRenderer>();
            // Weights without a skinned renderer have nowhere to go, so the slot counts as
            // missing.
            if (renderer == nullptr) {
                target = nullptr;
            }
        }
        const ObjectHandle handle = target != nullptr ? target->handle() : ObjectHandle{};
        // Another object or renderer now stands at the path, so the stored rest value and the
        // written mark belong to the former one.
        if (handle != slot.target || Handle<SkinnedMeshRenderer>(renderer) != slot.renderer) {
            slot.hasRest = false;
            slot.written = false;
        }
        slot.target = handle;
        slot.renderer = renderer;
        // Reading again would take a pose written by a clip for the rest pose.
        if (target == nullptr || slot.hasRest) {
            continue;
        }
        float* rest = rest_.data() + slot.offset;
        if (renderer != nullptr) {
            for (std::uint32_t i = 0; i < slot.width; ++i) {
                rest[i] = renderer->GetBlendShapeWeight(static_cast<std::int32_t>(i));
            }
        } else {
            ReadRest(target->transform(), slot.property, rest);
        }
        slot.hasRest = true;
    }
}

// Logs at most one line per clip and binding, counting channels without a target apart from those
// that Bind gave no slot.
void PoseWriter::ReportMissing(const Animator& animator) {
    for (ClipSlots& bound : clips_) {
        if (bound.reported) {
            continue;
        }
        int missing = 0;
        int unfit = 0;
        const AnimationChannel* first = nullptr;
        for (std::size_t c = 0; c < bound.slotOfChannel.size(); ++c) {
            const std::int32_t index = bound.slotOfChannel[c];
            if (index < 0) {
                ++unfit;
            } else if (!slots_[static_cast<std::size_t>(index)].target) {
                // Keeps the first missing channel as the example for the message; it is set
                // whenever `missing` is above zero.
                first = first != nullptr ? first : &bound.clip->channels[c];
                ++missing;
            }
        }
        if (missing == 0 && unfit == 0) {
            continue;
        }
        std::string line = "Animator on " + animator.object().name() + ": clip \"" + bound.clip->name + "\"";
        if (missing > 0) {
            line += " animates " + std::to_string(missing) +
                    " target(s) that are not there (first: " + PropertyName(first->property) + " of \"" +
                    first->targetPath + "\")";
        }
        if (unfit > 0) {
            line += std::string(missing > 0 ? " and" : "") + " has " + std::to_string(unfit) +
                    " channel(s) whose values do not fit their keys";
        }
        Log::Error(line + "; those channels are ignored");
        // Set only after a line was logged, so a clip that was complete so far can still be
        // reported when a target disappears later.
        bound.reported = true;
    }
}

const PoseWriter::ClipSlots* PoseWriter::SlotsOf(const AnimationClip* clip) const {
    for (const ClipSlots& bound : clips_) {
        if (bound.clip == clip) {
            return &bound;
        }
    }
    return nullptr;
}

// Adds one playing clip to the slots it animates. The weight must be above zero, which Write
// ensures, because the blend below divides by the running sum.
void PoseWriter::Sample(const PlayingClip& playing, const ClipSlots& slots) {
    const std::vector<AnimationChannel>& channels = playing.clip->channels;
    for (std::size_t c = 0; c < channels.size(); ++c) {
        const std::int32_t index = slots.slotOfChannel[c];
        if (index < 0) {
            continue;
        }
        Slot& slot = slots_[static_cast<std::size_t>(index)];
        if (!slot.target) {
            continue;
        }
        // A clip with fewer weights than another clip of the same renderer leaves the others at
        // rest.
        float* sampled = scratch_.data();
        std::copy_n(rest_.data() + slot.offset, slot.width, sampled);
        SampleChannel(channels[c], playing.time, sampled);
        float* value = values_.data() + slot.offset;
        // The stamp shows whether an earlier clip has reached this slot in the current frame. The
        // first one overwrites the old value, so values_ never needs clearing.
        if (slot.stamp != frame_) {
            std::copy_n(sampled, slot.width, value);
            slot.stamp = frame_;
            slot.weight = playing.weight;
        } else {
            // A running average: each clip takes its share of what has been sampled so far.
            slot.weight += playing.weight;
            // With weights 0.5, 0.25 and 0.25 the second clip takes 0.25 / 0.75, a third, and the
            // last 0.25 / 1, a quarter. For linear values that leaves the shares 0.5, 0.25 and
            // 0.25.
            BlendValues(slot.property, value, sampled, playing.weight / slot.weight, slot.width, value);
        }
    }
}

// `v` points at slot.width floats, either the blended value or the rest value.
void PoseWriter::Apply(Scene& scene, SceneObject& target, const Slot& slot, const float* v) {
    Transform& transform = target.transform();
    switch (slot.property) {
    case AnimatedProperty::Translation:
        transform.SetLocalPosition({v[0], v[1], v[2]});
        break;
    case AnimatedProperty::Rotation:
        transform.SetLocalRotation({v[0], v[1], v[2], v[3]});
        break;
    case AnimatedProperty::Scale:
        transform.SetLocalScale({v[0], v[1], v[2]});
        break;
    case AnimatedProperty::BlendShapeWeights:
        if (SkinnedMeshRenderer* renderer = slot.renderer.Resolve(scene)) {
            for (std::uint32_t i = 0; i < slot.width; ++i) {
                renderer->SetBlendShapeWeight(static_cast<std::int32_t>(i), v[i]);
            }
        }
        break;
    }
}

void PoseWriter::Write(Animator& animator, Scene& scene) {
    if (!bound_ || clipsVersion_ != animator.clipsVersion()) {
        Bind(animator);
    }
    // Advancing the counter makes all stamps out of date at once, so no slot counts as sampled
    // until Sample touches it.
    ++frame_;
    const int playing = animator.playingClipCount();
    for (int i = 0; i < playing; ++i) {
        const PlayingClip clip = animator.playingClip(i);
        // A clip of zero weight must not stamp its slots, or they would count as animated.
        const ClipSlots* slots = clip.weight > 0.0f ? SlotsOf(clip.clip) : nullptr;
        if (slots != nullptr) {
            Sample(clip, *slots);
        }
    }
    bool stale = false;
    for (Slot& slot : slots_) {
        if (!slot.target) {
            continue;
        }
        SceneObject* target = scene.Resolve(slot.target);
        // The handle was set at the last Resolve, but the object or its renderer has gone since.
        // The slot is skipped for this call and looked up again after the loop.
        if (target == nullptr ||
            (slot.property == AnimatedProperty::BlendShapeWeights && slot.renderer.Resolve(scene) == nullptr)) {
            stale = true;
            continue;
        }
        const float* rest = rest_.data() + slot.offset;
        if (slot.stamp == frame_) {
            // Clips that do not animate the slot hold it at rest for their share.
            float* value = values_.data() + slot.offset;
            // One clip at weight 0.25 that samples x = 8 over a rest of 4 is blended by 0.75
            // towards rest, giving 5.
            if (slot.weight < 1.0f) {
                BlendValues(slot.property, value, rest, 1.0f - slot.weight, slot.width, value);
            }
            Apply(scene, *target, slot, value);
            slot.written = true;
        } else if (slot.written) {
            // No clip animates it any more (a cut to a clip without it): back to rest, once.
            Apply(scene, *target, slot, rest);
            // From here on the slot is left alone, so other code can move the object until a clip
            // animates it again.
            slot.written = false;
        }
    }
    // Waits until the loop is done because Resolve changes the targets and rest values the loop
    // reads. A replacement found here gets its first pose on the next call.
    if (stale) {
        // Something at a target's path may have taken its place; what stays missing is ignored
        // until the clips change.
        Resolve(animator);
        ReportMissing(animator);
    }
}

} // namespace dino
