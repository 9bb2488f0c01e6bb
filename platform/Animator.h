#pragma once
// Animators: a parameter store (integers, floats, bools, triggers) that game code writes, and a
// small state machine that turns one integer parameter into the clip that plays. The animation
// service advances every animator once per frame. While it poses joints (only when a window shows
// the world: see AnimationService::SetPoseJoints) a state switch cross-fades: the clip left keeps
// playing and fades out while the new one fades in. Frame-thread only.
//
// The state machine, per step:
//   1. A set reset trigger is consumed. If the current clip plays once and has finished, the
//      machine returns to the default state (whose clip starts again from 0); otherwise the
//      trigger does nothing. Looping clips therefore keep playing however often it is fired.
//   2. If the state parameter holds a value that differs from the current state and names a
//      state, that state starts at time 0. Values that name no state leave the clip playing.
//   3. The clip time advances by deltaTime × speed × (the state's speed parameter, if it has one).
//      Looping clips wrap; the others stop at their end.
//   4. While cross-fades run, every clip still fading out advances the same way (with its own
//      state's speed parameter) and the fade moves on by deltaTime / crossFadeSeconds.
// Steps 1 and 2 start a cross-fade whenever they change the state. The playing clip, its time and
// the state are the same whether or not cross-fades run, so game code sees one behaviour.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/ComponentType.h"
#include "platform/SceneService.h"

namespace dino {

class Scene;

enum class AnimatorParameterKind : std::int32_t {
    Float = 0,
    Int = 1,
    Bool = 2,
    Trigger = 3,
};
const EnumTable& AnimatorParameterKindNames();

/// A parameter name resolved once (a hash of the name), so per-frame code does no string work.
struct AnimatorParameterId {
    std::uint32_t hash = 0;

    friend bool operator==(const AnimatorParameterId&, const AnimatorParameterId&) = default;
};

enum class AnimatedProperty : std::int32_t {
    Translation = 0,
    Rotation = 1,
    Scale = 2,
    BlendShapeWeights = 3, // values 0..100, one per blend shape per key
};

enum class CurveInterpolation : std::int32_t {
    Linear = 0,
    Step = 1,
    CubicSpline = 2, // values hold in-tangent, value, out-tangent per key
};

/// One animated property of one object. The target is named by its path from the animator's
/// object ("Hips/Spine/Neck"), so a clip can drive any instance of the template.
struct AnimationChannel {
    std::string targetPath;
    AnimatedProperty property = AnimatedProperty::Rotation;
    CurveInterpolation interpolation = CurveInterpolation::Linear;
    std::vector<float> times;  // seconds, ascending
    std::vector<float> values; // per key: 3 (translation, scale), 4 (rotation x y z w) or n weights
};

/// An animation clip as imported: immutable and shared by every animator that plays it.
struct AnimationClip {
    std::string name;
    float duration = 0.0f; // seconds
    bool loop = true;
    std::vector<AnimationChannel> channels;
};

/// A clip that contributes to the pose: its time and its weight (the weights of every playing clip
/// add up to 1 while the current state has a clip).
struct PlayingClip {
    const AnimationClip* clip = nullptr;
    float time = 0.0f;
    float weight = 1.0f;
};

class Animator : public Component {
public:
    static void Describe(ComponentTypeBuilder<Animator>& type);

    Animator() = default;
    /// Copies the scene data and the clips; the copy starts its own parameters and state machine
    /// when it enters a scene.
    Animator(const Animator& other);

    /// The id of a parameter name.
    static AnimatorParameterId ParameterId(std::string_view name);

    // --- Scene data ----------------------------------------------------------------------------

    float speed = 1.0f; // playback speed of every state
    // Seconds over which a state switch fades the old clip out and the new one in; 0 cuts.
    float crossFadeSeconds = 0.15f;
    std::string stateParameter = "State";
    std::string resetTrigger = "Reset";
    std::int32_t defaultState = 0; // the state at the start and after a reset
    // The states: a value of the state parameter, the clip it plays, and the float parameter its
    // playback speed follows ("" for none). Parallel lists.
    std::vector<std::int32_t> stateValues;
    std::vector<std::string> stateClips;
    std::vector<std::string> stateSpeedParameters;
    // Declared parameters with their kinds and defaults (a bool or trigger default is 0 or 1).
    std::vector<std::string> parameterNames;
    std::vector<AnimatorParameterKind> parameterKinds;
    std::vector<float> parameterDefaults;

    // --- Queries -------------------------------------------------------------------------------

    /// A parameter's value; 0 (false) when it was never set or declared, or has another kind.
    std::int32_t GetInteger(std::string_view name) const { return GetInteger(ParameterId(name)); }
    std::int32_t GetInteger(AnimatorParameterId id) const;
    float GetFloat(std::string_view name) const { return GetFloat(ParameterId(name)); }
    float GetFloat(AnimatorParameterId id) const;
    bool GetBool(std::string_view name) const { return GetBool(ParameterId(name)); }
    bool GetBool(AnimatorParameterId id) const;
    /// Whether the trigger is set and not yet consumed by a step.
    bool IsTriggerSet(std::string_view name) const { return IsTriggerSet(ParameterId(name)); }
    bool IsTriggerSet(AnimatorParameterId id) const;
    bool HasParameter(std::string_view name) const;

    /// The clips this animator can play (from the model), in the model's order.
    const std::vector<std::shared_ptr<const AnimationClip>>& clips() const { return clips_; }
    /// The clip called `clipName`, or null.
    const AnimationClip* FindClip(std::string_view clipName) const;
    /// The state whose clip plays (the default state before anything switched).
    std::int32_t currentState() const { return currentState_; }
    /// The playing clip's name; "" when no state has a clip.
    const std::string& currentClipName() const;
    /// Seconds into the playing clip.
    float currentClipTime() const { return clipTime_; }
    /// Fraction 0..1 of the playing clip; 1 once a clip that plays once has ended.
    float normalizedTime() const;
    /// How many clips make up the pose: those fading out, then the playing clip (none when the
    /// state has no clip). Just the playing clip unless cross-fades run.
    int playingClipCount() const;
    /// Clip `index` of the pose (0 .. playingClipCount() − 1), oldest first.
    PlayingClip playingClip(int index) const;
    /// Changes whenever SetClips gives the animator other clips; what caches per-clip data
    /// compares it.
    std::uint32_t clipsVersion() const { return clipsVersion_; }
    /// Counts, over every animator, the times one already in a scene was given other clips: code
    /// that keeps per-clip data for thousands of animators compares it instead of asking each.
    static std::uint32_t liveClipChanges();
    /// "" when the scene data is consistent, else what is wrong (unequal lists, unknown clips
    /// once clips are known, duplicate state values or parameter names).
    std::string Validate() const;

    // --- Commands ------------------------------------------------------------------------------

    /// Setting a parameter that was never declared creates it with that kind. A parameter of
    /// another kind is left alone (and the mistake logged).
    void SetInteger(std::string_view name, std::int32_t value) { SetInteger(ParameterId(name), value, name); }
    void SetInteger(AnimatorParameterId id, std::int32_t value) { SetInteger(id, value, {}); }
    void SetFloat(std::string_view name, float value) { SetFloat(ParameterId(name), value, name); }
    void SetFloat(AnimatorParameterId id, float value) { SetFloat(id, value, {}); }
    void SetBool(std::string_view name, bool value) { SetBool(ParameterId(name), value, name); }
    void SetBool(AnimatorParameterId id, bool value) { SetBool(id, value, {}); }
    void SetTrigger(std::string_view name) { SetTrigger(ParameterId(name), name); }
    void SetTrigger(AnimatorParameterId id) { SetTrigger(id, {}); }
    void ResetTrigger(std::string_view name) { ResetTrigger(ParameterId(name)); }
    void ResetTrigger(AnimatorParameterId id);

    /// Gives the animator its clips (the model importer does this); an animator already in a
    /// scene restarts its state machine.
    void SetClips(std::vector<std::shared_ptr<const AnimationClip>> clips);
    /// Re-reads the scene-data states and declared parameters (values already set are kept) and
    /// enters the default state. Needed only when code changes the scene data of a live animator.
    void Restart();
    /// Runs one state-machine step and advances the clip by `deltaTime` seconds. The animation
    /// service calls it once per frame for every active, enabled animator.
    void Advance(float deltaTime);

protected:
    friend class AnimationService;
    void OnAttached() override;
    void OnDetached() override;

private:
    struct Parameter {
        std::uint32_t id = 0;
        AnimatorParameterKind kind = AnimatorParameterKind::Float;
        float floatValue = 0.0f;
        std::int32_t intValue = 0;
        bool boolValue = false; // bools and triggers
    };
    // The scene-data states resolved against the clips and parameter ids.
    struct State {
        std::int32_t value = 0;
        const AnimationClip* clip = nullptr;
        std::uint32_t speedParameter = 0; // 0: none
    };

    static std::string AfterLoad(Component& component, const AssetContext& context);
    const Parameter* Find(std::uint32_t id) const;
    Parameter* Find(std::uint32_t id);
    Parameter* Writable(AnimatorParameterId id, AnimatorParameterKind kind, std::string_view name);
    void SetInteger(AnimatorParameterId id, std::int32_t value, std::string_view name);
    void SetFloat(AnimatorParameterId id, float value, std::string_view name);
    void SetBool(AnimatorParameterId id, bool value, std::string_view name);
    void SetTrigger(AnimatorParameterId id, std::string_view name);
    void Prepare();
    const State* FindState(std::int32_t value) const;
    // Enters a state; `fade` cross-fades from the pose shown now when cross-fades run.
    void Enter(std::int32_t value, bool fade);
    bool ConsumeReset();
    float Rate(const State& state) const;
    void AdvanceFades(float deltaTime);
    // Only the animation service turns them on, and only while it poses joints.
    void SetCrossFades(bool on);

    // A clip fading out: `weight` is its share of the pose when the fade began.
    struct Fading {
        const State* state = nullptr;
        float time = 0.0f;
        float weight = 0.0f;
    };
    // Quick switches (a hurt clip chosen anew every frame) would otherwise pile up fading clips; the
    // weakest goes first.
    static constexpr std::size_t kMaxFading = 3;

    std::vector<std::shared_ptr<const AnimationClip>> clips_;
    std::vector<Parameter> parameters_;
    std::vector<State> states_;
    bool prepared_ = false;
    std::uint32_t stateId_ = 0;
    std::uint32_t resetId_ = 0;
    std::int32_t currentState_ = 0;
    const State* current_ = nullptr;
    float clipTime_ = 0.0f;
    std::uint32_t clipsVersion_ = 0;
    bool crossFades_ = false;
    std::array<Fading, kMaxFading> fading_{};
    std::size_t fadingCount_ = 0;
    float fadeProgress_ = 1.0f; // the playing clip's share of the pose, 0..1
};

class PoseWriter;

/// Advances every animator of its scene in AnimationStep, in the order they entered the scene,
/// and, while it poses joints, writes each animator's pose to the objects its clips name.
class AnimationService : public SceneService {
public:
    AnimationService();
    ~AnimationService() override;

    /// Every animator it advances.
    const std::vector<Animator*>& animators() const { return animators_; }
    /// Whether AnimationStep writes poses to the joints.
    bool posesJoints() const { return poseJoints_; }

    void Add(Animator& animator);
    void Remove(Animator& animator);
    /// Turns posing on or off (off at the start). While on, every advanced animator cross-fades
    /// its state switches and writes its pose (local position, rotation, scale and blend-shape
    /// weights of the objects its clips animate). Off, nothing is sampled or written and nothing
    /// is allocated: a run without a window pays nothing for animation it cannot show. Turning it
    /// off leaves the joints where they are and ends running cross-fades.
    void SetPoseJoints(bool on);

    void AnimationStep(Scene& scene, float deltaTime) override;

private:
    std::vector<Animator*> animators_;
    // Parallel to animators_; made when posing is first on for the animator.
    std::vector<std::unique_ptr<PoseWriter>> writers_;
    bool poseJoints_ = false;
};

/// Installs the animation service into `scene` (once; later calls return the same service) and
/// registers the animators already in it.
AnimationService& InstallAnimation(Scene& scene);

} // namespace dino
