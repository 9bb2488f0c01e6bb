#pragma once
// The names the dinosaur templates and the rig rely on: mesh nodes, eye markers, blend shapes,
// clips and the animator parameters. Everything a template refers to by name is listed here, so
// renaming a part of the model means changing it in one place (and in docs/models.md).

#include <array>
#include <string_view>

namespace dino::models {

inline constexpr std::string_view kBodyNode = "Body";
inline constexpr std::string_view kEyeLeftNode = "EyeLeft";
inline constexpr std::string_view kEyeRightNode = "EyeRight";
inline constexpr std::string_view kEyeMarkerYoungLeft = "EyeMarkerYoungLeft";
inline constexpr std::string_view kEyeMarkerYoungRight = "EyeMarkerYoungRight";
inline constexpr std::string_view kEyeMarkerOldLeft = "EyeMarkerOldLeft";
inline constexpr std::string_view kEyeMarkerOldRight = "EyeMarkerOldRight";

inline constexpr std::string_view kBodyMaterial = "Body";
inline constexpr std::string_view kEyeMaterial = "Eye";

/// The body's only blend shape: at 100 the body has its young proportions.
inline constexpr std::string_view kYoungShape = "Young";

/// The eye blend shapes, in index order. Shape 0 moves nothing: the rig uses index 0 for "no
/// expression" and never raises it, so it must not change the look.
inline constexpr std::array<std::string_view, 6> kEyeShapes = {"Neutral", "Angry",     "Happy",
                                                               "Sleepy",  "Surprised", "Sad"};

inline constexpr std::string_view kStateParameter = "State";
inline constexpr std::string_view kResetTrigger = "Reset";
inline constexpr std::string_view kSpeedParameter = "animSpeed";

/// One animation state of the rig and the clip that plays it.
struct StateClip {
    int state = 0;
    std::string_view clip;
    bool loop = false;
    bool followsSpeed = false; // playback speed also scales with the float parameter animSpeed
};

enum class Motion : int {
    Idle = 0,
    Attack = 1,
    HurtLeft = 2,
    HurtRight = 3,
    Death = 4,
    Walk = 5,
    Run = 6,
    Roar = 7,
    Rest = 8,
};

/// Every state value the game sets, with its clip; indexed by Motion.
inline constexpr std::array<StateClip, 9> kStateClips = {{
    {0, "Idle", true, false},
    {1, "Attack", false, false},
    {2, "HurtLeft", false, false},
    {7, "HurtRight", false, false},
    {6, "Death", false, false},
    {12, "Walk", true, true},
    {15, "Run", true, true},
    {98, "Roar", false, false},
    {99, "Rest", true, false},
}};

inline constexpr const StateClip& ClipOf(Motion motion) {
    return kStateClips[static_cast<std::size_t>(motion)];
}

} // namespace dino::models
