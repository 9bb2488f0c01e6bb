/*
 * Drives libvorbis and libogg to turn interleaved 16-bit samples into an Ogg file. Samples go in
 * by chunks; the encoder groups them into blocks, blocks become packets, and packets are collected
 * into pages that are written as they fill. Everything goes to a neighbouring partial file, which
 * is renamed to the real path only after all writes have succeeded.
 */
#include "tools/musicgen/VorbisWriter.h"

#include <fstream>

#include <vorbis/vorbisenc.h>

#include "tools/sfxgen/Synth.h"

namespace dino::musicgen {
namespace {

constexpr int kChunkFrames = 4096;
// A fixed stream serial number: the same samples give the same file.
constexpr int kSerial = 0x44494e4f;

// Owns the library state for one stream. Call Start once, then Feed as often as needed, then
// Finish; Feed and Finish must not follow a failed Start. It cannot be copied, because the library
// structs hold raw pointers to memory that the destructor frees.
class Encoder {
public:
    Encoder() {
        vorbis_info_init(&info_);
        vorbis_comment_init(&comment_);
    }
    ~Encoder() {
        // The stream, block and analysis state exist only once Start has accepted the settings.
        // They are cleared before the info struct, which the analysis state points to.
        if (started_) {
            ogg_stream_clear(&stream_);
            vorbis_block_clear(&block_);
            vorbis_dsp_clear(&dsp_);
        }
        vorbis_comment_clear(&comment_);
        vorbis_info_clear(&info_);
    }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // Returns an empty string on success.
    std::string Start(float quality, std::ofstream& out) {
        if (vorbis_encode_init_vbr(&info_, 2, sfxgen::kSampleRate, quality) != 0) {
            return "the encoder refused its settings";
        }
        vorbis_comment_add_tag(&comment_, "TITLE", "Dino Grove music");
        vorbis_analysis_init(&dsp_, &info_);
        vorbis_block_init(&dsp_, &block_);
        ogg_stream_init(&stream_, kSerial);
        started_ = true;
        ogg_packet header, commentPacket, codebooks;
        vorbis_analysis_headerout(&dsp_, &comment_, &header, &commentPacket, &codebooks);
        ogg_stream_packetin(&stream_, &header);
        ogg_stream_packetin(&stream_, &commentPacket);
        ogg_stream_packetin(&stream_, &codebooks);
        ogg_page page;
        // Flushing forces the three header packets out even though their page is not full. Vorbis
        // requires audio to begin on a fresh page.
        while (ogg_stream_flush(&stream_, &page) != 0) {
            WritePage(page, out);
        }
        return {};
    }

    void Feed(const std::int16_t* interleaved, int frames, std::ofstream& out) {
        float** buffer = vorbis_analysis_buffer(&dsp_, frames);
        for (int i = 0; i < frames; ++i) {
            // Dividing by 32768 maps the 16-bit range to -1 up to just below 1: -32768 becomes
            // -1.0 and 16384 becomes 0.5.
            buffer[0][i] = static_cast<float>(interleaved[2 * i]) / 32768.0f;
            buffer[1][i] = static_cast<float>(interleaved[2 * i + 1]) / 32768.0f;
        }
        vorbis_analysis_wrote(&dsp_, frames);
        Drain(out);
    }

    void Finish(std::ofstream& out) {
        // Zero frames tells the encoder that the input has ended. It then releases what it still
        // holds and marks the last packet, which makes libogg give out the final page even if it
        // is not full.
        vorbis_analysis_wrote(&dsp_, 0);
        Drain(out);
    }

private:
    void Drain(std::ofstream& out) {
        // A chunk need not match a block: one call may yield several blocks or none, and leftover
        // samples wait for the next call.
        while (vorbis_analysis_blockout(&dsp_, &block_) == 1) {
            vorbis_analysis(&block_, nullptr);
            vorbis_bitrate_addblock(&block_);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp_, &packet) != 0) {
                ogg_stream_packetin(&stream_, &packet);
                ogg_page page;
                while (ogg_stream_pageout(&stream_, &page) != 0) {
                    WritePage(page, out);
                }
            }
        }
    }
    static void WritePage(const ogg_page& page, std::ofstream& out) {
        out.write(reinterpret_cast<const char*>(page.header), page.header_len);
        out.write(reinterpret_cast<const char*>(page.body), page.body_len);
    }

    vorbis_info info_{};
    vorbis_comment comment_{};
    vorbis_dsp_state dsp_{};
    vorbis_block block_{};
    ogg_stream_state stream_{};
    bool started_ = false;
};

} // namespace

std::string WriteVorbis(const std::filesystem::path& path, const StereoSamples& samples, float quality) {
    // Kept in the same folder so that the rename stays within one file system.
    const std::filesystem::path partial = path.string() + ".partial";
    {
        // The enclosing block closes the file before it is renamed.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out) {
            return "cannot write " + partial.string();
        }
        Encoder encoder;
        if (std::string problem = encoder.Start(quality, out); !problem.empty()) {
            return problem;
        }
        const int frames = static_cast<int>(samples.frames());
        // 10000 frames are fed as 4096, 4096 and 1808. The offset is doubled because each frame
        // holds two samples.
        for (int at = 0; at < frames; at += kChunkFrames) {
            encoder.Feed(samples.data.data() + 2 * static_cast<std::size_t>(at), std::min(kChunkFrames, frames - at),
                         out);
        }
        encoder.Finish(out);
        // A failed write leaves the stream in its error state, so this one check covers every page
        // written above.
        if (!out.flush()) {
            return "cannot write " + partial.string();
        }
    }
    std::error_code error;
    std::filesystem::rename(partial, path, error);
    return error ? "cannot move " + partial.string() + " into place: " + error.message() : std::string{};
}

} // namespace dino::musicgen
