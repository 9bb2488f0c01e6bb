/*
 * Builds a scene around one imported model, then turns each pose or aim request into changes of
 * transforms, blend-shape weights and the camera. Setup runs once: it instantiates the model,
 * records where each transform rests, finds the body and eyes, and measures the resting body. Pose
 * starts again from those recorded placements on each call, so shots can be taken in any order.
 * Aim reads only the measured box, never the current pose, which keeps the framing steady between
 * clips. Nothing is rendered here.
 */
#include "tools/gallery/GalleryStage.h"

#include <algorithm>
#include <cmath>

#include "platform/AnimationPose.h"
#include "platform/Animator.h"
#include "platform/Camera.h"
#include "platform/DrawList.h"
#include "platform/Lighting.h"
#include "platform/Model.h"
#include "platform/ObjectTemplate.h"
#include "platform/RenderWorld.h"
#include "platform/Rendering.h"
#include "platform/SceneObject.h"
#include "platform/Transform.h"

namespace dino::gallery {
namespace {

constexpr float kFieldOfView = 35.0f;  // narrow, so a side view shows true proportions
constexpr float kSideElevation = 6.0f; // degrees: just enough to see where the feet meet the ground
constexpr float kFraming = 1.25f;      // room around the resting animal for rearing, lunging and lying

// Each row holds the eye, its young marker and its old marker, in that order; FindRig picks them
// by index.
constexpr const char* kEyes[][3] = {
    {"Hips/Spine/Neck/Head/EyeLeft", "Hips/Spine/Neck/Head/EyeMarkerYoungLeft",
     "Hips/Spine/Neck/Head/EyeMarkerOldLeft"},
    {"Hips/Spine/Neck/Head/EyeRight", "Hips/Spine/Neck/Head/EyeMarkerYoungRight",
     "Hips/Spine/Neck/Head/EyeMarkerOldRight"},
};

QualityLevelSettings GalleryQuality() {
    QualityLevelSettings quality;
    quality.shadowMapSize = 2048;
    quality.msaaSamples = 4;
    quality.renderScale = 1.0f;
    quality.drawDistance = 600.0f;
    quality.particleDensity = 0.0f;
    return quality;
}

Vector3 Rotate(const Vector3& v, const Quaternion& q) {
    return q * v;
}

} // namespace

// The constructor is private, so the stage is made with new rather than make_unique. On success
// `error` ends up empty, because Build returns an empty string when all went well.
std::unique_ptr<GalleryStage> GalleryStage::Create(const std::string& modelPath, std::string& error) {
    std::unique_ptr<GalleryStage> stage(new GalleryStage());
    error = stage->Build(modelPath);
    if (!error.empty()) {
        return nullptr;
    }
    return stage;
}

GalleryStage::~GalleryStage() = default;

// The steps depend on each other. FindRig needs the instantiated dinosaur and must run before the
// first pose, since whatever placements it finds become the rest pose. MeasureBounds needs the
// body and the young shape's index that FindRig looks up. The file is used twice: `model_` keeps
// the clips to sample and the path for warnings, while the template is what gets instantiated.
std::string GalleryStage::Build(const std::string& modelPath) {
    std::string error;
    model_ = LoadModel(modelPath, error);
    if (model_ == nullptr) {
        return error;
    }
    template_ = std::make_shared<ObjectTemplate>("gallery/" + modelPath, "Dinosaur");
    error = ImportModel(modelPath, *template_, template_->root());
    if (!error.empty()) {
        return error;
    }
    InstallRenderWorld(scene_, {GalleryQuality()});
    BuildSurroundings();
    dinosaur_ = &scene_.Instantiate(*template_, Vector3{}, Quaternion::Identity());
    // The animator would pose the joints by itself if an animation service ran; none does here, and
    // switching it off keeps it from ever fighting the poses set below.
    if (Animator* animator = dinosaur_->GetComponent<Animator>()) {
        animator->SetEnabled(false);
    }
    FindRig();
    MeasureBounds();
    return "";
}

void GalleryStage::BuildSurroundings() {
    SceneObject& eye = scene_.CreateObject("Camera");
    camera_ = &eye.AddComponent<Camera>();
    camera_->fieldOfView = kFieldOfView;
    camera_->nearClipPlane = 0.1f;
    camera_->farClipPlane = 800.0f;

    SceneObject& sun = scene_.CreateObject("Sun");
    // From behind the camera's shoulder and high: the flank the camera sees is lit, and the shadow
    // falls just behind the feet.
    sun.transform().SetRotation(Quaternion::LookRotation(Vector3{-0.55f, -1.0f, -0.35f}.Normalized()));
    DirectionalLight& light = sun.AddComponent<DirectionalLight>();
    light.color = Color{1.0f, 0.96f, 0.9f, 1.0f};
    light.intensity = 1.1f;

    SceneObject& sky = scene_.CreateObject("Sky");
    Environment& environment = sky.AddComponent<Environment>();
    environment.fogStart = 250.0f;
    environment.fogEnd = 700.0f;

    SceneObject& ground = scene_.CreateObject("Ground");
    ground.transform().SetLocalScale(Vector3{40.0f, 1.0f, 40.0f});
    ground.AddComponent<MeshRenderer>().SetPrimitive(PrimitiveType::Plane, Color{0.45f, 0.53f, 0.36f, 1.0f});
}

// Walks the whole hierarchy with an explicit stack and notes each local placement. The visiting
// order does not matter, as Pose restores every transform on its own from local values.
void GalleryStage::FindRig() {
    std::vector<Transform*> stack{&dinosaur_->transform()};
    while (!stack.empty()) {
        Transform* at = stack.back();
        stack.pop_back();
        rest_.push_back({at, at->localPosition(), at->localRotation(), at->localScale()});
        for (int i = 0; i < at->childCount(); ++i) {
            stack.push_back(&at->child(i));
        }
    }
    if (Transform* body = Resolve("Body")) {
        body_ = body->object().GetComponent<SkinnedMeshRenderer>();
    }
    // The index is also -1 when there is no body, so an index of 0 or more guarantees that `body_`
    // is set. ApplyAge relies on this and does not check the pointer.
    youngShape_ = body_ != nullptr ? body_->GetBlendShapeIndex("Young") : -1;
    if (youngShape_ < 0) {
        warnings_.push_back(model_->path + ": no \"Young\" blend shape on Body; the young cells show the adult body");
    }
    for (const auto& names : kEyes) {
        EyeRig rig{Resolve(names[0]), Resolve(names[1]), Resolve(names[2])};
        // An eye is kept only when all three transforms exist, which lets ApplyAge dereference
        // them unchecked. One incomplete eye does not stop the other from being used.
        if (rig.eye == nullptr || rig.youngMarker == nullptr || rig.oldMarker == nullptr) {
            warnings_.push_back(model_->path + ": no eye or eye markers at " + names[0] +
                                "; that eye stays where the model puts it");
            continue;
        }
        eyes_.push_back(rig);
    }
}

// The resting body at both ages, in the dinosaur's space: the framing for every shot of the sheet.
void GalleryStage::MeasureBounds() {
    // The box starts inside out, so the first point added sets both corners.
    boundsMin_ = Vector3{1e9f, 1e9f, 1e9f};
    boundsMax_ = Vector3{-1e9f, -1e9f, -1e9f};
    auto add = [this](const Vector3& p) {
        boundsMin_ = Vector3{std::min(boundsMin_.x, p.x), std::min(boundsMin_.y, p.y), std::min(boundsMin_.z, p.z)};
        boundsMax_ = Vector3{std::max(boundsMax_.x, p.x), std::max(boundsMax_.y, p.y), std::max(boundsMax_.z, p.z)};
    };
    const Mesh* mesh = body_ != nullptr ? body_->sharedMesh().get() : nullptr;
    if (mesh == nullptr || mesh->positions.empty()) {
        warnings_.push_back(model_->path + ": no body mesh to frame; the camera frames a 2 m box");
        add(Vector3{-1.0f, 0.0f, -1.0f});
        add(Vector3{1.0f, 2.0f, 1.0f});
        return;
    }
    const Transform& placement = body_->transform();
    for (std::size_t i = 0; i < mesh->positions.size(); ++i) {
        // Only the Body's own placement is applied to the mesh positions; no joints are evaluated.
        // The box is therefore the resting shape, and movement beyond it has to fit in the room
        // that Aim adds.
        add(placement.localPosition() + Rotate(mesh->positions[i], placement.localRotation()));
        if (youngShape_ >= 0) {
            const BlendShape& young = mesh->blendShapes[static_cast<std::size_t>(youngShape_)];
            // Vertices past the end of the delta list count with their adult position only. The
            // deltas are added in full, matching the weight of 100 that ApplyAge sets for the
            // young.
            if (i < young.positionDeltas.size()) {
                add(placement.localPosition() +
                    Rotate(mesh->positions[i] + young.positionDeltas[i], placement.localRotation()));
            }
        }
    }
}

std::vector<ClipSummary> GalleryStage::clips() const {
    std::vector<ClipSummary> summaries;
    for (const auto& clip : model_->clips) {
        summaries.push_back({clip->name, clip->duration, clip->loop});
    }
    return summaries;
}

bool GalleryStage::Pose(const std::string& clipName, float time, Age age) {
    // A clip need not have a channel for every joint. Without this reset, a joint the new clip
    // leaves alone would keep its placement from the shot before.
    for (const RestPlacement& rest : rest_) {
        rest.transform->SetLocalPosition(rest.position);
        rest.transform->SetLocalRotation(rest.rotation);
        rest.transform->SetLocalScale(rest.scale);
    }
    const AnimationClip* clip = nullptr;
    for (const auto& candidate : model_->clips) {
        if (candidate->name == clipName) {
            clip = candidate.get();
            break;
        }
    }
    if (clip != nullptr) {
        ApplyClip(*clip, time);
    }
    // Runs after the clip so that the age has the last word on the eyes and the "Young" weight,
    // even if the clip has channels for them. It also runs when no clip was found, so the rest
    // pose still shows the right age.
    ApplyAge(age);
    return clip != nullptr;
}

void GalleryStage::ApplyClip(const AnimationClip& clip, float time) {
    const AnimationPose pose = SampleClip(clip, time);
    for (const PoseChannel& channel : pose.channels) {
        Transform* target = Resolve(channel.targetPath);
        // A channel for a joint this model lacks is skipped, and the others still apply.
        if (target == nullptr) {
            continue;
        }
        switch (channel.property) {
        case AnimatedProperty::Translation:
            target->SetLocalPosition(channel.vector());
            break;
        case AnimatedProperty::Rotation:
            target->SetLocalRotation(channel.rotation());
            break;
        case AnimatedProperty::Scale:
            target->SetLocalScale(channel.vector());
            break;
        case AnimatedProperty::BlendShapeWeights:
            if (auto* renderer = target->object().GetComponent<SkinnedMeshRenderer>()) {
                // The position in the channel's values is the blend-shape index.
                for (std::size_t i = 0; i < channel.values.size(); ++i) {
                    renderer->SetBlendShapeWeight(static_cast<std::int32_t>(i), channel.values[i]);
                }
            }
            break;
        }
    }
}

void GalleryStage::ApplyAge(Age age) {
    if (youngShape_ >= 0) {
        body_->SetBlendShapeWeight(youngShape_, age == Age::Young ? 100.0f : 0.0f);
    }
    // The eyes hang from the head as the markers do, so the markers' local placement is where the
    // rig puts the eyes.
    for (const EyeRig& rig : eyes_) {
        const Transform& marker = age == Age::Young ? *rig.youngMarker : *rig.oldMarker;
        rig.eye->SetLocalPosition(marker.localPosition());
        rig.eye->SetLocalRotation(marker.localRotation());
        rig.eye->SetLocalScale(marker.localScale());
    }
}

void GalleryStage::Aim(View view, float aspect) {
    // A zero, negative or non-finite aspect would spoil the divisions below, so 4:3 is used
    // instead.
    aspect = std::isfinite(aspect) && aspect > 0.0f ? aspect : 4.0f / 3.0f;
    const Vector3 extent = boundsMax_ - boundsMin_;
    const Vector3 centre = (boundsMin_ + boundsMax_) * 0.5f;
    // Half the height the camera sees at distance 1, so dividing a half extent by it gives the
    // distance at which that extent just fits.
    const float tanVertical = std::tan(kFieldOfView * 0.5f * kDegToRad);
    const float tanHorizontal = tanVertical * aspect;
    Vector3 direction;
    float distance = 0.0f;
    if (view == View::Side) {
        // From the animal's right, so its head points to the right of the picture.
        const float elevation = kSideElevation * kDegToRad;
        direction = Vector3{std::cos(elevation), std::sin(elevation), 0.0f};
        // The axis that needs more distance wins. For a box 2 wide (x), 3 high and 8 long at 4:3,
        // the height needs 1.5 / 0.315 = 4.8 and the length 4 / 0.42 = 9.5; 9.5 * 1.25 + 1 puts
        // the camera about 12.9 from the centre. The last term is half the x extent, because the
        // near flank is that much closer than the centre.
        distance =
            std::max(extent.y * 0.5f / tanVertical, extent.z * 0.5f / tanHorizontal) * kFraming + extent.x * 0.5f;
    } else {
        direction = Vector3{0.75f, 0.35f, 1.0f}.Normalized();
        // Seen at an angle, no single axis of the box gives the size in the picture, so half its
        // diagonal is used, against the narrower of the two view angles.
        const float radius = extent.Length() * 0.5f;
        distance = radius / std::min(tanVertical, tanHorizontal) * 0.95f;
    }
    Transform& eye = camera_->transform();
    eye.SetPosition(centre + direction * distance);
    eye.SetRotation(Quaternion::LookRotation(-direction));
}

// Follows a slash-separated path of child names down from the dinosaur's root; an empty path is
// the root itself. "Hips/Spine" looks up Hips, then Spine, and stops when nothing is left or a
// name is missing.
Transform* GalleryStage::Resolve(const std::string& path) {
    const auto known = paths_.find(path);
    if (known != paths_.end()) {
        return known->second;
    }
    Transform* at = &dinosaur_->transform();
    std::string_view rest = path;
    while (at != nullptr && !rest.empty()) {
        const std::size_t slash = rest.find('/');
        at = at->FindChild(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    // Misses are stored as null too, so an absent joint is searched for only once. The stored
    // pointers hold only while the dinosaur's hierarchy stays as it was instantiated.
    paths_.emplace(path, at);
    return at;
}

} // namespace dino::gallery
