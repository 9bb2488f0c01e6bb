#pragma once
// A behaviour that writes every handler call into a shared journal, so tests can compare the
// frame loop's order against a table.

#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/ComponentType.h"
#include "platform/Scene.h"

namespace dino::test {

using Journal = std::vector<std::string>;

class Recorder : public Behaviour {
public:
    static void Describe(ComponentTypeBuilder<Recorder>& type) {
        type.Name("Recorder").Field("label", &Recorder::label);
    }

    std::string label = "r";
    Journal* journal = nullptr;
    int priority = 0;

    void Note(const std::string& what) {
        if (journal != nullptr) {
            journal->push_back(label + ":" + what);
        }
    }
    void Later() { Note("delayed"); }

protected:
    void OnCreate() override { Note("create"); }
    void OnSetUp() override { Note("setup"); }
    void OnEnabled() override { Note("enabled"); }
    void OnDisabled() override { Note("disabled"); }
    void OnRemoved() override { Note("removed"); }
    void OnFrame() override { Note("frame"); }
    void OnPhysicsStep() override { Note("physics"); }
    void OnAfterFrame() override { Note("after"); }
    int SetUpPriority() const override { return priority; }
};

/// A service that notes when the loop calls it.
class RecordingService : public SceneService {
public:
    explicit RecordingService(Journal& journal) : journal_(journal) {}
    void PhysicsStep(Scene&) override { journal_.push_back("service:physics"); }
    void NavigationStep(Scene&, float) override { journal_.push_back("service:navigation"); }
    void AnimationStep(Scene&, float) override { journal_.push_back("service:animation"); }
    void SceneSwitching(Scene&) override { journal_.push_back("service:switching"); }

private:
    Journal& journal_;
};

/// A one-object template holding one recorder per label, so the creation notes are caught too
/// (a behaviour added to a live object is created before the caller could wire it).
inline std::shared_ptr<ObjectTemplate> RecorderTemplate(Journal& journal, const std::vector<std::string>& labels,
                                                        std::vector<int> priorities = {}) {
    auto source = std::make_shared<ObjectTemplate>("test", "recorded");
    for (std::size_t i = 0; i < labels.size(); ++i) {
        Recorder& r = source->root().AddComponent<Recorder>();
        r.journal = &journal;
        r.label = labels[i];
        r.priority = i < priorities.size() ? priorities[i] : 0;
    }
    return source;
}

} // namespace dino::test
