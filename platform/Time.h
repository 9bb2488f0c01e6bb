#pragma once
// Frame and game time as the frame loop sees it. The scene owns one Time; behaviours read it
// through their scene. Frame-thread only.

namespace dino {

class Time {
public:
    /// Game seconds of this frame: min(real frame time, 1/3 s) × timeScale.
    float deltaTime() const { return deltaTime_; }
    /// Exponentially smoothed deltaTime, for displays that should not flicker.
    float smoothDeltaTime() const { return smoothDeltaTime_; }
    /// Real seconds of this frame, unaffected by timeScale.
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    /// Length of one physics step in game seconds (0.02 unless the project sets another).
    float fixedDeltaTime() const { return fixedDeltaTime_; }
    /// Game seconds since the scene started; stands still while timeScale is 0.
    double time() const { return time_; }
    /// Frames run so far.
    long long frameCount() const { return frameCount_; }
    /// Global time scale: 1 is normal speed, 0 stops game time, stepped routines, delayed calls and physics steps.
    float timeScale() const { return timeScale_; }
    /// Frame-rate target in frames per second; -1 means the platform default.
    int targetFrameRate() const { return targetFrameRate_; }
    /// Vertical sync: 0 off, n waits for n vertical blanks per frame.
    int vSyncCount() const { return vSyncCount_; }

    /// Negative scales are treated as 0.
    void SetTimeScale(float scale) { timeScale_ = scale > 0.0f ? scale : 0.0f; }
    void SetTargetFrameRate(int framesPerSecond) { targetFrameRate_ = framesPerSecond; }
    void SetVSyncCount(int count) { vSyncCount_ = count < 0 ? 0 : count; }
    void SetFixedDeltaTime(float seconds) { fixedDeltaTime_ = seconds > 1e-4f ? seconds : 1e-4f; }
    void SetMaximumDeltaTime(float seconds) { maximumDeltaTime_ = seconds; }

    /// Starts a frame that took `realSeconds` of real time. Called by the frame loop only.
    void BeginFrame(float realSeconds);

private:
    float deltaTime_ = 0.0f;
    float smoothDeltaTime_ = 0.0f;
    float unscaledDeltaTime_ = 0.0f;
    float fixedDeltaTime_ = 0.02f;
    float maximumDeltaTime_ = 1.0f / 3.0f;
    double time_ = 0.0;
    long long frameCount_ = 0;
    float timeScale_ = 1.0f;
    int targetFrameRate_ = -1;
    int vSyncCount_ = 1;
};

} // namespace dino
