// The render world keeps each standing renderer's world box between builds. A list built by a
// world that has watched every change must be the very list a world seeing the scene for the
// first time builds: same batches, same instances in the same order.
#include <functional>
#include <memory>
#include <random>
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

// A grove far wider than the view: pickups spinning on their holders, things standing, moving a
// little or across the grove, switched off and on, removed and added, while the camera turns, so
// the renderers come and go through the view, the light's box and the cells the world groups
// them by.
struct Grove {
    static constexpr int kCount = 300;

    Grove() {
        QualityLevelSettings level;
        level.shadowMapSize = 2048;
        level.drawDistance = 120.0f;
        level.smallCasterDistance = 30.0f;
        InstallApplication(scene, ApplicationSettings{{"Rich"}, 0});
        world = &InstallRenderWorld(scene, {level});
        SceneObject& eye = scene.CreateObject("Eye");
        camera = &eye.AddComponent<Camera>();
        camera->fieldOfView = 60.0f;
        camera->nearClipPlane = 0.3f;
        camera->farClipPlane = 1000.0f;
        SceneObject& sun = scene.CreateObject("Sun");
        sun.transform().SetRotation(Quaternion::Euler({50, 30, 0}));
        sun.AddComponent<DirectionalLight>().shadows = true;
        std::mt19937 random(11);
        for (int i = 0; i < kCount; ++i) {
            Add(random, i % 3 == 0);
        }
    }

    // A renderer somewhere in the grove; `spinning`: as a pickup's look, under a holder that turns.
    void Add(std::mt19937& random, bool spinning) {
        std::uniform_real_distribution<float> across(-150.0f, 150.0f);
        const Vector3 at{across(random), 0.0f, across(random)};
        SceneObject& object = scene.CreateObject("Thing");
        MeshRenderer& renderer = object.AddComponent<MeshRenderer>();
        renderer.SetPrimitive(objects.size() % 2 == 0 ? PrimitiveType::Cube : PrimitiveType::Sphere,
                              Color{0.5f, static_cast<float>(objects.size() % 7) / 7.0f, 0.5f, 1.0f});
        if (spinning) {
            SceneObject& holder = scene.CreateObject("Holder");
            holder.transform().SetPosition(at);
            SceneObject& spinner = scene.CreateObject("Spinner");
            spinner.transform().SetParent(&holder.transform(), false);
            spinner.transform().SetLocalPosition({0, 1, 0});
            object.transform().SetParent(&spinner.transform(), false);
            object.transform().SetLocalPosition({0.4f, 0, 0});
            object.transform().SetLocalScale({0.6f, 0.6f, 0.6f});
            spinners.push_back(&spinner.transform());
        } else {
            object.transform().SetPosition(at);
        }
        objects.push_back(&object);
    }

    // One frame's changes, the same for every grove given the same `frame`.
    void Step(int frame) {
        std::mt19937 random(static_cast<unsigned>(100 + frame));
        std::uniform_int_distribution<std::size_t> anyOne(0, objects.size() - 1);
        std::uniform_real_distribution<float> across(-150.0f, 150.0f);
        for (Transform* spinner : spinners) {
            spinner->Rotate(Vector3::Up(), 37.0f);
        }
        for (int i = 0; i < 12; ++i) {
            SceneObject* object = objects[anyOne(random)];
            if (object == nullptr) {
                continue;
            }
            Transform& transform = object->transform();
            switch (i % 4) {
            case 0: // a step aside
                transform.SetPosition(transform.position() + Vector3{1.5f, 0.0f, -2.0f});
                break;
            case 1: // across the grove
                transform.SetPosition({across(random), 0.5f, across(random)});
                break;
            case 2:
                object->SetActive(!object->activeSelf());
                break;
            default:
                transform.SetLocalScale(transform.localScale() * 1.5f);
                break;
            }
        }
        const std::size_t gone = anyOne(random);
        if (objects[gone] != nullptr) {
            scene.RemoveNow(*objects[gone]);
            objects[gone] = nullptr;
        }
        Add(random, frame % 2 == 0);
        camera->transform().SetPositionAndRotation({across(random) * 0.3f, 2.0f, across(random) * 0.3f},
                                                   Quaternion::Euler({5.0f, 47.0f * static_cast<float>(frame), 0}));
    }

    const DrawList& Build() {
        world->Build(scene, 1.0f, list);
        return list;
    }

    Scene scene;
    RenderWorld* world = nullptr;
    Camera* camera = nullptr;
    std::vector<SceneObject*> objects;
    std::vector<Transform*> spinners;
    DrawList list;
};

TEST(KeptPlacesTest, AWorldThatSawAGroveChangeFrameByFrameBuildsWhatAFreshWorldBuilds) {
    Grove kept;
    kept.Build();
    for (int frame = 0; frame < 14; ++frame) {
        SCOPED_TRACE(frame);
        kept.Step(frame);
        kept.Build();
        Grove fresh;
        for (int f = 0; f <= frame; ++f) {
            fresh.Step(f);
        }
        fresh.Build();
        ASSERT_GT(fresh.list.stats.culled, 0);
        ASSERT_GT(fresh.list.batches.size(), 0u);
        ExpectSameList(kept.list, fresh.list);
    }
}

} // namespace
} // namespace dino::test
