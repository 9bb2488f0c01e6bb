/*
 * Checks the life of scene objects from copy to removal: instantiating templates with their
 * references remapped, placing the copies, removing objects at once or later, swapping a scene's
 * contents, and finding objects by component, tag or handle. The tests drive a Scene through its
 * calls and RunFrame, then read the effects from a Journal, a list of "label:event" texts that the
 * Recorder components write. Handles are taken before an object goes away, because a reference to
 * it is useless afterwards. Removal therefore shows up as a handle that resolves to null.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Recorder.h"

namespace dino::test {
namespace {

// A component with one reference of each kind, to watch instantiation remap them.
class Linker : public Behaviour {
public:
    static void Describe(ComponentTypeBuilder<Linker>& type) {
        type.Name("Linker")
            .Field("object", &Linker::object)
            .Field("placement", &Linker::placement)
            .Field("recorder", &Linker::recorder)
            .Field("objects", &Linker::objects);
    }
    SceneObject* object = nullptr;
    Transform* placement = nullptr;
    Recorder* recorder = nullptr;
    std::vector<SceneObject*> objects;
};

TEST(Instantiation, RemapsReferencesInsideTheTemplateAndKeepsOutsideOnes) {
    Scene scene;
    SceneObject& outside = scene.CreateObject("outside");
    ObjectTemplate source("test", "root");
    // The sole child of the root, so child(0) of the copy below must be its counterpart.
    SceneObject& child = source.CreateChild(source.root(), "child");
    Recorder& childRecorder = child.AddComponent<Recorder>();
    Linker& linker = source.root().AddComponent<Linker>();
    linker.object = &child;
    linker.placement = &child.transform();
    linker.recorder = &childRecorder;
    // One list holds an object of the template, an object of the scene and a null, so a single
    // comparison shows that the first is remapped, the second kept, the null left null, and the
    // order unchanged.
    linker.objects = {&child, &outside, nullptr};

    SceneObject& copy = scene.Instantiate(source);
    Linker& copied = *copy.GetComponent<Linker>();
    SceneObject& copiedChild = copy.transform().child(0).object();
    EXPECT_EQ(copied.object, &copiedChild);
    EXPECT_EQ(copied.placement, &copiedChild.transform());
    EXPECT_EQ(copied.recorder, copiedChild.GetComponent<Recorder>());
    EXPECT_EQ(copied.objects, (std::vector<SceneObject*>{&copiedChild, &outside, nullptr}));
    EXPECT_EQ(linker.object, &child) << "the template itself is untouched";
}

TEST(Instantiation, PlacesTheCopyAsAsked) {
    Scene scene;
    SceneObject& parent = scene.CreateObject("parent");
    parent.transform().SetPosition({10, 0, 0});
    ObjectTemplate source("test", "thing");
    source.root().transform().SetLocalPosition({1, 2, 3});

    // Without a parent the template's local position is also the world position.
    EXPECT_EQ(scene.Instantiate(source).transform().position(), (Vector3{1, 2, 3}));
    // With a parent but no pose the template's local position is kept, so the world x is 10 + 1 =
    // 11.
    SceneObject& keptLocal = scene.Instantiate(source, &parent.transform());
    EXPECT_EQ(keptLocal.transform().localPosition(), (Vector3{1, 2, 3}));
    EXPECT_EQ(keptLocal.transform().position(), (Vector3{11, 2, 3}));
    // An explicit pose is in world space even when a parent is given: x = 5 under a parent at x =
    // 10 becomes a local x of 5 - 10 = -5. It replaces the template's own (1, 2, 3).
    SceneObject& placed =
        scene.Instantiate(source, Vector3{5, 0, 5}, Quaternion::Euler({0, 90, 0}), &parent.transform());
    EXPECT_NEAR(placed.transform().position().x, 5.0f, 1e-5f);
    EXPECT_NEAR(placed.transform().localPosition().x, -5.0f, 1e-5f);
    EXPECT_EQ(placed.transform().parent(), &parent.transform());
}

TEST(Removal, HappensAtOnceAtEndOfFrameOrAfterADelay) {
    Journal journal;
    Scene scene;
    auto source = RecorderTemplate(journal, {"r"});

    SceneObject& now = scene.Instantiate(*source);
    const ObjectHandle nowHandle = now.handle();
    // Drops what creation wrote, so the comparison below sees the removal's entries alone.
    journal.clear();
    scene.RemoveNow(now);
    EXPECT_EQ(scene.Resolve(nowHandle), nullptr);
    // Both entries are there without a frame having run: RemoveNow disables and removes before it
    // returns.
    EXPECT_EQ(journal, (Journal{"r:disabled", "r:removed"}));

    SceneObject& later = scene.Instantiate(*source);
    const ObjectHandle laterHandle = later.handle();
    scene.Remove(later);
    EXPECT_EQ(scene.Resolve(laterHandle), &later) << "still there until the end of the frame";
    scene.RunFrame(0.02f);
    EXPECT_EQ(scene.Resolve(laterHandle), nullptr);

    SceneObject& delayed = scene.Instantiate(*source);
    const ObjectHandle delayedHandle = delayed.handle();
    // Four frames of 0.02 make 0.08, short of the delay of 0.1. Two more make 0.12, clearly past
    // it, so the test does not depend on which side of 0.1 the rounded sum of five steps lands.
    scene.RemoveAfter(delayed, 0.1f);
    for (int i = 0; i < 4; ++i) {
        scene.RunFrame(0.02f);
    }
    EXPECT_NE(scene.Resolve(delayedHandle), nullptr);
    scene.RunFrame(0.02f);
    scene.RunFrame(0.02f);
    EXPECT_EQ(scene.Resolve(delayedHandle), nullptr);
}

TEST(Removal, TakesChildrenAlongAndFreesHandlesForReuseSafely) {
    Scene scene;
    SceneObject& parent = scene.CreateObject("parent");
    SceneObject& child = scene.CreateObject("child", &parent.transform());
    const ObjectHandle childHandle = child.handle();
    scene.RemoveNow(parent);
    // Lets a frame pass before the next creation, so that work the scene may leave for the end of
    // a frame is done by then.
    scene.RunFrame(0.0f);
    scene.CreateObject("new"); // likely takes the freed slot
    EXPECT_EQ(scene.Resolve(childHandle), nullptr) << "a stale handle never resolves to a newer object";
    // The one object left is "new": the child went with its parent.
    EXPECT_EQ(scene.objectCount(), 1);
}

// Removes another object from inside its per-frame handler.
class Remover : public Behaviour {
public:
    static void Describe(ComponentTypeBuilder<Remover>& type) { type.Name("Remover"); }
    SceneObject* victim = nullptr;

protected:
    // The pointer is cleared right after the removal because it no longer refers to a live object,
    // and a second frame would otherwise remove it again.
    void OnFrame() override {
        if (victim != nullptr) {
            scene().RemoveNow(*victim);
            victim = nullptr;
        }
    }
};

TEST(Removal, AnObjectRemovedByAnEarlierHandlerDoesNotRunItsHandlers) {
    Journal journal;
    Scene scene;
    ObjectTemplate removerSource("test", "remover");
    removerSource.root().AddComponent<Remover>();
    // Instantiated before the victim, which is what puts its handler first in the frame.
    Remover& remover = *scene.Instantiate(removerSource).GetComponent<Remover>();
    SceneObject& victim = scene.Instantiate(*RecorderTemplate(journal, {"victim"}));
    // A frame with no victim set gets both objects past their start-up, so after the clear the
    // journal holds what the next frame does and nothing else.
    scene.RunFrame(0.0f);
    journal.clear();
    remover.victim = &victim; // the remover's handler runs before the victim's
    scene.RunFrame(0.0f);
    // There is no "victim:frame" entry, although the victim was alive and enabled when this frame
    // began.
    EXPECT_EQ(journal, (Journal{"victim:disabled", "victim:removed"}));
}

TEST(SceneLoading, ReplacesObjectsButKeepsSurvivors) {
    Journal journal;
    Scene scene;
    // The service shares the journal, which is how the "service:switching" entry looked for below
    // gets there.
    scene.AddService(std::make_unique<RecordingService>(journal));
    auto content = std::make_shared<ObjectTemplate>("scenes/Next", "scene");
    content->CreateChild(content->root(), "first");
    SceneObject& second = content->CreateChild(content->root(), "second");
    Linker& link = second.AddComponent<Linker>();
    // Index 1 is "first", as the name check on the loaded copy confirms.
    link.object = content->objects()[1].get(); // a reference between two root objects
    // Stands in for scene files: it answers to one name, and for others it fills in the error and
    // returns null, which makes the load fail.
    scene.SetSceneSource([&](std::string_view name, std::string& error) -> std::shared_ptr<const ObjectTemplate> {
        if (name == "Next") {
            return content;
        }
        error = "no such scene";
        return nullptr;
    });

    SceneObject& music = scene.CreateObject("music");
    music.KeepAcrossSceneLoads();
    const ObjectHandle musicHandle = music.handle();
    // The handle alone is kept, since the object itself will be gone after the load.
    const ObjectHandle oldHandle = scene.CreateObject("old").handle();

    scene.LoadScene("Next");
    EXPECT_NE(scene.Resolve(oldHandle), nullptr) << "a load waits for the end of the frame";
    scene.RunFrame(0.0f);
    EXPECT_EQ(scene.Resolve(oldHandle), nullptr);
    EXPECT_NE(scene.Resolve(musicHandle), nullptr);
    EXPECT_EQ(scene.activeSceneName(), "Next");
    std::vector<std::string> names;
    scene.ForEachObject([&](SceneObject& o) { names.push_back(o.name()); });
    // The template's root, "scene", is not in the list: its children become root objects of the
    // scene. The survivor comes before the loaded objects.
    EXPECT_EQ(names, (std::vector<std::string>{"music", "first", "second"}));
    Linker* loaded = scene.FindComponent<Linker>();
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->object, nullptr);
    EXPECT_EQ(loaded->object->name(), "first");
    // The template's own "first" has the same name, so the name check alone could not tell the
    // copy from the original. Belonging to this scene does.
    EXPECT_EQ(loaded->object->scene(), &scene) << "references between root objects are remapped";
    EXPECT_NE(std::find(journal.begin(), journal.end(), "service:switching"), journal.end());

    EXPECT_FALSE(scene.LoadSceneNow("Missing"));
    EXPECT_NE(scene.Resolve(musicHandle), nullptr) << "a failed load keeps what is there";
    // Still "music", "first" and "second": the failed load neither removed nor added an object.
    EXPECT_EQ(scene.objectCount(), 3);
}

// Asks for its own removal at the end of the frame as soon as it is created.
class SelfRemover : public Recorder {
public:
    static void Describe(ComponentTypeBuilder<SelfRemover>& type) { type.Name("SelfRemover"); }

protected:
    // Remove waits for the end of the frame, so the object still exists when this handler returns
    // and the load has to cope with an object that is already on its way out.
    void OnCreate() override {
        Note("create");
        scene().Remove(object());
    }
};

TEST(SceneLoading, AnObjectThatRemovesItselfWhileItsSceneLoadsGetsNoSetUpNorFrame) {
    // Covers both ways in: a load asked for and carried out at the end of a frame, and one done on
    // the spot. The flag is printed with each failed check to tell them apart.
    for (const bool atEndOfFrame : {true, false}) {
        Journal journal;
        Scene scene;
        auto content = std::make_shared<ObjectTemplate>("scenes/Menu", "scene");
        SelfRemover& copy = content->CreateChild(content->root(), "copy").AddComponent<SelfRemover>();
        // Set on the template's components; the copies made by the load report under these labels.
        copy.journal = &journal;
        copy.label = "copy";
        Recorder& stays = content->CreateChild(content->root(), "stays").AddComponent<Recorder>();
        stays.journal = &journal;
        stays.label = "stays";
        scene.SetSceneSource(
            [&](std::string_view, std::string&) -> std::shared_ptr<const ObjectTemplate> { return content; });

        if (atEndOfFrame) {
            scene.LoadScene("Menu");
            // The load happens at the end of this frame, so the new objects get no frame handler
            // from it. Both ways then see the same two frames below, hence the count of 2 for
            // "stays:frame".
            scene.RunFrame(0.1f);
        } else {
            ASSERT_TRUE(scene.LoadSceneNow("Menu"));
        }
        scene.RunFrame(0.1f);
        scene.RunFrame(0.1f);

        EXPECT_EQ(std::count(journal.begin(), journal.end(), "copy:setup"), 0) << atEndOfFrame;
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "copy:frame"), 0) << atEndOfFrame;
        // Skipping set-up must not skip the farewell: the removal is still reported, and once.
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "copy:removed"), 1) << atEndOfFrame;
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "stays:setup"), 1) << atEndOfFrame;
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "stays:frame"), 2) << atEndOfFrame;
        EXPECT_EQ(scene.objectCount(), 1) << atEndOfFrame;
    }
}

TEST(Lookup, FindsComponentsOnAncestorsDescendantsAndTheWorld) {
    Scene scene;
    SceneObject& root = scene.CreateObject("root");
    SceneObject& a = scene.CreateObject("a", &root.transform());
    SceneObject& b = scene.CreateObject("b", &a.transform());
    // Added to b before root, so the lists below show that results follow the objects and not the
    // order in which components were added.
    Recorder& onB = b.AddComponent<Recorder>();
    Recorder& onRoot = root.AddComponent<Recorder>();

    // The search starts at the object itself, so b finds its own component before root's. The next
    // line has to climb, since a has none.
    EXPECT_EQ(b.GetComponentInAncestors<Recorder>(), &onB);
    EXPECT_EQ(a.GetComponentInAncestors<Recorder>(), &onRoot);
    EXPECT_EQ(a.GetComponentInDescendants<Recorder>(), &onB);
    // Switching a off also hides b below it, though b's own flag is not touched.
    a.SetActive(false);
    EXPECT_EQ(root.GetComponentInDescendants<Recorder>(), &onRoot);
    std::vector<Recorder*> found;
    root.GetComponentsInDescendants<Recorder>(found);
    EXPECT_EQ(found, (std::vector<Recorder*>{&onRoot}));
    found.clear();
    // The extra true brings in components on inactive objects, so b's is found again while a is
    // still off.
    root.GetComponentsInDescendants<Recorder>(found, true);
    EXPECT_EQ(found, (std::vector<Recorder*>{&onRoot, &onB}));

    found.clear();
    scene.FindComponents<Recorder>(found);
    EXPECT_EQ(found, (std::vector<Recorder*>{&onRoot})) << "inactive objects are left out";
    a.SetActive(true);
    found.clear();
    scene.FindComponents<Recorder>(found);
    EXPECT_EQ(found, (std::vector<Recorder*>{&onRoot, &onB})) << "creation order of the objects";
}

TEST(Lookup, FindsObjectsByTag) {
    Scene scene;
    const Tag food = Tag::Named("Food");
    SceneObject& first = scene.CreateObject("first");
    SceneObject& second = scene.CreateObject("second");
    first.SetTag(food);
    second.SetTag(food);
    // Both objects carry the tag; the one created first wins until it is switched off.
    EXPECT_EQ(scene.FindWithTag(food), &first);
    first.SetActive(false);
    EXPECT_EQ(scene.FindWithTag(food), &second);
    std::vector<SceneObject*> all;
    scene.FindAllWithTag(food, all);
    // The inactive first object is left out here as well, which leaves second alone.
    EXPECT_EQ(all.size(), 1u);
    EXPECT_EQ(scene.FindWithTag(Tag::Named("Nothing")), nullptr);
}

TEST(Handles, ResolveToNullOnceTheComponentIsGone) {
    Scene scene;
    SceneObject& object = scene.CreateObject("o");
    Recorder& r = object.AddComponent<Recorder>();
    Handle<Recorder> handle(&r);
    EXPECT_EQ(handle.Resolve(scene), &r);
    // The object stays; the component alone goes, and that is enough to end the handle.
    scene.RemoveComponentNow(r);
    EXPECT_EQ(handle.Resolve(scene), nullptr);
    Recorder& again = object.AddComponent<Recorder>();
    Handle<Recorder> second(&again);
    // This time the component is not removed by name but goes along with its object.
    scene.RemoveNow(object);
    EXPECT_EQ(second.Resolve(scene), nullptr);
}

} // namespace
} // namespace dino::test
