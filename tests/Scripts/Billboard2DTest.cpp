/*
 * Checks that a Billboard2D label turns toward the camera each frame, keeps its rotation when no
 * direction exists, and stays put without a camera. Stage builds the scene; the tests move the
 * transforms, run a frame and compare axes.
 */
#include "Scripts/Billboard2D.h"

#include <gtest/gtest.h>

#include "platform/Camera.h"
#include "platform/Scene.h"

namespace dino {
namespace {

// The pointers refer to transforms owned by the scene, so they are valid only as long as the Stage
// is.
struct Stage {
    Scene scene;
    Transform* camera = nullptr;
    Transform* label = nullptr;

    Stage() {
        SceneObject& eye = scene.CreateObject("Camera");
        eye.AddComponent<Camera>();
        camera = &eye.transform();
        SceneObject& object = scene.CreateObject("Label");
        object.AddComponent<Billboard2D>();
        label = &object.transform();
    }
    // Whether the label's forward axis points from the camera through the label, up kept upright.
    void ExpectFacing() const {
        const Vector3 away = (label->position() - camera->position()).Normalized();
        const Vector3 forward = label->forward();
        // Both vectors have unit length, so a dot product of 1 means they point the same way.
        EXPECT_NEAR(Dot(forward, away), 1.0f, 1e-4f) << "forward " << forward.x << "," << forward.y << "," << forward.z;
        EXPECT_NEAR(label->right().y, 0.0f, 1e-4f) << "the label rolls";
    }
};

// The steps move both objects, then only the camera, then only the label.
TEST(Billboard2D, FacesTheCameraEveryFrameWhileBothMove) {
    Stage s;
    const struct {
        Vector3 camera, label;
    } path[] = {
        {{0, 2, -10}, {0, 0, 0}},
        {{3, 2, -10}, {1, 0, 2}},
        {{-8, 5, 4}, {1, 0, 2}},
        {{-8, 5, 4}, {-2, 3, 9}},
    };
    for (const auto& step : path) {
        s.camera->SetPosition(step.camera);
        s.label->SetPosition(step.label);
        s.scene.RunFrame(0.02f);
        s.ExpectFacing();
    }
}

TEST(Billboard2D, KeepsItsLastRotationAtTheCamerasOwnPosition) {
    Stage s;
    s.camera->SetPosition({5, 0, 0});
    s.scene.RunFrame(0.02f);
    const Quaternion before = s.label->rotation();
    // Label and camera now coincide, so there is no direction to face. The earlier frame had the
    // label at the origin and the camera at x = 5, which gives a forward x of -1.
    s.label->SetPosition({5, 0, 0});
    s.scene.RunFrame(0.02f);
    EXPECT_LT(Angle(before, s.label->rotation()), 1e-3f);
    EXPECT_NEAR(s.label->forward().x, -1.0f, 1e-4f) << "still the rotation that faced the camera";
}

TEST(Billboard2D, DoesNothingWithoutACamera) {
    Scene scene;
    SceneObject& object = scene.CreateObject("Label");
    object.AddComponent<Billboard2D>();
    // A turn that differs from the default, so a reset would show.
    object.transform().SetEulerAngles({0, 30, 0});
    scene.RunFrame(0.02f);
    EXPECT_NEAR(object.transform().eulerAngles().y, 30.0f, 1e-3f);
}

} // namespace
} // namespace dino
