// The render world keeps what it read of each renderer until the renderer is noted as changed.
// Whatever happens to a renderer between two builds must show in the second one: nothing kept
// may go stale.
#include <functional>
#include <string>
#include <vector>

#include "platform/internal/render/RenderMath.h"
#include "tests/platform/render/RenderTestScene.h"

namespace dino::test {
namespace {

// One drawn copy, as a reader of the list sees it.
struct Seen {
    const Mesh* mesh = nullptr;
    Vector3 at;
    Color color;
};

// Two cubes in view: the first under a parent (itself under a holder), the second on its own.
class TwoCubes : public RenderTest {
public:
    using RenderTest::Build;
    using RenderTest::list;
    using RenderTest::scene;

    TwoCubes() {
        SceneObject& holder = scene.CreateObject("Holder");
        holder.transform().SetPosition({1, 0, 0});
        parent = &scene.CreateObject("Parent");
        parent->transform().SetParent(&holder.transform(), false);
        parent->transform().SetPosition({-2, 0, 10});
        first = &AddCube({0, 0, 0}, kBlue);
        first->transform().SetParent(&parent->transform(), false);
        second = &AddCube({3, 0, 12}, kGreen);
    }

    std::vector<Seen> InView() const {
        std::vector<Seen> seen;
        for (const DrawBatch& batch : list.batches) {
            const auto count = batch.viewCount < 0 ? batch.instances.size() : static_cast<std::size_t>(batch.viewCount);
            for (std::size_t i = 0; i < count; ++i) {
                const Matrix4x4& world = batch.instances[i].world;
                seen.push_back({batch.mesh, {world.m[12], world.m[13], world.m[14]}, batch.instances[i].color});
            }
        }
        return seen;
    }

    void TestBody() override {}

    static constexpr Color kBlue{0, 0, 1, 1};
    static constexpr Color kGreen{0, 1, 0, 1};
    static constexpr Color kRed{1, 0, 0, 1};
    SceneObject* parent = nullptr;
    MeshRenderer* first = nullptr; // at (-2, 0, 10), under the parent
    MeshRenderer* second = nullptr;
};

using ChangesBetweenBuildsTest = TwoCubes;

bool Near(const Vector3& a, const Vector3& b) {
    return Distance(a, b) < 1e-4f;
}

const Seen* Find(const std::vector<Seen>& seen, const Vector3& at) {
    for (const Seen& each : seen) {
        if (Near(each.at, at)) {
            return &each;
        }
    }
    return nullptr;
}

struct Change {
    std::string name;
    std::function<void(Scene&, MeshRenderer&, SceneObject&)> apply;
    // Where the first renderer is drawn afterwards (none: not drawn), and in which colour.
    bool firstDrawn = true;
    Vector3 firstAt{-2, 0, 10};
    Color firstColor{0, 0, 1, 1};
    PrimitiveType firstMesh = PrimitiveType::Cube;
};

const std::vector<Change>& Changes() {
    static const std::vector<Change> changes = {
        {"nothing", [](Scene&, MeshRenderer&, SceneObject&) {}},
        {"moved",
         [](Scene&, MeshRenderer& r, SceneObject&) {
             r.transform().SetPosition({1, 2, 20});
         },
         true,
         {1, 2, 20}},
        {"moved out of view",
         [](Scene&, MeshRenderer& r, SceneObject&) {
             r.transform().SetPosition({0, 0, -30});
         },
         false},
        {"moved across the ground, far ahead",
         [](Scene&, MeshRenderer& r, SceneObject&) {
             r.transform().SetPosition({40, 0, 120});
         },
         true,
         {40, 0, 120}},
        {"moved far behind, then back ahead",
         [](Scene&, MeshRenderer& r, SceneObject&) {
             r.transform().SetPosition({0, 0, -150});
             r.transform().position(); // read there, then moved on
             r.transform().SetPosition({-30, 5, 90});
         },
         true,
         {-30, 5, 90}},
        {"parent moved",
         [](Scene&, MeshRenderer&, SceneObject& p) {
             p.transform().SetPosition({4, 0, 15});
         },
         true,
         {4, 0, 15}},
        {"parent moved twice, unread",
         [](Scene&, MeshRenderer&, SceneObject& p) {
             p.transform().SetPosition({4, 0, 15});
             p.transform().SetPosition({5, 1, 16});
         },
         true,
         {5, 1, 16}},
        {"taken from its parent",
         [](Scene&, MeshRenderer& r, SceneObject&) {
             r.transform().SetParent(nullptr, false);
             r.transform().SetLocalPosition({0, 0, 8});
         },
         true,
         {0, 0, 8}},
        {"colour through its material",
         [](Scene&, MeshRenderer& r, SceneObject&) {
             r.material().color = Color{1, 0, 0, 1};
         },
         true,
         {-2, 0, 10},
         {1, 0, 0, 1}},
        {"colour through its sub-mesh material",
         [](Scene&, MeshRenderer& r, SceneObject&) {
             r.materialAt(0).color = Color{1, 0, 0, 1};
         },
         true,
         {-2, 0, 10},
         {1, 0, 0, 1}},
        {"material replaced",
         [](Scene&, MeshRenderer& r, SceneObject&) {
             Material red;
             red.color = Color{1, 0, 0, 1};
             r.SetMaterial(red);
         },
         true,
         {-2, 0, 10},
         {1, 0, 0, 1}},
        {"mesh changed",
         [](Scene&, MeshRenderer& r, SceneObject&) {
             r.SetPrimitive(PrimitiveType::Sphere, {0, 0, 1, 1});
         },
         true,
         {-2, 0, 10},
         {0, 0, 1, 1},
         PrimitiveType::Sphere},
        {"moved, then recoloured",
         [](Scene&, MeshRenderer& r, SceneObject&) {
             r.transform().SetPosition({1, 2, 20});
             r.material().color = Color{1, 0, 0, 1};
         },
         true,
         {1, 2, 20},
         {1, 0, 0, 1}},
        {"recoloured, then its parent moved",
         [](Scene&, MeshRenderer& r, SceneObject& p) {
             r.material().color = Color{1, 0, 0, 1};
             p.transform().SetPosition({4, 0, 15});
         },
         true,
         {4, 0, 15},
         {1, 0, 0, 1}},
        {"parent moved, then mesh changed",
         [](Scene&, MeshRenderer& r, SceneObject& p) {
             p.transform().SetPosition({4, 0, 15});
             r.SetPrimitive(PrimitiveType::Sphere, {0, 0, 1, 1});
         },
         true,
         {4, 0, 15},
         {0, 0, 1, 1},
         PrimitiveType::Sphere},
        {"parent turned",
         [](Scene&, MeshRenderer& r, SceneObject& p) {
             r.transform().SetLocalPosition({0, 0, 2});
             r.transform().position(); // the placement noted above is read before the turn
             p.transform().SetRotation(Quaternion::AngleAxis(90.0f, Vector3::Up()));
         },
         true,
         {0, 0, 10}},
        {"parent turned twice, each way once",
         [](Scene&, MeshRenderer& r, SceneObject& p) {
             r.transform().SetLocalPosition({0, 0, 2});
             r.transform().position();
             p.transform().Rotate(Vector3::Up(), 30.0f);
             p.transform().SetRotation(Quaternion::AngleAxis(-90.0f, Vector3::Up()));
         },
         true,
         {-4, 0, 10}},
        {"parent turned twice, unread, then its own move",
         [](Scene&, MeshRenderer& r, SceneObject& p) {
             p.transform().Rotate(Vector3::Up(), 30.0f);
             p.transform().Rotate(Vector3::Up(), 30.0f);
             r.transform().SetLocalPosition({0, 1, 0});
         },
         true,
         {-2, 1, 10}},
        {"parent turned, and its own parent moved",
         [](Scene&, MeshRenderer&, SceneObject& p) {
             p.transform().Rotate(Vector3::Up(), 30.0f);
             p.transform().parent()->SetPosition({3, 0, 5});
         },
         true,
         {0, 0, 15}},
        {"parent moved far ahead, then turned",
         [](Scene&, MeshRenderer&, SceneObject& p) {
             p.transform().SetPosition({-40, 0, 140});
             p.transform().Rotate(Vector3::Up(), 30.0f);
         },
         true,
         {-40, 0, 140}},
        {"parent turned, then moved",
         [](Scene&, MeshRenderer&, SceneObject& p) {
             p.transform().Rotate(Vector3::Up(), 30.0f);
             p.transform().SetPosition({4, 0, 15});
         },
         true,
         {4, 0, 15}},
        {"disabled", [](Scene&, MeshRenderer& r, SceneObject&) { r.SetEnabled(false); }, false},
        {"moved, then disabled",
         [](Scene&, MeshRenderer& r, SceneObject&) {
             r.transform().SetPosition({1, 2, 20});
             r.SetEnabled(false);
         },
         false},
        {"object deactivated", [](Scene&, MeshRenderer& r, SceneObject&) { r.object().SetActive(false); }, false},
        {"parent deactivated", [](Scene&, MeshRenderer&, SceneObject& p) { p.SetActive(false); }, false},
        {"removed at once", [](Scene& s, MeshRenderer& r, SceneObject&) { s.RemoveNow(r.object()); }, false},
        {"removed at the end of the frame",
         [](Scene& s, MeshRenderer& r, SceneObject&) {
             s.Remove(r.object());
             s.RunFrame(0.02f);
         },
         false},
    };
    return changes;
}

TEST_F(ChangesBetweenBuildsTest, EveryChangeToARendererShowsInTheNextBuild) {
    for (const Change& change : Changes()) {
        SCOPED_TRACE(change.name);
        TwoCubes fresh; // each case starts from the same scene, built once
        fresh.Build();
        ASSERT_EQ(fresh.InView().size(), 2u);
        change.apply(fresh.scene, *fresh.first, *fresh.parent);
        fresh.Build();
        const std::vector<Seen> seen = fresh.InView();
        const Seen* other = Find(seen, {3, 0, 12});
        ASSERT_NE(other, nullptr) << "the untouched renderer went missing";
        EXPECT_EQ(other->color, TwoCubes::kGreen);
        ASSERT_EQ(seen.size(), change.firstDrawn ? 2u : 1u);
        if (change.firstDrawn) {
            const Seen* moved = Find(seen, change.firstAt);
            ASSERT_NE(moved, nullptr);
            EXPECT_EQ(moved->color, change.firstColor);
            EXPECT_EQ(moved->mesh, PrimitiveMesh(change.firstMesh).get());
        }
    }
}

// A removal moves the registry's last renderer into the freed slot; a move noted for it before,
// under its old slot, must not leave the new slot showing the renderer that was there.
TEST_F(ChangesBetweenBuildsTest, ARendererMovedIntoAFreedSlotIsDrawnAsItselfWhereItWentMeanwhile) {
    MeshRenderer& third = AddCube({0, -2, 14}, kRed);
    Build();
    ASSERT_EQ(InView().size(), 3u);
    third.transform().SetPosition({0, 3, 16});
    second->transform().SetPosition({3, 1, 12});
    scene.RemoveNow(first->object());
    Build();
    const std::vector<Seen> seen = InView();
    ASSERT_EQ(seen.size(), 2u);
    const Seen* moved = Find(seen, {0, 3, 16});
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->color, kRed);
    const Seen* other = Find(seen, {3, 1, 12});
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->color, kGreen);
}

// A renderer moved out of sight is culled from where it went before its matrix is worked out;
// when the camera later turns to it, with nothing noted about the renderer since, it must be
// drawn where it went, not where it stood when last drawn.
TEST_F(ChangesBetweenBuildsTest, ARendererMovedOutOfSightIsDrawnWhereItWentOnceTheCameraTurnsToIt) {
    Build();
    first->transform().SetPosition({1, 0, -30});
    Build();
    ASSERT_EQ(InView().size(), 1u);
    camera->transform().SetRotation(Quaternion::AngleAxis(180.0f, Vector3::Up()));
    Build();
    const std::vector<Seen> seen = InView();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_PRED2(Near, seen[0].at, Vector3(1, 0, -30));
    EXPECT_EQ(seen[0].color, kBlue);
}

// A spinning pickup's look: the parent only turns, build after build. Out of sight the renderer
// is culled around the parent without its placement being read; in sight, and once the camera
// turns to it, it is drawn where the turns took it.
TEST_F(ChangesBetweenBuildsTest, ARendererOnASpinningParentIsDrawnWhereTheTurnsTookIt) {
    Transform& pivot = parent->transform();
    first->transform().SetLocalPosition({2, 0, 0});
    for (const float z : {10.0f, -20.0f}) {
        SCOPED_TRACE(z);
        pivot.SetPosition({0, 0, z});
        camera->transform().SetRotation(Quaternion::Identity());
        Build();
        for (int frame = 0; frame < 3; ++frame) {
            pivot.Rotate(Vector3::Up(), 40.0f);
            Build();
            const Vector3 at = first->transform().position();
            EXPECT_EQ(Find(InView(), at) != nullptr, z > 0.0f) << "frame " << frame;
        }
        camera->transform().SetRotation(Quaternion::AngleAxis(z > 0.0f ? 0.0f : 180.0f, Vector3::Up()));
        Build();
        const std::vector<Seen> seen = InView();
        const Seen* turned = Find(seen, first->transform().position());
        ASSERT_NE(turned, nullptr);
        EXPECT_EQ(turned->color, kBlue);
        // Not only where it is, but turned as its parent is.
        for (const DrawBatch& batch : list.batches) {
            for (const DrawInstance& instance : batch.instances) {
                if (Near({instance.world.m[12], instance.world.m[13], instance.world.m[14]},
                         first->transform().position())) {
                    const Vector3 right = first->transform().right();
                    EXPECT_PRED2(Near, Vector3(instance.world.m[0], instance.world.m[1], instance.world.m[2]), right);
                }
            }
        }
    }
}

// Build after build of turns, the renderer's placement is made from what was kept of the parent's
// surroundings and its new turn: the matrix drawn must be the very one its transform gives, under
// a holder that is turned and stretched itself.
TEST_F(ChangesBetweenBuildsTest, ARendererOnATurningParentIsDrawnWithTheMatrixItsTransformGives) {
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "under a holder" : "on a parent of its own");
        TwoCubes cubes;
        Transform& parent = cubes.parent->transform();
        Transform& holder = *parent.parent();
        holder.SetRotation(Quaternion::Euler({10, 20, 5}));
        holder.SetLocalScale({1.5f, 0.8f, 1.2f});
        if (!held) {
            parent.SetParent(nullptr);
            parent.SetLocalScale({1.1f, 0.9f, 1.4f});
        }
        parent.SetPosition({-2, 0, 10});
        Transform& own = cubes.first->transform();
        own.SetLocalPosition({0.5f, 0.2f, 0.1f});
        own.SetLocalRotation(Quaternion::Euler({0, 30, 0}));
        own.SetLocalScale({0.7f, 1.0f, 1.3f});
        cubes.Build();
        for (int frame = 0; frame < 4; ++frame) {
            SCOPED_TRACE(frame);
            parent.Rotate(Vector3::Up(), 25.0f);
            cubes.Build();
            const DrawInstance* drawn = nullptr;
            for (const DrawBatch& batch : cubes.list.batches) {
                for (const DrawInstance& instance : batch.instances) {
                    drawn = instance.color == kBlue ? &instance : drawn;
                }
            }
            ASSERT_NE(drawn, nullptr);
            EXPECT_EQ(drawn->world, render::WorldMatrix(own));
        }
    }
}

// The parent stands just beside the view, the renderer at the end of a long arm: turning swings
// it out of the view and back in, and the sphere it is culled by must reach that far.
TEST_F(ChangesBetweenBuildsTest, ARendererSwungIntoTheViewByItsParentsTurnIsDrawn) {
    parent->transform().SetPosition({-8, 0, 10});
    first->transform().SetLocalPosition({6, 0, 0});
    Build();
    ASSERT_NE(Find(InView(), {-2, 0, 10}), nullptr);
    for (const float turn : {90.0f, 90.0f, 180.0f}) {
        parent->transform().Rotate(Vector3::Up(), turn);
        Build();
    }
    EXPECT_EQ(InView().size(), 2u);
    EXPECT_NE(Find(InView(), {-2, 0, 10}), nullptr);
}

TEST_F(ChangesBetweenBuildsTest, ARendererTurnedBackOnIsDrawnWhereItWasMovedMeanwhile) {
    Build();
    first->object().SetActive(false);
    Build();
    first->transform().SetPosition({0, 0, 25});
    Build();
    ASSERT_EQ(InView().size(), 1u);
    first->object().SetActive(true);
    Build();
    const std::vector<Seen> seen = InView(); // Find points into it, so it must outlive the checks
    const Seen* back = Find(seen, {0, 0, 25});
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->color, kBlue);
}

TEST_F(ChangesBetweenBuildsTest, ARendererThatMovesEveryFrameIsDrawnWhereItIsEachTime) {
    for (int frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE(frame);
        const Vector3 at{static_cast<float>(frame), 0, 10.0f + static_cast<float>(frame)};
        parent->transform().SetPosition(at);
        if (frame == 2) {
            first->transform().position(); // read by someone else in between
        }
        Build();
        EXPECT_NE(Find(InView(), at), nullptr);
    }
}

TEST_F(ChangesBetweenBuildsTest, ANewcomerAndARendererAddedToAnObjectThatHasOneAreBothDrawn) {
    Build();
    MeshRenderer& newcomer = AddCube({0, 1, 14}, kRed);
    Build();
    EXPECT_EQ(InView().size(), 3u);
    // A second renderer on the same object shares its transform's notices with the first.
    MeshRenderer& twin = newcomer.object().AddComponent<MeshRenderer>();
    twin.SetPrimitive(PrimitiveType::Sphere, kGreen);
    Build();
    scene.RemoveComponentNow(twin);
    newcomer.transform().SetPosition({0, 2, 14});
    Build();
    const std::vector<Seen> seen = InView();
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_NE(Find(seen, {0, 2, 14}), nullptr) << "the remaining renderer lost its notices";
}

} // namespace
} // namespace dino::test
