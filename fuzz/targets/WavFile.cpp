// The WAV reader, header only and with samples.
#include "platform/internal/audio/WavFile.h"
#include "fuzz/targets/FuzzSupport.h"

namespace dino::fuzz {

DINO_FUZZ_ENTRY(FuzzWavFile) {
    const auto file = ScratchDir() / "fuzz.wav";
    WriteInput(file, data, size);
    WavInfo info;
    AudioSamples samples;
    ReadWavFile(file, size % 2 == 0, info, samples);
    return 0;
}

} // namespace dino::fuzz
