// Posing a crowd of generated dinosaurs (17 joints, one clip per animation state): the animation
// step with posing on, with and without cross-fades running, against the step without posing that
// a headless run pays. One iteration is one frame of 100 dinosaurs; "per_animator" is the time
// per animator per frame.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "platform/Animator.h"
#include "platform/Log.h"
#include "platform/Model.h"
#include "platform/ObjectTemplate.h"
#include "platform/Scene.h"
#include "tools/dinomodels/DinoModels.h"

namespace dino {
namespace {

constexpr int kDinosaurs = 100;
constexpr float kFrame = 1.0f / 60.0f;
// The states of the generated clips.
constexpr int kStates[] = {0, 1, 2, 6, 7, 12, 15, 98, 99};

// One template per species, generated and imported once for the whole program.
const std::vector<std::shared_ptr<ObjectTemplate>>& Species() {
    static const std::vector<std::shared_ptr<ObjectTemplate>> templates = [] {
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("dinogrove-bench-animation-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::vector<std::shared_ptr<ObjectTemplate>> made;
        for (const char* id :
             {"raptor", "tyrannosaur", "triceratops", "stegosaur", "parasaur", "brachiosaur", "ankylosaur"}) {
            std::string error = models::GenerateSpecies(id, dir);
            auto owner = std::make_shared<ObjectTemplate>(std::string("templates/") + id, id);
            if (error.empty()) {
                error = ImportModel((dir / (std::string(id) + ".glb")).string(), *owner, owner->root());
            }
            if (!error.empty()) {
                Log::Error(error);
                std::abort();
            }
            made.push_back(std::move(owner));
        }
        std::filesystem::remove_all(dir);
        return made;
    }();
    return templates;
}

struct Crowd {
    Scene scene;
    AnimationService* service = nullptr;
    std::vector<Animator*> animators;

    explicit Crowd(bool pose) {
        service = &InstallAnimation(scene);
        service->SetPoseJoints(pose);
        const auto& species = Species();
        for (int i = 0; i < kDinosaurs; ++i) {
            SceneObject& dino =
                scene.Instantiate(*species[static_cast<std::size_t>(i) % species.size()],
                                  Vector3{float(i % 10) * 4.0f, 0.0f, float(i / 10) * 4.0f}, Quaternion::Identity());
            Animator* animator = dino.GetComponent<Animator>();
            animator->SetInteger("State", kStates[static_cast<std::size_t>(i) % std::size(kStates)]);
            animators.push_back(animator);
        }
        // Bind every pose before timing starts.
        for (int frame = 0; frame < 30; ++frame) {
            service->AnimationStep(scene, kFrame);
        }
    }
};

void Report(benchmark::State& state) {
    state.counters["per_animator"] = benchmark::Counter(static_cast<double>(state.iterations()) * kDinosaurs,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Every dinosaur keeps its clip: one clip sampled per animator.
void BM_Pose100Dinosaurs(benchmark::State& state) {
    Crowd crowd(true);
    for (auto _ : state) {
        crowd.service->AnimationStep(crowd.scene, kFrame);
    }
    Report(state);
}
BENCHMARK(BM_Pose100Dinosaurs)->Unit(benchmark::kMicrosecond);

// Each frame a tenth of the crowd switches state, so about every dinosaur is cross-fading
// (a switch every 10 frames, a fade of 9): two or more clips sampled per animator.
void BM_Pose100DinosaursCrossFading(benchmark::State& state) {
    Crowd crowd(true);
    std::size_t frame = 0;
    for (auto _ : state) {
        for (std::size_t i = frame % 10; i < crowd.animators.size(); i += 10) {
            crowd.animators[i]->SetInteger("State", kStates[(i + frame) % std::size(kStates)]);
        }
        crowd.service->AnimationStep(crowd.scene, kFrame);
        ++frame;
    }
    Report(state);
}
BENCHMARK(BM_Pose100DinosaursCrossFading)->Unit(benchmark::kMicrosecond);

// What a run without a window pays: the state machines alone.
void BM_Advance100DinosaursUnposed(benchmark::State& state) {
    Crowd crowd(false);
    for (auto _ : state) {
        crowd.service->AnimationStep(crowd.scene, kFrame);
    }
    Report(state);
}
BENCHMARK(BM_Advance100DinosaursUnposed)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace dino
