/*
 * Renders a score to 16-bit stereo in two stages. Each part is first played into its own mono bus,
 * so that it can get its own level and position, then the buses are summed into left and right.
 * Buses and channels share one length, the loop plus a tail; the tail is folded back onto the
 * start before the peak is measured and the result scaled to integers.
 */
#include "tools/musicgen/Mixer.h"

#include <algorithm>
#include <cmath>

#include "tools/common/Pcg32.h"
#include "tools/musicgen/Voices.h"
#include "tools/sfxgen/SynthMath.h"

namespace dino::musicgen {
namespace {

using sfxgen::kSampleRate;

/// A part's place in the stereo field and its level.
struct Placement {
    double left = 1.0;
    double right = 1.0;
};

// Adds to what the channels already hold. Both must be at least as long as the bus, as nothing is
// checked here.
void MixInto(const Signal& bus, Placement place, std::vector<double>& left, std::vector<double>& right) {
    for (std::size_t i = 0; i < bus.size(); ++i) {
        left[i] += bus[i] * place.left;
        right[i] += bus[i] * place.right;
    }
}

/// Folds everything past `loopFrames` back onto the start of the loop.
void FoldTail(std::vector<double>& channel, std::size_t loopFrames) {
    // With a loop of 1000 frames, frame 1010 is added to frame 10. The modulo also covers a tail
    // longer than the loop, which wraps more than once.
    for (std::size_t i = loopFrames; i < channel.size(); ++i) {
        channel[i % loopFrames] += channel[i];
    }
    channel.resize(loopFrames);
}

/// A short room: two echoes, panned apart, low enough to only give the lead some air.
void AddRoom(Signal& bus, std::vector<double>& left, std::vector<double>& right) {
    // At 44100 Hz the echoes come 8246 and 11069 frames after the dry sound. Echoes that would
    // land past the end of the channel are dropped.
    const std::size_t delayLeft = static_cast<std::size_t>(0.187 * kSampleRate);
    const std::size_t delayRight = static_cast<std::size_t>(0.251 * kSampleRate);
    for (std::size_t i = 0; i < bus.size(); ++i) {
        if (i + delayLeft < left.size()) {
            left[i + delayLeft] += 0.22 * bus[i];
        }
        if (i + delayRight < right.size()) {
            right[i + delayRight] += 0.18 * bus[i];
        }
    }
}

} // namespace

StereoSamples Render(const TrackRecipe& recipe, const Score& score) {
    const double secondsPerBeat = 60.0 / recipe.tempo;
    // Rounded to the nearest frame the same way as note starts are. 160 beats at 112 beats per
    // minute give 3780000 frames.
    const auto loopFrames = static_cast<std::size_t>(score.beats * secondsPerBeat * kSampleRate + 0.5);
    const std::size_t frames = loopFrames + static_cast<std::size_t>(kTail * kSampleRate);

    Signal lead(frames, 0.0), chords(frames, 0.0), bass(frames, 0.0), kit(frames, 0.0), hats(frames, 0.0);
    for (const Note& note : score.melody) {
        RenderLead(recipe.lead, note, secondsPerBeat, lead);
    }
    for (const Note& note : score.chords) {
        RenderAccompaniment(recipe.accompaniment, note, secondsPerBeat, chords);
    }
    for (const Note& note : score.bass) {
        RenderBass(note, secondsPerBeat, bass);
    }
    // One generator, seeded from the recipe, serves all the drums in turn, so a track renders the
    // same each time. Adding a snare hit shifts the noise of every hi-hat and shaker hit after it.
    tools::Pcg32 noise(recipe.seed * 977u + 3u);
    for (std::size_t drum = 0; drum < score.drums.size(); ++drum) {
        const auto kind = static_cast<Drum>(drum);
        Signal& bus = kind == Drum::HiHat || kind == Drum::Shaker ? hats : kit;
        for (const Note& hit : score.drums[drum]) {
            RenderDrum(kind, hit, secondsPerBeat, noise, bus);
        }
    }

    std::vector<double> left(frames, 0.0), right(frames, 0.0);
    MixInto(lead, {0.8, 1.0}, left, right);
    // Has to run before the fold, so that echoes of the last notes also carry over to the loop's
    // start.
    AddRoom(lead, left, right);
    MixInto(chords, {1.0, 0.75}, left, right);
    MixInto(bass, {1.0, 1.0}, left, right);
    MixInto(kit, {0.9, 0.9}, left, right);
    MixInto(hats, {0.6, 0.9}, left, right);
    FoldTail(left, loopFrames);
    FoldTail(right, loopFrames);

    // Measured after folding, because the added tail can raise the peak. The tiny starting value
    // keeps a silent score from dividing by zero.
    double peak = 1e-9;
    for (std::size_t i = 0; i < loopFrames; ++i) {
        peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    }
    // One gain for both channels keeps the stereo balance. The loudest sample ends near 29200, so
    // rounding cannot overflow 16 bits.
    const double gain = sfxgen::DecibelsToGain(-1.0) * 32767.0 / peak;
    StereoSamples out;
    out.data.resize(loopFrames * 2);
    for (std::size_t i = 0; i < loopFrames; ++i) {
        out.data[2 * i] = static_cast<std::int16_t>(std::lround(left[i] * gain));
        out.data[2 * i + 1] = static_cast<std::int16_t>(std::lround(right[i] * gain));
    }
    return out;
}

} // namespace dino::musicgen
