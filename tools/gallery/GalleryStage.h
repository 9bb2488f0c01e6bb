#pragma once
// The gallery's little world: one dinosaur model on a ground plane under a sun and a sky, with a
// camera that frames the whole animal the same way in every shot, so the cells of one sheet
// compare at one scale. The dinosaur is posed by sampling its clips directly (no animator, no
// cross-fade), so every cell shows exactly the clip at the time its label gives. The young age is
// the body's "Young" blend shape at 100 with the eyes moved to the young eye markers, as the
// dinosaur rig does; the model is not scaled, so both ages stand at the model's own size.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Math.h"
#include "platform/Scene.h"
#include "tools/gallery/SheetLayout.h"

namespace dino {
class Camera;
class ObjectTemplate;
class SkinnedMeshRenderer;
class Transform;
struct AnimationClip;
struct Model;
} // namespace dino

namespace dino::gallery {

class GalleryStage {
public:
    /// The stage around the model file at `modelPath`, with the render world installed. Null with
    /// `error` set (one line naming the file) when the model cannot be imported.
    static std::unique_ptr<GalleryStage> Create(const std::string& modelPath, std::string& error);
    ~GalleryStage();
    GalleryStage(const GalleryStage&) = delete;
    GalleryStage& operator=(const GalleryStage&) = delete;

    /// The model's clips in the file's order.
    std::vector<ClipSummary> clips() const;
    /// Problems found while setting the stage up that still leave it usable (no young shape, no
    /// eye markers), one line each.
    const std::vector<std::string>& warnings() const { return warnings_; }

    /// Puts the dinosaur in clip `clipName` at `time` seconds, at `age`. False when the model has
    /// no such clip (the dinosaur then stands in its rest pose).
    bool Pose(const std::string& clipName, float time, Age age);
    /// Frames the dinosaur from `view` for a picture `aspect` wide per unit of height.
    void Aim(View view, float aspect);

    Scene& scene() { return scene_; }

private:
    struct RestPlacement {
        Transform* transform = nullptr;
        Vector3 position;
        Quaternion rotation;
        Vector3 scale;
    };
    struct EyeRig {
        Transform* eye = nullptr;
        Transform* youngMarker = nullptr;
        Transform* oldMarker = nullptr;
    };

    GalleryStage() = default;
    std::string Build(const std::string& modelPath);
    void BuildSurroundings();
    void FindRig();
    void MeasureBounds();
    void ApplyClip(const AnimationClip& clip, float time);
    void ApplyAge(Age age);
    Transform* Resolve(const std::string& path);

    Scene scene_;
    std::shared_ptr<const Model> model_;
    std::shared_ptr<ObjectTemplate> template_;
    SceneObject* dinosaur_ = nullptr;
    Camera* camera_ = nullptr;
    std::vector<RestPlacement> rest_;
    std::unordered_map<std::string, Transform*> paths_;
    SkinnedMeshRenderer* body_ = nullptr;
    int youngShape_ = -1;
    std::vector<EyeRig> eyes_;
    Vector3 boundsMin_, boundsMax_;
    std::vector<std::string> warnings_;
};

} // namespace dino::gallery
