#pragma once
// Reading OGG Vorbis files: checking one whole (for the clip library and --check-assets), and
// decoding one a chunk at a time (for a backend that streams music instead of holding it decoded).
// A stream belongs to one thread at a time.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace dino {

struct VorbisInfo {
    std::int32_t sampleRate = 0;
    std::int32_t channels = 0;
    std::int64_t frames = 0;

    float Seconds() const {
        return sampleRate > 0 ? static_cast<float>(static_cast<double>(frames) / sampleRate) : 0.0f;
    }
};

/// Checks the OGG Vorbis file at `path` and reads its format and length into `info`. Every page
/// is read and its checksum tested, so a file cut short or damaged anywhere is found; the audio
/// itself is not decoded. Returns "" or what is wrong with the file (`info` then unchanged).
std::string ReadVorbisInfo(const std::filesystem::path& path, VorbisInfo& info);

/// Decodes one OGG Vorbis file into interleaved 16-bit samples, a chunk at a time.
class VorbisStream {
public:
    VorbisStream();
    ~VorbisStream();
    VorbisStream(const VorbisStream&) = delete;
    VorbisStream& operator=(const VorbisStream&) = delete;

    /// Opens the file; "" or the problem. A stream opens one file in its life.
    std::string Open(const std::filesystem::path& path);
    const VorbisInfo& info() const { return info_; }

    /// Moves to `seconds` from the start (clamped to the file); false when the file cannot seek.
    bool Seek(double seconds);
    /// Decodes up to `frames` frames into `out` (frames × channels values). Returns the frames
    /// written: fewer only at the end of the file, 0 there; -1 when the data is damaged.
    int Read(std::int16_t* out, int frames);

private:
    struct Decoder;
    std::unique_ptr<Decoder> decoder_;
    VorbisInfo info_;
};

} // namespace dino
