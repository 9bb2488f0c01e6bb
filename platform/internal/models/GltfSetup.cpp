// The animator set-up a model may suggest, in glTF extras:
//   file:      "extras": {"animator": {"stateParameter": "State", "resetTrigger": "Reset",
//              "defaultState": 0, "parameters": [{"name": "animSpeed", "kind": "float", "default": 1}]}}
//   animation: "extras": {"state": 12, "loop": true, "speedParameter": "animSpeed"}
// Files from other tools have none of it, and then the model suggests nothing.

#include <tiny_gltf.h>

#include "platform/internal/models/GltfImport.h"

namespace dino::gltf {
namespace {

// Names must match exactly, lower case included. An unknown name returns false and leaves `kind`
// as it was.
bool Kind(const std::string& name, AnimatorParameterKind& kind) {
    if (name == "float") {
        kind = AnimatorParameterKind::Float;
    } else if (name == "int") {
        kind = AnimatorParameterKind::Int;
    } else if (name == "bool") {
        kind = AnimatorParameterKind::Bool;
    } else if (name == "trigger") {
        kind = AnimatorParameterKind::Trigger;
    } else {
        return false;
    }
    return true;
}

// A missing key counts as success and leaves `out` alone, which is how the defaults set by
// ConvertAnimatorSetup survive. Only a value of another type is an error.
bool Text(const tinygltf::Value& object, const char* key, std::string& out, std::string& error) {
    if (!object.Has(key)) {
        return true;
    }
    const tinygltf::Value& value = object.Get(key);
    if (!value.IsString()) {
        error = std::string("extras.animator.") + key + " must be a string";
        return false;
    }
    out = value.Get<std::string>();
    return true;
}

// Fills three parallel lists in the set-up: names, kinds and defaults, where one index describes
// one parameter. A missing list is fine and adds nothing.
bool Parameters(const tinygltf::Value& animator, AnimatorSetup& setup, std::string& error) {
    if (!animator.Has("parameters")) {
        return true;
    }
    const tinygltf::Value& list = animator.Get("parameters");
    if (!list.IsArray()) {
        error = "extras.animator.parameters must be a list";
        return false;
    }
    for (std::size_t i = 0; i < list.ArrayLen(); ++i) {
        const tinygltf::Value& entry = list.Get(static_cast<int>(i));
        AnimatorParameterKind kind{};
        const bool named = entry.IsObject() && entry.Has("name") && entry.Get("name").IsString();
        // The order of the tests matters: Kind runs only once the entry is known to hold a string,
        // and it sets `kind` as a side effect of the check.
        const bool kinded = entry.IsObject() && entry.Has("kind") && entry.Get("kind").IsString() &&
                            Kind(entry.Get("kind").Get<std::string>(), kind);
        const bool defaulted = !entry.IsObject() || !entry.Has("default") || entry.Get("default").IsNumber();
        if (!named || !kinded || !defaulted) {
            error = "extras.animator.parameters[" + std::to_string(i) +
                    "] needs a name, a kind (float, int, bool or trigger) and at most a number as default";
            return false;
        }
        // Nothing is pushed before the whole entry has passed, so the three lists keep equal
        // lengths. A parameter without a default gets 0.
        setup.parameterNames.push_back(entry.Get("name").Get<std::string>());
        setup.parameterKinds.push_back(kind);
        setup.parameterDefaults.push_back(
            entry.Has("default") ? static_cast<float>(entry.Get("default").GetNumberAsDouble()) : 0.0f);
    }
    return true;
}

// Clips are looked up by the animation's index, so model.clips must already be filled, with one
// clip per animation in file order.
bool States(const tinygltf::Model& file, const Model& model, AnimatorSetup& setup, std::string& error) {
    for (std::size_t a = 0; a < file.animations.size(); ++a) {
        const tinygltf::Value& extras = file.animations[a].extras;
        // An animation without a state number is still a clip of the model; it just suggests no
        // state.
        if (!extras.IsObject() || !extras.Has("state")) {
            continue;
        }
        const tinygltf::Value& state = extras.Get("state");
        const bool speedIsText = !extras.Has("speedParameter") || extras.Get("speedParameter").IsString();
        if (!state.IsInt() || !speedIsText) {
            error = "animation \"" + model.clips[a]->name +
                    "\": extras.state must be a whole number and extras.speedParameter a string";
            return false;
        }
        // These lists are parallel too. A state without a speed parameter gets an empty string to
        // hold its place.
        setup.stateValues.push_back(state.GetNumberAsInt());
        setup.stateClips.push_back(model.clips[a]->name);
        setup.stateSpeedParameters.push_back(
            extras.Has("speedParameter") ? extras.Get("speedParameter").Get<std::string>() : std::string());
    }
    return true;
}

} // namespace

// The set-up is built in a local and moved into the model at the end, so a failure leaves
// model.animator untouched.
bool ConvertAnimatorSetup(const tinygltf::Model& file, Model& model, std::string& error) {
    AnimatorSetup setup;
    // These names hold unless the file's animator object replaces them, also when only the
    // animations carry extras.
    setup.stateParameter = "State";
    setup.resetTrigger = "Reset";
    const tinygltf::Value& extras = file.extras;
    const bool hasAnimator = extras.IsObject() && extras.Has("animator");
    if (hasAnimator) {
        const tinygltf::Value& animator = extras.Get("animator");
        if (!animator.IsObject()) {
            error = "extras.animator must be an object";
            return false;
        }
        if (!Text(animator, "stateParameter", setup.stateParameter, error) ||
            !Text(animator, "resetTrigger", setup.resetTrigger, error) || !Parameters(animator, setup, error)) {
            return false;
        }
        if (animator.Has("defaultState")) {
            if (!animator.Get("defaultState").IsInt()) {
                error = "extras.animator.defaultState must be a whole number";
                return false;
            }
            setup.defaultState = animator.Get("defaultState").GetNumberAsInt();
        }
    }
    // Runs with or without an animator object, because states are read from the animations
    // themselves.
    if (!States(file, model, setup, error)) {
        return false;
    }
    // Either source is enough. A file with no animator object but one animation with "state": 12
    // gives a present set-up with stateValues {12}, the parameter "State" and the trigger "Reset".
    setup.present = hasAnimator || !setup.stateValues.empty();
    model.animator = std::move(setup);
    return true;
}

} // namespace dino::gltf
