/*
 * Checks and decodes OGG Vorbis files with libogg and vorbisfile. ReadVorbisInfo first runs
 * through the pages of the container and then opens the file with a temporary stream to get its
 * format. VorbisStream keeps the decoder open so that a caller can seek and read chunk by chunk
 * after one successful Open. Problems are returned as text, with an empty string for success.
 */
#include "platform/internal/audio/VorbisStream.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

#include <fmt/format.h>
#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

namespace dino {
namespace {

constexpr std::int32_t kMaxChannels = 2;
constexpr std::int32_t kMaxSampleRate = 384000;
constexpr std::size_t kReadSize = 64 * 1024;

/// Reads every page of the file: checksums, continuity and a closing end-of-stream page.
std::string CheckPages(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return "cannot be opened";
    }
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    ogg_page page;
    std::int64_t pages = 0;
    bool ended = false;
    std::string problem;
    while (problem.empty()) {
        // Gives 1 for a whole page, 0 when more data is needed and a negative value when bytes had
        // to be skipped to find a page.
        const int result = ogg_sync_pageout(&sync, &page);
        if (result == 1) {
            // ended still describes the page before this one, so any page after an end-of-stream
            // page is refused.
            if (ended) {
                problem = "data follows the end of the stream";
            }
            ended = ogg_page_eos(&page) != 0;
            ++pages;
            continue;
        }
        if (result < 0 && pages == 0) {
            problem = "not an OGG file (it does not start with an OGG page)";
            break;
        }
        if (result < 0) {
            problem = fmt::format("damaged data after page {} (a checksum or page header is wrong)", pages);
            break;
        }
        char* buffer = ogg_sync_buffer(&sync, static_cast<long>(kReadSize));
        in.read(buffer, static_cast<std::streamsize>(kReadSize));
        const std::streamsize got = in.gcount();
        if (got <= 0) {
            break;
        }
        ogg_sync_wrote(&sync, static_cast<long>(got));
    }
    // Bytes left in the buffer after the last whole page mean that a further page was begun but
    // not finished. This has to be read before ogg_sync_clear resets the state.
    const bool leftover = sync.fill > sync.returned;
    ogg_sync_clear(&sync);
    if (!problem.empty()) {
        return problem;
    }
    if (pages == 0) {
        return "not an OGG file (no page found)";
    }
    if (!ended || leftover) {
        return "cut short: the stream does not reach its last page";
    }
    return {};
}

std::string CheckFormat(const VorbisInfo& info) {
    if (info.channels < 1 || info.channels > kMaxChannels) {
        return fmt::format("{} channels (1 or 2 are supported)", info.channels);
    }
    if (info.sampleRate < 1 || info.sampleRate > kMaxSampleRate) {
        return fmt::format("sample rate {} (1 to {} are supported)", info.sampleRate, kMaxSampleRate);
    }
    if (info.frames <= 0) {
        return "holds no samples";
    }
    return {};
}

std::string OpenProblem(int code) {
    switch (code) {
    case OV_ENOTVORBIS:
        return "not Vorbis audio";
    case OV_EBADHEADER:
        return "damaged Vorbis header";
    case OV_EVERSION:
        return "unsupported Vorbis version";
    case OV_EREAD:
        return "cannot be read";
    default:
        return fmt::format("not a readable OGG Vorbis file (error {})", code);
    }
}

} // namespace

// Keeps the vorbisfile types out of the header. The open flag makes sure ov_clear runs just for a
// file that ov_fopen opened successfully.
struct VorbisStream::Decoder {
    OggVorbis_File file{};
    bool open = false;
    ~Decoder() {
        if (open) {
            ov_clear(&file);
        }
    }
};

VorbisStream::VorbisStream() : decoder_(std::make_unique<Decoder>()) {}
VorbisStream::~VorbisStream() = default;

std::string VorbisStream::Open(const std::filesystem::path& path) {
    if (decoder_->open) {
        return "a stream opens one file";
    }
    const int code = ov_fopen(path.c_str(), &decoder_->file);
    if (code != 0) {
        return OpenProblem(code);
    }
    decoder_->open = true;
    const vorbis_info* format = ov_info(&decoder_->file, -1);
    VorbisInfo info;
    // The rate is a long, so it is capped before the cast to keep it from wrapping. A capped value
    // is still above kMaxSampleRate and is refused by CheckFormat.
    info.sampleRate = format != nullptr ? static_cast<std::int32_t>(std::min<long>(format->rate, 0x7fffffff)) : 0;
    info.channels = format != nullptr ? format->channels : 0;
    const ogg_int64_t total = ov_pcm_total(&decoder_->file, -1);
    // ov_pcm_total returns a negative code when the length is unknown; as 0 frames, it makes
    // CheckFormat refuse the file.
    info.frames = total > 0 ? total : 0;
    if (std::string problem = CheckFormat(info); !problem.empty()) {
        return problem;
    }
    // Set only once the format is accepted. After a refused format the decoder is open but info_
    // is still zero, which makes Read return -1 and Seek return false.
    info_ = info;
    return {};
}

bool VorbisStream::Seek(double seconds) {
    if (!decoder_->open || info_.sampleRate <= 0) {
        return false;
    }
    // At 48000 Hz, 1.5 seconds become frame 72000. Seconds() is a float and may round up past the
    // real end, so the frame is also limited to info_.frames below.
    const auto frame = static_cast<ogg_int64_t>(std::clamp(seconds, 0.0, info_.Seconds() + 0.0) * info_.sampleRate);
    return ov_pcm_seek(&decoder_->file, std::min<ogg_int64_t>(frame, info_.frames)) == 0;
}

int VorbisStream::Read(std::int16_t* out, int frames) {
    if (!decoder_->open || info_.channels <= 0) {
        return -1;
    }
    const int frameBytes = info_.channels * 2;
    char* bytes = reinterpret_cast<char*>(out);
    int done = 0;
    int section = 0;
    // One ov_read call often returns less than asked for, so the loop goes on until the chunk is
    // full or the file ends.
    while (done < frames) {
        // The last numbers ask for little-endian, 16-bit, signed samples. Sizes are in bytes: 1024
        // bytes of stereo are 256 frames.
        const long got =
            ov_read(&decoder_->file, bytes + done * frameBytes, (frames - done) * frameBytes, 0, 2, 1, &section);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (got == OV_HOLE) {
                continue; // a lost page: skip the gap, as a player does
            }
            return -1;
        }
        done += static_cast<int>(got / frameBytes);
    }
    return done;
}

std::string ReadVorbisInfo(const std::filesystem::path& path, VorbisInfo& info) {
    // Must come before decoding, because Read skips over lost pages and would not report them.
    if (std::string problem = CheckPages(path); !problem.empty()) {
        return problem;
    }
    VorbisStream stream;
    if (std::string problem = stream.Open(path); !problem.empty()) {
        return problem;
    }
    info = stream.info();
    return {};
}

} // namespace dino
