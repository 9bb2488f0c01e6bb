#pragma once
// Sound as the game sees it: audio clips (named sounds with a length), audio sources that play
// them, and the per-scene audio service that advances playback. State only: an audio backend
// observes the sources and makes the sound; without one the service is silent, and every source
// keeps the same state (playing, time, one-shots) either way. Frame-thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/ComponentType.h"
#include "platform/SceneService.h"

namespace dino {

class AudioService;
class Scene;

/// Decoded sound: interleaved 16-bit samples, frames × channels values.
struct AudioSamples {
    std::int32_t sampleRate = 0; ///< frames per second
    std::int32_t channels = 0;   ///< 1 mono, 2 stereo, ...
    std::vector<std::int16_t> data;
};

/// A sound asset. Clips never change once made; a clip in an AudioClipLibrary lives as long as
/// the library.
class AudioClip {
public:
    /// A clip of `length` seconds (negative or non-finite lengths become 0), with its samples when
    /// a backend needs them; headless runs keep none.
    AudioClip(std::string name, float length, AudioSamples samples = {});
    /// A clip that a backend plays from `file` (OGG Vorbis) as it plays, decoding a little at a
    /// time, so that a long piece of music never sits decoded in memory.
    static AudioClip Streamed(std::string name, float length, std::filesystem::path file);

    const std::string& name() const { return name_; }
    /// Seconds of playback at pitch 1.
    float length() const { return length_; }
    bool hasSamples() const { return !samples_.data.empty(); }
    const AudioSamples& samples() const { return samples_; }
    /// Whether the clip is played from its file (see Streamed); such a clip has no samples.
    bool streamed() const { return !streamFile_.empty(); }
    const std::filesystem::path& streamFile() const { return streamFile_; }

private:
    std::string name_;
    float length_ = 0.0f;
    AudioSamples samples_;
    std::filesystem::path streamFile_;
};

/// Whether `name` may name a clip: letters, digits, '_', '-', '.' in segments separated by '/',
/// no empty, "." or ".." segment, at most 200 characters. Scene data names clips this way.
bool IsValidClipName(std::string_view name);

/// The clips of a run, by name. A clip is either added by code (a generated sound, a test) or
/// read on first request from `folder`/<name>.wav (PCM 8/16/24/32-bit or 32-bit float, any
/// sample rate, 1 to 8 channels) or, when there is no such file, `folder`/<name>.ogg (OGG Vorbis,
/// mono or stereo; a streamed clip, checked whole but never decoded here). A name that is
/// unknown, or whose file is missing or broken, is logged once (naming the file and the problem)
/// and stays unknown until a clip of that name is added. A WAV file without samples gives a
/// silent clip of length 0, with one warning.
class AudioClipLibrary {
public:
    /// An empty folder reads no files. With keepSamples false only each file's length is read,
    /// which is all a silent backend needs.
    explicit AudioClipLibrary(std::filesystem::path folder = {}, bool keepSamples = false);

    const std::filesystem::path& folder() const { return folder_; }
    int clipCount() const { return static_cast<int>(clips_.size()); }
    /// Whether WAV clips read from now on keep their samples (a backend that plays them needs
    /// them); clips read before keep what they had.
    void SetKeepSamples(bool keepSamples) { keepSamples_ = keepSamples; }

    /// The clip called `name`, added earlier or read now; null when there is none.
    const AudioClip* Find(std::string_view name);
    /// Adds a clip and returns it; valid for the library's life. Refused (null, logged) when the
    /// name is not a valid clip name or a clip of that name exists already.
    const AudioClip* Add(AudioClip clip);

private:
    const AudioClip* Read(std::string_view name);
    const AudioClip* ReadStreamed(std::string key, const std::filesystem::path& path);
    /// Logs why the clip cannot be read and remembers the name as unreadable; returns null.
    const AudioClip* Refuse(std::string key, const std::filesystem::path& path, const std::string& problem);

    std::filesystem::path folder_;
    bool keepSamples_ = false;
    std::map<std::string, std::unique_ptr<AudioClip>, std::less<>> clips_;
    std::set<std::string, std::less<>> unreadable_;
};

/// Why a source went quiet, for the backend.
enum class AudioHaltReason : std::int32_t {
    Stopped = 0, ///< Stop, SetClip, or the source stopped being active and enabled
    Paused = 1,
    Ended = 2, ///< a clip that does not loop reached its end
};

/// A clip that a source plays on top of its own clip, fire and forget.
struct AudioOneShot {
    const AudioClip* clip = nullptr;
    float volumeScale = 1.0f; ///< multiplies the source's volume
    float time = 0.0f;        ///< seconds played so far
};

/// Plays clips on a scene object. Scene data names the clip ("clip": "sfx/pickup"); the name is
/// looked up in the scene's clip library when the source enters a scene. Playback advances in the
/// audio service's step on real (unscaled) time, as sound does: a paused game still hears music.
/// A source that becomes active and enabled plays its clip when playOnAwake is set; one that stops
/// being active and enabled stops, one-shots included.
class AudioSource : public Component {
public:
    static void Describe(ComponentTypeBuilder<AudioSource>& type);

    AudioSource() = default;
    /// Copies the settings and the clip; playback state starts fresh.
    AudioSource(const AudioSource& other);
    ~AudioSource() override;

    // --- Queries -------------------------------------------------------------------------------

    /// The clip, or null when none is set or its name was not found.
    const AudioClip* clip() const { return clip_; }
    /// The clip's name as scene data or SetClip gave it ("" for none).
    const std::string& clipName() const { return clipName_; }
    /// 0 (silent) to 1 (full).
    float volume() const { return volume_; }
    /// Playback speed and pitch: 1 normal, 0 holds playback still, at most 3.
    float pitch() const { return pitch_; }
    bool loop() const { return loop_; }
    bool playOnAwake() const { return playOnAwake_; }
    /// Whether the clip is playing (not stopped, not paused); one-shots do not count.
    bool isPlaying() const { return playing_; }
    bool isPaused() const { return paused_; }
    /// Playback position in the clip, seconds; 0 when stopped.
    float time() const { return time_; }
    /// One-shots still sounding, oldest first.
    const std::vector<AudioOneShot>& oneShots() const { return oneShots_; }

    // --- Commands ------------------------------------------------------------------------------

    /// Sets the clip played by Play (null for none). A different clip stops the one playing.
    void SetClip(const AudioClip* clip);
    /// Clamped to 0..1; a non-finite volume is refused and the old one kept.
    void SetVolume(float volume);
    /// Clamped to 0..3; a non-finite pitch is refused and the old one kept.
    void SetPitch(float pitch);
    void SetLoop(bool loop) { loop_ = loop; }
    void SetPlayOnAwake(bool playOnAwake) { playOnAwake_ = playOnAwake; }
    /// Moves the playback position, clamped to the clip; ignored without a clip.
    void SetTime(float seconds);

    /// Plays the clip from its start, cutting what it was playing. Does nothing without a clip
    /// (the first such call on a source with no clip named logs one warning) or while the source
    /// is not active and enabled.
    void Play();
    /// Stops the clip (position back to 0) and every one-shot.
    void Stop();
    /// Holds the clip where it is; UnPause goes on from there. One-shots are not held.
    void Pause();
    void UnPause();
    /// Plays `clip` once on top of whatever plays, at volume × volumeScale (volumeScale clamped to
    /// 0..1, non-finite refused), at the source's pitch. Does nothing while the source is not
    /// active and enabled.
    void PlayOneShot(const AudioClip& clip, float volumeScale = 1.0f);

protected:
    void OnAttached() override;
    void OnDetached() override;
    void OnActivationChanged(bool activeAndEnabled) override;

private:
    friend class AudioService;
    friend AudioService& InstallAudio(Scene& scene, AudioClipLibrary clips);

    void ResolveClip();
    /// Moves playback on by `seconds` of real time (scaled by pitch); true when the clip ended.
    bool Advance(float seconds);
    void Halt(AudioHaltReason reason);

    std::string clipName_;
    const AudioClip* clip_ = nullptr;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    bool loop_ = false;
    bool playOnAwake_ = true;
    bool playing_ = false;
    bool paused_ = false;
    bool warnedNoClip_ = false;
    float time_ = 0.0f;
    std::vector<AudioOneShot> oneShots_;
    AudioService* service_ = nullptr;
};

/// What makes the sound. The service calls it on the frame thread as sources change; the backend
/// reads the rest (volume, pitch, loop) from the source in Update. A backend must not change sources.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    /// The source's clip (re)starts at source.time(): Play, UnPause, SetTime while playing.
    virtual void SourcePlayed(const AudioSource& /*source*/) {}
    /// The source's clip stopped sounding.
    virtual void SourceHalted(const AudioSource& /*source*/, AudioHaltReason /*reason*/) {}
    /// A one-shot starts on the source; the source's last one-shot is the new one.
    virtual void OneShotPlayed(const AudioSource& /*source*/, const AudioOneShot& /*shot*/) {}
    /// The source's one-shots were cut (Stop, deactivation).
    virtual void OneShotsStopped(const AudioSource& /*source*/) {}
    /// The source left the scene; it is quiet by now and is not mentioned again.
    virtual void SourceRemoved(const AudioSource& /*source*/) {}
    /// Once per frame after playback advanced: every source in the scene, playing or not.
    virtual void Update(const std::vector<AudioSource*>& /*sources*/) {}
};

/// Advances every source of one scene once per frame and tells the backend. Also owns the
/// scene's clip library.
class AudioService : public SceneService {
public:
    /// The scene's service, or null when none is installed.
    static AudioService* Of(const Scene& scene);

    explicit AudioService(AudioClipLibrary clips = AudioClipLibrary());
    ~AudioService() override;
    AudioService(const AudioService&) = delete;
    AudioService& operator=(const AudioService&) = delete;

    AudioClipLibrary& clips() { return clips_; }
    /// Sources in the scene, in the order they entered it.
    const std::vector<AudioSource*>& sources() const { return sources_; }
    /// The backend, or null for silence.
    AudioBackend* backend() const { return backend_.get(); }

    /// Replaces the backend (null: silent). The new backend hears SourcePlayed for every source
    /// playing now; one-shots already sounding are not replayed.
    void SetBackend(std::unique_ptr<AudioBackend> backend);

    /// Advances playback by the frame's real time and updates the backend.
    void AnimationStep(Scene& scene, float deltaTime) override;

private:
    friend class AudioSource;
    friend AudioService& InstallAudio(Scene& scene, AudioClipLibrary clips);
    void Register(AudioSource& source);
    void Unregister(AudioSource& source);

    AudioClipLibrary clips_;
    std::vector<AudioSource*> sources_;
    std::unique_ptr<AudioBackend> backend_;
};

/// Installs the audio service into `scene` with its clip library (normally reading assets/sounds;
/// the default reads no files, so clips must be added) and picks up the sources the scene
/// already holds. When a service is there already it is returned unchanged and `clips` dropped.
AudioService& InstallAudio(Scene& scene, AudioClipLibrary clips = AudioClipLibrary());

/// The clip called `name` in the scene's clip library; null when no audio service is installed
/// or there is no such clip. Game code resolves clip names once, at set-up.
const AudioClip* FindAudioClip(const Scene& scene, std::string_view name);

/// Reads every sound file under `soundsFolder` (.wav whole; .ogg page by page and decoded to its
/// end) and returns one line per broken file, naming it (relative to the folder's parent, e.g.
/// "sounds/music/x.ogg") and the problem; sorted, empty when all are sound or there is no folder.
std::vector<std::string> CheckSoundFiles(const std::filesystem::path& soundsFolder);

/// Adds "AudioSource" to the registry.
void RegisterAudioComponents(ComponentRegistry& registry);

} // namespace dino
