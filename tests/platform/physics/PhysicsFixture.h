#pragma once
// A headless scene with a collision world, and a behaviour that writes every trigger event it gets
// into a shared journal ("food+magnet" entered, "food=magnet" staying, "food-magnet" exited).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/ComponentType.h"
#include "platform/Physics.h"
#include "platform/Scene.h"

namespace dino::test {

using Journal = std::vector<std::string>;

class TriggerLog : public Behaviour {
public:
    static void Describe(ComponentTypeBuilder<TriggerLog>& type) { type.Name("TriggerLog"); }

    Journal* journal = nullptr;
    std::string label;
    /// Runs after the note, with the event's mark ('+', '=' or '-'); tests use it to act mid-step.
    std::function<void(Collider& other, char mark)> then;

protected:
    void OnTriggerEntered(Collider& other) override { Note(other, '+'); }
    void OnTriggerStaying(Collider& other) override { Note(other, '='); }
    void OnTriggerExited(Collider& other) override { Note(other, '-'); }

private:
    void Note(Collider& other, char mark) {
        journal->push_back(label + mark + other.object().name());
        if (then) {
            then(other, mark);
        }
    }
};

/// A scene with its collision world and the helpers the tests build with. Table tests make one
/// per case.
struct Stage {
    Stage() : world(PhysicsWorld::Install(scene)) {}

    /// One physics step, as the frame loop runs it after the physics-step handlers.
    Journal Step() {
        journal.clear();
        world.PhysicsStep(scene);
        return journal;
    }

    SceneObject& Object(const std::string& name, const Vector3& position = {}, Transform* parent = nullptr) {
        SceneObject& object = scene.CreateObject(name, parent);
        object.transform().SetPosition(position);
        return object;
    }

    TriggerLog& Log(SceneObject& object, std::string label = {}) {
        TriggerLog& log = object.AddComponent<TriggerLog>();
        log.journal = &journal;
        log.label = label.empty() ? object.name() : std::move(label);
        return log;
    }

    SphereCollider& Sphere(SceneObject& object, float radius, bool isTrigger = false) {
        SphereCollider& sphere = object.AddComponent<SphereCollider>();
        sphere.SetRadius(radius);
        sphere.SetTrigger(isTrigger);
        return sphere;
    }

    BoxCollider& Box(SceneObject& object, const Vector3& size, bool isTrigger = false) {
        BoxCollider& box = object.AddComponent<BoxCollider>();
        box.SetSize(size);
        box.SetTrigger(isTrigger);
        return box;
    }

    Rigidbody& Body(SceneObject& object) {
        Rigidbody& body = object.AddComponent<Rigidbody>();
        body.isKinematic = true;
        body.useGravity = false;
        return body;
    }

    Scene scene;
    PhysicsWorld& world;
    Journal journal;
};

class PhysicsTest : public ::testing::Test, public Stage {};

} // namespace dino::test
