// The render world keeps each standing renderer's world box between builds. A list built by a
// world that has watched every change must be the very list a world seeing the scene for the
// first time builds: same batches, same instances in the same order.
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Application.h"
#include "platform/Camera.h"
#include "platform/DrawList.h"
#include "platform/Lighting.h"
#include "platform/RenderWorld.h"
#include "platform/Rendering.h"
#include "platform/Scene.h"

namespace dino::test {
namespace {

// A scene with a shadowed sun (so both passes and their runs are exercised), a camera looking
// along +z and a field of cubes in and out of the view and the light's box.
struct Field {
    Field() {
        QualityLevelSettings level;
        level.shadowMapSize = 2048;
        level.drawDistance = 80.0f;
        InstallApplication(scene, ApplicationSettings{{"Rich"}, 0});
        world = &InstallRenderWorld(scene, {level});
        SceneObject& eye = scene.CreateObject("Eye");
        Camera& camera = eye.AddComponent<Camera>();
        camera.fieldOfView = 60.0f;
        camera.nearClipPlane = 0.3f;
        camera.farClipPlane = 1000.0f;
        SceneObject& sun = scene.CreateObject("Sun");
        sun.transform().SetRotation(Quaternion::Euler({45, 0, 0}));
        sun.AddComponent<DirectionalLight>().shadows = true;
        for (int i = 0; i < 48; ++i) {
            SceneObject& object = scene.CreateObject("Cube");
            object.transform().SetPosition(
                {static_cast<float>(i % 8) * 6.0f - 21.0f, 0.0f, static_cast<float>(i / 8) * 18.0f - 20.0f});
            MeshRenderer& renderer = object.AddComponent<MeshRenderer>();
            renderer.SetPrimitive(i % 3 == 0 ? PrimitiveType::Sphere : PrimitiveType::Cube,
                                  Color{static_cast<float>(i) / 48.0f, 0.5f, 0.5f, 1.0f});
            objects.push_back(&object);
        }
    }

    MeshRenderer& RendererOf(int index) const {
        return *objects[static_cast<std::size_t>(index)]->GetComponent<MeshRenderer>();
    }
    Transform& TransformOf(int index) const { return objects[static_cast<std::size_t>(index)]->transform(); }

    const DrawList& Build() {
        world->Build(scene, 1.0f, list);
        return list;
    }

    Scene scene;
    RenderWorld* world = nullptr;
    std::vector<SceneObject*> objects;
    DrawList list;
};

using Step = std::function<void(Field&)>;

// Each step changes what a kept box could go stale on.
const std::vector<Step>& Steps() {
    static const std::vector<Step> steps = {
        [](Field&) {}, // standing still
        [](Field& f) {
            f.TransformOf(9).SetPosition({0, 0, 30});
            f.TransformOf(40).SetPosition({0, 0, 400}); // out of reach
            f.TransformOf(2).SetLocalScale({3, 1, 3});
            f.TransformOf(3).SetRotation(Quaternion::Euler({0, 45, 0}));
        },
        [](Field& f) {
            // Removal moves the last renderer into the freed registry slot.
            f.scene.RemoveNow(*f.objects[10]);
            f.scene.RemoveNow(*f.objects[20]);
            f.objects[10] = nullptr;
            f.objects[20] = nullptr;
        },
        [](Field& f) {
            // A renderer moved under a parent (keeping its place, then not), and the parent moved.
            SceneObject& parent = f.scene.CreateObject("Parent");
            parent.transform().SetPosition({4, 0, 10});
            f.TransformOf(11).SetParent(&parent.transform());
            f.TransformOf(12).SetParent(&parent.transform(), false);
            parent.transform().SetPosition({-4, 1, 14});
        },
        [](Field& f) {
            // The parent goes under a turned, stretched holder, then only turns, build after build:
            // the watching world places its renderers from what it kept and each turn.
            SceneObject& holder = f.scene.CreateObject("Holder");
            holder.transform().SetPositionAndRotation({1, 0, 2}, Quaternion::Euler({0, 20, 0}));
            holder.transform().SetLocalScale({1.2f, 1.0f, 0.9f});
            f.TransformOf(12).parent()->SetParent(&holder.transform());
        },
        [](Field& f) { f.TransformOf(12).parent()->Rotate(Vector3::Up(), 35.0f); },
        [](Field& f) {
            f.TransformOf(12).parent()->Rotate(Vector3::Up(), 35.0f);
            f.TransformOf(12).parent()->Rotate(Vector3::Right(), 10.0f);
        },
        [](Field& f) {
            f.objects[13]->SetActive(false);
            f.RendererOf(14).SetEnabled(false);
            f.TransformOf(13).SetPosition({0, 0, 12}); // moved while off
        },
        [](Field& f) {
            f.objects[13]->SetActive(true);
            f.RendererOf(14).SetEnabled(true);
            f.RendererOf(15).SetPrimitive(PrimitiveType::Sphere);
            f.RendererOf(16).material().color = Color{1, 0, 0, 1};
        },
        [](Field& f) {
            // A newcomer takes the end of the registry; a re-parented renderer goes back to the root.
            SceneObject& object = f.scene.CreateObject("Newcomer");
            object.transform().SetPosition({2, 0, 8});
            object.AddComponent<MeshRenderer>().SetPrimitive(PrimitiveType::Cube);
            f.TransformOf(11).SetParent(nullptr);
            f.TransformOf(11).SetPosition({-2, 0, 6});
        },
    };
    return steps;
}

void ExpectSameList(const DrawList& kept, const DrawList& fresh) {
    ASSERT_EQ(kept.batches.size(), fresh.batches.size());
    for (std::size_t b = 0; b < kept.batches.size(); ++b) {
        SCOPED_TRACE(b);
        const DrawBatch& k = kept.batches[b];
        const DrawBatch& f = fresh.batches[b];
        EXPECT_EQ(k.mesh, f.mesh);
        EXPECT_EQ(k.subMesh, f.subMesh);
        EXPECT_EQ(k.smoothness, f.smoothness);
        EXPECT_EQ(k.shadowFirst, f.shadowFirst);
        EXPECT_EQ(k.viewCount, f.viewCount);
        EXPECT_EQ(k.castsShadows, f.castsShadows);
        EXPECT_EQ(k.shadowOnly, f.shadowOnly);
        EXPECT_EQ(k.nearestDistance, f.nearestDistance);
        ASSERT_EQ(k.instances.size(), f.instances.size());
        for (std::size_t i = 0; i < k.instances.size(); ++i) {
            EXPECT_EQ(k.instances[i].world, f.instances[i].world) << "instance " << i;
            EXPECT_EQ(k.instances[i].color, f.instances[i].color) << "instance " << i;
        }
    }
    EXPECT_EQ(kept.stats.considered, fresh.stats.considered);
    EXPECT_EQ(kept.stats.culled, fresh.stats.culled);
    EXPECT_EQ(kept.stats.shadowCulled, fresh.stats.shadowCulled);
}

TEST(KeptPlacesTest, AWorldThatSawEveryChangeBuildsWhatAFreshWorldBuilds) {
    Field kept;
    kept.Build();
    for (std::size_t upTo = 0; upTo < Steps().size(); ++upTo) {
        SCOPED_TRACE(upTo);
        Steps()[upTo](kept);
        kept.Build();
        Field fresh;
        for (std::size_t s = 0; s <= upTo; ++s) {
            Steps()[s](fresh);
        }
        fresh.Build();
        ASSERT_GT(fresh.list.batches.size(), 0u);
        ExpectSameList(kept.list, fresh.list);
    }
}

} // namespace
} // namespace dino::test
