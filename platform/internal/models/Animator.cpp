/*
 * Turns parameter values into playing clips. Prepare resolves the authored lists into parameters_
 * and states_; Advance then takes a pending reset, enters the state the state parameter asks for,
 * moves the fades on and last moves the current clip on. Enter switches state and, when
 * cross-fading applies, puts the outgoing clip into fading_. playingClip reports the resulting
 * blend. current_ and the entries of fading_ point into states_, so rebuilding states_ must be
 * followed at once by replacing those pointers.
 */
#include "platform/Animator.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

#include "platform/Log.h"
#include "platform/Math.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"

namespace dino {
namespace {

// currentClipName returns a reference, so the empty answer needs an object that outlives the call.
const std::string kNoClip;

// Below this share a fading clip no longer shows and is dropped.
constexpr float kNegligibleWeight = 1e-4f;

// The clip time `delta` seconds on: looping clips wrap, the others stop at either end.
float Advanced(const AnimationClip& clip, float time, float delta) {
    time += delta;
    if (clip.duration <= 0.0f) {
        return 0.0f;
    }
    if (clip.loop) {
        // With a duration of 2, time 1.5 and delta 1 give 2.5, which wraps to 0.5. Playing
        // backwards, 0.25 and -0.5 give -0.25; fmod keeps the sign, so the duration is added to
        // reach 1.75.
        time = std::fmod(time, clip.duration);
        return time < 0.0f ? time + clip.duration : time;
    }
    return std::clamp(time, 0.0f, clip.duration);
}

const char* KindName(AnimatorParameterKind kind) {
    switch (kind) {
    case AnimatorParameterKind::Float:
        return "float";
    case AnimatorParameterKind::Int:
        return "integer";
    case AnimatorParameterKind::Bool:
        return "bool";
    case AnimatorParameterKind::Trigger:
        return "trigger";
    }
    // Reached only by a value outside the four kinds, since the switch covers each of them.
    return "?";
}

} // namespace

const EnumTable& AnimatorParameterKindNames() {
    // The numbers must stay equal to the values of the AnimatorParameterKind enumerators, because
    // parameterKinds is described through this table.
    static const EnumTable names = {{"Float", 0}, {"Int", 1}, {"Bool", 2}, {"Trigger", 3}};
    return names;
}

void Animator::Describe(ComponentTypeBuilder<Animator>& type) {
    type.Name("Animator")
        .Field("speed", &Animator::speed)
        .Field("crossFadeSeconds", &Animator::crossFadeSeconds)
        .Field("stateParameter", &Animator::stateParameter)
        .Field("resetTrigger", &Animator::resetTrigger)
        .Field("defaultState", &Animator::defaultState)
        .Field("stateValues", &Animator::stateValues)
        .Field("stateClips", &Animator::stateClips)
        .Field("stateSpeedParameters", &Animator::stateSpeedParameters)
        .Field("parameterNames", &Animator::parameterNames)
        .Field("parameterKinds", &Animator::parameterKinds, AnimatorParameterKindNames())
        .Field("parameterDefaults", &Animator::parameterDefaults)
        .AfterLoad(&Animator::AfterLoad);
}

std::string Animator::AfterLoad(Component& component, const AssetContext&) {
    // Hands Validate's message on as the result of loading; an empty string means nothing was
    // found wrong.
    return static_cast<Animator&>(component).Validate();
}

AnimatorParameterId Animator::ParameterId(std::string_view name) {
    // FNV-1a; 0 is kept for "no parameter".
    std::uint32_t hash = 2166136261u;
    for (const char c : name) {
        // The cast makes bytes above 127 hash the same whether plain char is signed or not.
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return {hash == 0 ? 1u : hash};
}

// --- Validation --------------------------------------------------------------------------------

std::string Animator::Validate() const {
    if (stateClips.size() != stateValues.size() ||
        (!stateSpeedParameters.empty() && stateSpeedParameters.size() != stateValues.size())) {
        return "stateValues, stateClips and stateSpeedParameters must have the same length (stateSpeedParameters "
               "may be left out)";
    }
    if (parameterKinds.size() != parameterNames.size() ||
        (!parameterDefaults.empty() && parameterDefaults.size() != parameterNames.size())) {
        return "parameterNames, parameterKinds and parameterDefaults must have the same length (parameterDefaults "
               "may be left out)";
    }
    for (std::size_t i = 0; i < stateValues.size(); ++i) {
        if (std::count(stateValues.begin(), stateValues.end(), stateValues[i]) > 1) {
            return "state value " + std::to_string(stateValues[i]) + " is given twice";
        }
        // Clip names can be checked only once clips are set; before that, a state naming an absent
        // clip passes.
        if (!clips_.empty() && FindClip(stateClips[i]) == nullptr) {
            return "state " + std::to_string(stateValues[i]) + " plays clip \"" + stateClips[i] +
                   "\", which the model does not have";
        }
    }
    for (const std::string& name : parameterNames) {
        if (std::count(parameterNames.begin(), parameterNames.end(), name) > 1) {
            return "parameter \"" + name + "\" is declared twice";
        }
    }
    return "";
}

// --- Parameters --------------------------------------------------------------------------------

const Animator::Parameter* Animator::Find(std::uint32_t id) const {
    for (const Parameter& parameter : parameters_) {
        if (parameter.id == id) {
            return &parameter;
        }
    }
    return nullptr;
}

Animator::Parameter* Animator::Find(std::uint32_t id) {
    // The const_cast only takes off the const that as_const put on, so the search itself is
    // written once.
    return const_cast<Parameter*>(std::as_const(*this).Find(id));
}

// Finds the parameter for a setter, creating it on first write with the kind that setter implies.
// From then on the kind is fixed: a setter of another kind logs an error, gets null and changes
// nothing. An empty name makes the message show the hash instead.
Animator::Parameter* Animator::Writable(AnimatorParameterId id, AnimatorParameterKind kind, std::string_view name) {
    Parameter* parameter = Find(id.hash);
    if (parameter == nullptr) {
        parameters_.push_back({id.hash, kind});
        return &parameters_.back();
    }
    if (parameter->kind != kind) {
        Log::Error("Animator on " + object().name() + ": parameter " +
                   (name.empty() ? std::string("#") + std::to_string(id.hash) : "\"" + std::string(name) + "\"") +
                   " is a " + KindName(parameter->kind) + ", not a " + KindName(kind));
        return nullptr;
    }
    return parameter;
}

// An undeclared parameter and one of another kind both read as 0. Unlike the setters, the getters
// neither create a parameter nor log, and the float, bool and trigger forms follow the same rule.
std::int32_t Animator::GetInteger(AnimatorParameterId id) const {
    const Parameter* parameter = Find(id.hash);
    return parameter != nullptr && parameter->kind == AnimatorParameterKind::Int ? parameter->intValue : 0;
}

float Animator::GetFloat(AnimatorParameterId id) const {
    const Parameter* parameter = Find(id.hash);
    return parameter != nullptr && parameter->kind == AnimatorParameterKind::Float ? parameter->floatValue : 0.0f;
}

bool Animator::GetBool(AnimatorParameterId id) const {
    const Parameter* parameter = Find(id.hash);
    return parameter != nullptr && parameter->kind == AnimatorParameterKind::Bool && parameter->boolValue;
}

bool Animator::IsTriggerSet(AnimatorParameterId id) const {
    const Parameter* parameter = Find(id.hash);
    return parameter != nullptr && parameter->kind == AnimatorParameterKind::Trigger && parameter->boolValue;
}

bool Animator::HasParameter(std::string_view name) const {
    return Find(ParameterId(name).hash) != nullptr;
}

void Animator::SetInteger(AnimatorParameterId id, std::int32_t value, std::string_view name) {
    if (Parameter* parameter = Writable(id, AnimatorParameterKind::Int, name)) {
        parameter->intValue = value;
    }
}

void Animator::SetFloat(AnimatorParameterId id, float value, std::string_view name) {
    if (Parameter* parameter = Writable(id, AnimatorParameterKind::Float, name)) {
        parameter->floatValue = value;
    }
}

void Animator::SetBool(AnimatorParameterId id, bool value, std::string_view name) {
    if (Parameter* parameter = Writable(id, AnimatorParameterKind::Bool, name)) {
        parameter->boolValue = value;
    }
}

void Animator::SetTrigger(AnimatorParameterId id, std::string_view name) {
    if (Parameter* parameter = Writable(id, AnimatorParameterKind::Trigger, name)) {
        parameter->boolValue = true;
    }
}

void Animator::ResetTrigger(AnimatorParameterId id) {
    Parameter* parameter = Find(id.hash);
    if (parameter != nullptr && parameter->kind == AnimatorParameterKind::Trigger) {
        parameter->boolValue = false;
    }
}

// --- Clips and states --------------------------------------------------------------------------

const AnimationClip* Animator::FindClip(std::string_view clipName) const {
    for (const auto& clip : clips_) {
        if (clip->name == clipName) {
            return clip.get();
        }
    }
    return nullptr;
}

const std::string& Animator::currentClipName() const {
    return current_ != nullptr && current_->clip != nullptr ? current_->clip->name : kNoClip;
}

float Animator::normalizedTime() const {
    if (current_ == nullptr || current_->clip == nullptr) {
        return 0.0f;
    }
    const AnimationClip& clip = *current_->clip;
    if (clip.duration <= 0.0f) {
        // A clip without length cannot be divided by; a one-shot one counts as finished, a looping
        // one as at its start.
        return clip.loop ? 0.0f : 1.0f;
    }
    return std::clamp(clipTime_ / clip.duration, 0.0f, 1.0f);
}

// Copies the authored settings and shares the clips, but leaves parameters, states, fades and
// playback position at their defaults. current_ and fading_ must not be copied, as they would
// point into the other animator's states_. The copy builds its own in Prepare.
Animator::Animator(const Animator& other)
    : Component(other), speed(other.speed), crossFadeSeconds(other.crossFadeSeconds),
      stateParameter(other.stateParameter), resetTrigger(other.resetTrigger), defaultState(other.defaultState),
      stateValues(other.stateValues), stateClips(other.stateClips), stateSpeedParameters(other.stateSpeedParameters),
      parameterNames(other.parameterNames), parameterKinds(other.parameterKinds),
      parameterDefaults(other.parameterDefaults), clips_(other.clips_) {}

namespace {
// Counts, over all animators, the clip swaps made after preparation. Relaxed order is enough for a
// bare counter that publishes no other data.
std::atomic<std::uint32_t> liveClipChanges_{0};
} // namespace

std::uint32_t Animator::liveClipChanges() {
    return liveClipChanges_.load(std::memory_order_relaxed);
}

void Animator::SetClips(std::vector<std::shared_ptr<const AnimationClip>> clips) {
    clips_ = std::move(clips);
    ++clipsVersion_;
    // The states hold raw pointers into the old clips, so they must be resolved again before
    // anything reads them. An animator not yet prepared resolves its clips later and is not
    // counted.
    if (prepared_) {
        liveClipChanges_.fetch_add(1, std::memory_order_relaxed);
        Prepare();
    }
}

void Animator::Restart() {
    // Goes back to the default state at time 0 without a fade. Parameters keep their present
    // values, so the next Advance may leave the default state again.
    Prepare();
}

void Animator::OnAttached() {
    // Comes before Add, so the service only receives an animator whose states are resolved.
    // Without a service the animator is left for InstallAnimation to find.
    Prepare();
    if (AnimationService* service = scene().GetService<AnimationService>()) {
        service->Add(*this);
    }
}

void Animator::OnDetached() {
    if (AnimationService* service = scene().GetService<AnimationService>()) {
        service->Remove(*this);
    }
}

void Animator::Prepare() {
    for (std::size_t i = 0; i < parameterNames.size() && i < parameterKinds.size(); ++i) {
        const std::uint32_t id = ParameterId(parameterNames[i]).hash;
        // A value set before preparation, or kept across a Restart, wins over the authored
        // default.
        if (Find(id) != nullptr) {
            continue;
        }
        // The one authored number fills all three forms: 2.5 gives float 2.5, integer 3 (lround
        // rounds halves away from zero) and true. A trigger with a nonzero default therefore
        // starts set.
        const float value = i < parameterDefaults.size() ? parameterDefaults[i] : 0.0f;
        parameters_.push_back(
            {id, parameterKinds[i], value, static_cast<std::int32_t>(std::lround(value)), value != 0.0f});
    }
    // From here current_ and the fading entries point at dead states. The Enter call below passes
    // fade as false, so it replaces them without reading them.
    states_.clear();
    for (std::size_t i = 0; i < stateValues.size() && i < stateClips.size(); ++i) {
        // Emptiness is tested on the name because an empty string does not hash to 0, the id that
        // stands for no parameter.
        const bool follows = i < stateSpeedParameters.size() && !stateSpeedParameters[i].empty();
        states_.push_back(
            {stateValues[i], FindClip(stateClips[i]), follows ? ParameterId(stateSpeedParameters[i]).hash : 0u});
    }
    stateId_ = ParameterId(stateParameter).hash;
    resetId_ = resetTrigger.empty() ? 0u : ParameterId(resetTrigger).hash;
    prepared_ = true;
    Enter(defaultState, false);
}

const Animator::State* Animator::FindState(std::int32_t value) const {
    for (const State& state : states_) {
        if (state.value == value) {
            return &state;
        }
    }
    return nullptr;
}

// Makes `value` the current state from time 0. A value without a state is still recorded, but
// current_ becomes null and no current clip plays. Fading needs an outgoing clip, so a first entry
// or one from a clipless state cuts straight over.
void Animator::Enter(std::int32_t value, bool fade) {
    if (fade && crossFades_ && crossFadeSeconds > 0.0f && current_ != nullptr && current_->clip != nullptr) {
        // What shows now fades out as a whole: the clips already fading keep their share of it.
        const float p = Clamp01(fadeProgress_);
        float total = 0.0f;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < fadingCount_; ++i) {
            // Compacts in place: kept never passes i, so no entry is overwritten before it is
            // read.
            Fading faded = fading_[i];
            faded.weight *= 1.0f - p;
            if (faded.weight > kNegligibleWeight) {
                fading_[kept++] = faded;
            }
        }
        // No slot is free for the outgoing clip, so the weakest fading one gives way and the last
        // entry moves into its place.
        if (kept == kMaxFading) {
            const auto weakest = std::min_element(fading_.begin(), fading_.end(),
                                                  [](const Fading& a, const Fading& b) { return a.weight < b.weight; });
            *weakest = fading_[--kept];
        }
        // The outgoing clip enters with the share it was showing. If A fades out with weight 1 and
        // B is at progress 0.25 when C is entered, A gets 0.75 and B 0.25. C starts at 0, so the
        // picture does not jump. fadingCount_ still holds the old count here.
        fading_[kept++] = {current_, clipTime_, fadingCount_ == 0 ? 1.0f : p};
        for (std::size_t i = 0; i < kept; ++i) {
            total += fading_[i].weight;
        }
        // Brings the weights back to a sum of 1 after weak clips were dropped; playingClip relies
        // on that sum.
        for (std::size_t i = 0; i < kept; ++i) {
            fading_[i].weight /= total;
        }
        fadingCount_ = kept;
        fadeProgress_ = 0.0f;
    } else {
        fadingCount_ = 0;
        fadeProgress_ = 1.0f;
    }
    currentState_ = value;
    current_ = FindState(value);
    clipTime_ = 0.0f;
}

void Animator::SetCrossFades(bool on) {
    crossFades_ = on;
    // Running fades end at once and the current clip takes full weight.
    if (!on) {
        fadingCount_ = 0;
        fadeProgress_ = 1.0f;
    }
}

float Animator::Rate(const State& state) const {
    float rate = speed;
    if (state.speedParameter != 0) {
        // A speed parameter that is absent or not a float reads as 0, which holds the clip still.
        // With speed 1.5 and a parameter of 2, the rate is 3.
        rate *= GetFloat(AnimatorParameterId{state.speedParameter});
    }
    return rate;
}

void Animator::AdvanceFades(float deltaTime) {
    if (fadingCount_ == 0) {
        return;
    }
    // Fades run on plain delta time, untouched by speed: 0.05 s of a 0.2 s fade adds 0.25. If
    // crossFadeSeconds is no longer positive, the fade ends now instead of dividing by it.
    fadeProgress_ = crossFadeSeconds > 0.0f ? fadeProgress_ + deltaTime / crossFadeSeconds : 1.0f;
    // Written as a negation so that a NaN progress also ends the fade.
    if (!(fadeProgress_ < 1.0f)) {
        fadingCount_ = 0;
        fadeProgress_ = 1.0f;
        return;
    }
    for (std::size_t i = 0; i < fadingCount_; ++i) {
        Fading& faded = fading_[i];
        // Outgoing clips keep moving at their own state's rate. The clip is not null, because
        // Enter stores only states that have one.
        faded.time = Advanced(*faded.state->clip, faded.time, deltaTime * Rate(*faded.state));
    }
}

int Animator::playingClipCount() const {
    const bool playing = current_ != nullptr && current_->clip != nullptr;
    return static_cast<int>(fadingCount_) + (playing ? 1 : 0);
}

// The fading clips come first and the current clip has index fadingCount_. Weights of 0.75 and
// 0.25 at progress 0.5 report as 0.375 and 0.125, with 0.5 for the current clip, which adds up to
// 1. Any other index, or a current state without a clip, gives an empty result.
PlayingClip Animator::playingClip(int index) const {
    const auto at = static_cast<std::size_t>(index);
    if (index < 0 || at > fadingCount_) {
        return {};
    }
    if (at < fadingCount_) {
        const Fading& faded = fading_[at];
        return {faded.state->clip, faded.time, faded.weight * (1.0f - fadeProgress_)};
    }
    if (current_ == nullptr || current_->clip == nullptr) {
        return {};
    }
    return {current_->clip, clipTime_, fadingCount_ == 0 ? 1.0f : fadeProgress_};
}

bool Animator::ConsumeReset() {
    Parameter* reset = resetId_ == 0 ? nullptr : Find(resetId_);
    if (reset == nullptr || reset->kind != AnimatorParameterKind::Trigger || !reset->boolValue) {
        return false;
    }
    // Cleared on reading, whatever the caller then does, so a reset raised in mid-clip is spent
    // and does not wait for the clip to end.
    reset->boolValue = false;
    return true;
}

void Animator::Advance(float deltaTime) {
    if (!prepared_) {
        Prepare();
    }
    // A reset only ends a clip that has played out; a playing or looping clip carries on.
    const bool reset = ConsumeReset();
    // Equality can be relied on because Advanced clamps a one-shot clip exactly to its duration.
    if (reset && current_ != nullptr && current_->clip != nullptr && !current_->clip->loop &&
        clipTime_ >= current_->clip->duration) {
        Enter(defaultState, true);
    }
    // Runs after the reset on purpose of order: if the parameter still asks for the state that
    // just ended, that state differs from the default now entered and is entered again, replaying
    // its clip. A value with no state leaves the current one playing.
    const std::int32_t wanted = GetInteger(AnimatorParameterId{stateId_});
    if (wanted != currentState_ && FindState(wanted) != nullptr) {
        Enter(wanted, true);
    }
    // Comes before the early return, so outgoing clips still fade when the new state has no clip.
    AdvanceFades(deltaTime);
    if (current_ == nullptr || current_->clip == nullptr) {
        return;
    }
    clipTime_ = Advanced(*current_->clip, clipTime_, deltaTime * Rate(*current_));
}

} // namespace dino
