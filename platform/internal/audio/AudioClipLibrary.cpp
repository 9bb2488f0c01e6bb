/*
 * Finds audio clips by name and reads each from the sounds folder the first time it is asked for.
 * Both outcomes are remembered: a read clip stays in clips_, a failed name goes into unreadable_,
 * so neither the file access nor the error message repeats on later lookups. WAV files are read up
 * front, while Ogg files only have their details read and keep a path to stream from. Clips are
 * held through unique_ptr, so a returned pointer survives the adding of further clips.
 */
#include "platform/Audio.h"

#include <cmath>

#include <fmt/format.h>

#include "platform/Log.h"
#include "platform/internal/audio/VorbisStream.h"
#include "platform/internal/audio/WavFile.h"

namespace dino {
namespace {

constexpr std::size_t kMaxClipNameLength = 200;

bool IsNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

bool IsValidSegment(std::string_view segment) {
    if (segment.empty() || segment == "." || segment == "..") {
        return false;
    }
    for (const char c : segment) {
        if (!IsNameCharacter(c)) {
            return false;
        }
    }
    return true;
}

} // namespace

// A negative or non-finite length becomes 0.
AudioClip::AudioClip(std::string name, float length, AudioSamples samples)
    : name_(std::move(name)), length_(std::isfinite(length) && length > 0.0f ? length : 0.0f),
      samples_(std::move(samples)) {}

AudioClip AudioClip::Streamed(std::string name, float length, std::filesystem::path file) {
    AudioClip clip(std::move(name), length);
    clip.streamFile_ = std::move(file);
    return clip;
}

// A name is one or more segments joined by '/', each checked separately: "ui/click" gives "ui" and
// "click". A slash at the start or end, or two in a row, leaves an empty segment, which is
// refused.
bool IsValidClipName(std::string_view name) {
    if (name.empty() || name.size() > kMaxClipNameLength) {
        return false;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = name.find('/', start);
        const std::string_view segment = name.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (!IsValidSegment(segment)) {
            return false;
        }
        if (slash == std::string_view::npos) {
            return true;
        }
        start = slash + 1;
    }
}

AudioClipLibrary::AudioClipLibrary(std::filesystem::path folder, bool keepSamples)
    : folder_(std::move(folder)), keepSamples_(keepSamples) {}

const AudioClip* AudioClipLibrary::Find(std::string_view name) {
    if (const auto found = clips_.find(name); found != clips_.end()) {
        return found->second.get();
    }
    // Tested after clips_, so a clip added by hand is found even if reading that name once failed.
    if (unreadable_.contains(name)) {
        return nullptr;
    }
    if (folder_.empty()) {
        Log::Error(fmt::format("Audio clip '{}': no such clip (no sounds folder to read it from)", name));
        unreadable_.emplace(name);
        return nullptr;
    }
    return Read(name);
}

const AudioClip* AudioClipLibrary::Add(AudioClip clip) {
    if (!IsValidClipName(clip.name())) {
        Log::Error(fmt::format("Audio clip '{}' not added: not a valid clip name", clip.name()));
        return nullptr;
    }
    if (clips_.contains(clip.name())) {
        Log::Error(fmt::format("Audio clip '{}' not added: a clip of that name exists", clip.name()));
        return nullptr;
    }
    // Forgets an earlier failure, since the name now has a clip.
    unreadable_.erase(clip.name());
    // Copied because the clip itself, name included, is moved away two lines below.
    std::string name = clip.name();
    auto& slot = clips_[std::move(name)];
    slot = std::make_unique<AudioClip>(std::move(clip));
    return slot.get();
}

const AudioClip* AudioClipLibrary::Read(std::string_view name) {
    std::string key(name);
    // Must come before the paths are built. A ".." segment could climb out of the folder, and a
    // leading slash would make the path absolute, which replaces folder_ in the join.
    if (!IsValidClipName(name)) {
        Log::Error(fmt::format("Audio clip '{}': not a valid clip name", key));
        unreadable_.insert(std::move(key));
        return nullptr;
    }
    const std::filesystem::path wavPath = folder_ / (key + ".wav");
    const std::filesystem::path oggPath = folder_ / (key + ".ogg");
    std::error_code ignored;
    // Ogg is used only when no WAV exists; with both files, or neither, the WAV branch runs.
    if (!std::filesystem::exists(wavPath, ignored) && std::filesystem::exists(oggPath, ignored)) {
        return ReadStreamed(key, oggPath);
    }
    WavInfo info;
    AudioSamples samples;
    if (std::string problem = ReadWavFile(wavPath, keepSamples_, info, samples); !problem.empty()) {
        return Refuse(std::move(key), wavPath, problem);
    }
    if (info.frames == 0) {
        // Kept, so that what names it still finds a clip: it simply sounds like nothing.
        Log::Warning(fmt::format("Audio clip '{}': {}: holds no samples; it plays as silence", key, wavPath.string()));
    }
    // The slot is created only after a successful read. An empty one left by a failure would make
    // Find return null without marking the name unreadable.
    auto& slot = clips_[key];
    slot = std::make_unique<AudioClip>(key, info.Seconds(), std::move(samples));
    return slot.get();
}

const AudioClip* AudioClipLibrary::ReadStreamed(std::string key, const std::filesystem::path& path) {
    VorbisInfo info;
    if (std::string problem = ReadVorbisInfo(path, info); !problem.empty()) {
        return Refuse(std::move(key), path, problem);
    }
    auto& slot = clips_[key];
    slot = std::make_unique<AudioClip>(AudioClip::Streamed(key, info.Seconds(), path));
    return slot.get();
}

// The common end of a failed read: logs the problem, marks the name and returns null, so callers
// can return its result directly.
const AudioClip* AudioClipLibrary::Refuse(std::string key, const std::filesystem::path& path,
                                          const std::string& problem) {
    Log::Error(fmt::format("Audio clip '{}': {}: {}", key, path.string(), problem));
    unreadable_.insert(std::move(key));
    return nullptr;
}

} // namespace dino
