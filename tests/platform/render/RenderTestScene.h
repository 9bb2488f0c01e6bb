#pragma once
// A small scene for render world tests: the application service, a render world with two quality
// levels (0: no shadow map, 50 m; 1: shadows, 300 m) and a main camera at the origin looking
// along +z with a square view.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Application.h"
#include "platform/Camera.h"
#include "platform/DrawList.h"
#include "platform/RenderWorld.h"
#include "platform/Rendering.h"
#include "platform/Scene.h"

namespace dino::test {

class RenderTest : public ::testing::Test {
protected:
    static std::vector<QualityLevelSettings> Levels() {
        QualityLevelSettings plain;
        plain.shadowMapSize = 0;
        plain.drawDistance = 50.0f;
        plain.particleDensity = 0.5f;
        QualityLevelSettings rich;
        rich.shadowMapSize = 2048;
        rich.drawDistance = 300.0f;
        return {plain, rich};
    }

    RenderTest() {
        InstallApplication(scene, ApplicationSettings{{"Plain", "Rich"}, 1});
        world = &InstallRenderWorld(scene, Levels());
        SceneObject& eye = scene.CreateObject("Eye");
        camera = &eye.AddComponent<Camera>();
        camera->fieldOfView = 60.0f;
        camera->nearClipPlane = 0.3f;
        camera->farClipPlane = 1000.0f;
    }

    MeshRenderer& AddCube(const Vector3& position, Color color = Color::White()) {
        SceneObject& object = scene.CreateObject("Cube");
        object.transform().SetPosition(position);
        MeshRenderer& renderer = object.AddComponent<MeshRenderer>();
        renderer.SetPrimitive(PrimitiveType::Cube, color);
        return renderer;
    }

    const DrawList& Build() {
        world->Build(scene, 1.0f, list);
        return list;
    }

    int InstanceCount() const {
        int count = 0;
        for (const DrawBatch& batch : list.batches) {
            count += static_cast<int>(batch.instances.size());
        }
        return count;
    }

    Scene scene;
    RenderWorld* world = nullptr;
    Camera* camera = nullptr;
    DrawList list;
};

} // namespace dino::test
