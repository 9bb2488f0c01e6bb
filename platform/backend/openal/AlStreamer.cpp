/*
 * Plays sound files through OpenAL sources by decoding them in chunks on a thread of its own.
 * Callers put commands in a list under the mutex; Run takes the list, applies it in order, then
 * tops up the queue of each active stream. A voice lent to Start belongs to the audio thread until
 * End, or a failed Begin, puts it in the returned list for the caller to collect. Problems travel
 * back the same way, as text.
 */
#include "platform/backend/openal/AlStreamer.h"

#include <algorithm>
#include <chrono>

#include "platform/internal/audio/VorbisStream.h"

namespace dino {

namespace {

// How often the audio thread looks at its streams; a quarter of a chunk's worth keeps the queue
// full with room to spare.
constexpr auto kServiceInterval = std::chrono::milliseconds(10);

} // namespace

// Stop uses only the id, and Pause and Resume use neither id nor voice because they apply to every
// active stream; the remaining fields matter to Start alone.
struct AlStreamer::Command {
    enum class Kind { Start, Stop, Pause, Resume };
    Kind kind = Kind::Start;
    StreamId id = 0;
    ALuint voice = 0;
    std::filesystem::path file;
    double offset = 0.0;
    bool loop = false;
    float gain = 1.0f;
    float pitch = 1.0f;
};

// The buffers belong to the stream from Begin to End, including those no longer queued on the
// voice. One scratch chunk serves them all, since alBufferData copies it.
struct AlStreamer::Stream {
    StreamId id = 0;
    ALuint voice = 0;
    VorbisStream decoder;
    std::vector<ALuint> buffers;
    std::vector<std::int16_t> scratch;
    ALenum format = AL_FORMAT_STEREO16;
    bool loop = false;
    bool drained = false; // the file is decoded to its end; the voice plays what is queued
};

// Two buffers are the least that let one play while the other is refilled; arguments of 1 and 500
// become 2 and 1024.
AlStreamer::AlStreamer(int buffersPerStream, int chunkFrames)
    : buffersPerStream_(std::max(2, buffersPerStream)), chunkFrames_(std::max(1024, chunkFrames)),
      thread_([this] { Run(); }) {}

AlStreamer::~AlStreamer() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    // The lock is released before the join because the audio thread needs it to see quit_ and
    // again in End.
    wake_.notify_one();
    thread_.join();
}

AlStreamer::StreamId AlStreamer::Start(ALuint voice, std::filesystem::path file, double offsetSeconds, bool loop,
                                       float gain, float pitch) {
    Command command;
    command.kind = Command::Kind::Start;
    command.id = nextId_++;
    command.voice = voice;
    command.file = std::move(file);
    command.offset = offsetSeconds;
    command.loop = loop;
    command.gain = gain;
    command.pitch = pitch;
    const StreamId id = command.id;
    {
        std::lock_guard lock(mutex_);
        commands_.push_back(std::move(command));
    }
    wake_.notify_one();
    return id;
}

// Doesn't wake the thread, so the stop takes effect at its next round, normally within the service
// interval. The voice stays in use until TakeReturnedVoices hands it back.
void AlStreamer::Stop(StreamId stream) {
    Command command;
    command.kind = Command::Kind::Stop;
    command.id = stream;
    std::lock_guard lock(mutex_);
    commands_.push_back(std::move(command));
}

void AlStreamer::SetPaused(bool paused) {
    Command command;
    command.kind = paused ? Command::Kind::Pause : Command::Kind::Resume;
    {
        std::lock_guard lock(mutex_);
        commands_.push_back(std::move(command));
    }
    wake_.notify_one();
}

void AlStreamer::TakeReturnedVoices(std::vector<ALuint>& out) {
    std::lock_guard lock(mutex_);
    out.insert(out.end(), returned_.begin(), returned_.end());
    returned_.clear();
}

void AlStreamer::TakeProblems(std::vector<std::string>& out) {
    std::lock_guard lock(mutex_);
    for (std::string& problem : problems_) {
        out.push_back(std::move(problem));
    }
    problems_.clear();
}

void AlStreamer::Run() {
    std::vector<Command> batch;
    while (true) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, kServiceInterval, [this] { return quit_ || !commands_.empty(); });
            if (quit_) {
                break;
            }
            // The batch is empty here, so the swap also clears the shared list. Files are then
            // opened and decoded without the lock, and callers needn't wait for that.
            batch.swap(commands_);
        }
        for (Command& command : batch) {
            Apply(command);
        }
        batch.clear();
        for (std::size_t i = 0; i < active_.size();) {
            if (Service(*active_[i])) {
                ++i;
                continue;
            }
            End(*active_[i]);
            // The next stream slides into slot i, so the index stays put.
            active_.erase(active_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    while (!active_.empty()) {
        End(*active_.back());
        active_.pop_back();
    }
}

void AlStreamer::Apply(Command& command) {
    switch (command.kind) {
    case Command::Kind::Start:
        Begin(command);
        break;
    case Command::Kind::Stop: {
        const auto at = std::find_if(active_.begin(), active_.end(),
                                     [&](const std::unique_ptr<Stream>& s) { return s->id == command.id; });
        // A stream that has already played out is gone from the list, and a late Stop for it does
        // nothing.
        if (at != active_.end()) {
            End(**at);
            active_.erase(at);
        }
        break;
    }
    case Command::Kind::Pause:
        paused_ = true;
        for (const auto& stream : active_) {
            alSourcePause(stream->voice);
        }
        break;
    case Command::Kind::Resume:
        paused_ = false;
        for (const auto& stream : active_) {
            alSourcePlay(stream->voice);
        }
        break;
    }
}

void AlStreamer::Begin(Command& command) {
    auto stream = std::make_unique<Stream>();
    stream->id = command.id;
    stream->voice = command.voice;
    stream->loop = command.loop;
    std::string problem = stream->decoder.Open(command.file);
    if (problem.empty() && command.offset > 0.0 && !stream->decoder.Seek(command.offset)) {
        problem = "cannot move to the playing position";
    }
    if (!problem.empty()) {
        // The voice goes straight back, as no buffer was made or attached and End won't run for
        // it.
        std::lock_guard lock(mutex_);
        problems_.push_back(command.file.string() + ": " + problem + "; it stays silent");
        returned_.push_back(command.voice);
        return;
    }
    const int channels = stream->decoder.info().channels;
    stream->format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    stream->scratch.resize(static_cast<std::size_t>(chunkFrames_ * channels));
    stream->buffers.resize(static_cast<std::size_t>(buffersPerStream_));
    alGenBuffers(buffersPerStream_, stream->buffers.data());
    alSourcef(stream->voice, AL_GAIN, command.gain);
    alSourcef(stream->voice, AL_PITCH, command.pitch);
    // Looping is done by seeking the decoder in Fill; a source that loops by itself would repeat
    // its queue and never report buffers as processed.
    alSourcei(stream->voice, AL_LOOPING, AL_FALSE);
    int queued = 0;
    // A short file may fill only some of the buffers; the rest stay unqueued until End deletes
    // them.
    for (const ALuint buffer : stream->buffers) {
        if (!Fill(*stream, buffer)) {
            break;
        }
        alSourceQueueBuffers(stream->voice, 1, &buffer);
        ++queued;
    }
    // A stream begun during a pause is only queued; Resume starts it.
    if (queued > 0 && !paused_) {
        alSourcePlay(stream->voice);
    }
    // Counts the queue buffers plus scratch: 2 buffers of 1024 stereo frames give 8192 + 4096 =
    // 12288 bytes. End must subtract the same sum.
    bufferBytes_ += stream->buffers.size() * stream->scratch.size() * sizeof(std::int16_t) +
                    stream->scratch.size() * sizeof(std::int16_t);
    ++streams_;
    active_.push_back(std::move(stream));
}

void AlStreamer::End(Stream& stream) {
    // The order matters: OpenAL refuses to detach the queue of a playing source or to delete
    // buffers still attached to one. The voice is returned last, with nothing of this stream left
    // on it.
    alSourceStop(stream.voice);
    alSourcei(stream.voice, AL_BUFFER, 0);
    alDeleteBuffers(static_cast<ALsizei>(stream.buffers.size()), stream.buffers.data());
    bufferBytes_ -= stream.buffers.size() * stream.scratch.size() * sizeof(std::int16_t) +
                    stream.scratch.size() * sizeof(std::int16_t);
    --streams_;
    std::lock_guard lock(mutex_);
    returned_.push_back(stream.voice);
}

bool AlStreamer::Service(Stream& stream) {
    // Without this, the state check below would restart a paused voice.
    if (paused_) {
        return true;
    }
    ALint processed = 0;
    alGetSourcei(stream.voice, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0; --processed) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(stream.voice, 1, &buffer);
        // Once drained, finished buffers are not queued again, so the queue shrinks to zero and
        // ends the stream.
        if (!stream.drained && Fill(stream, buffer)) {
            alSourceQueueBuffers(stream.voice, 1, &buffer);
        }
    }
    ALint queued = 0, state = 0;
    alGetSourcei(stream.voice, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(stream.voice, AL_SOURCE_STATE, &state);
    if (queued == 0) {
        return false; // played out; the game's source ends on its own clock
    }
    if (state != AL_PLAYING) {
        alSourcePlay(stream.voice); // the queue ran dry for a moment (a very slow machine)
    }
    return true;
}

// Fills one buffer, across the loop point if need be: with 1024-frame chunks and 1000 frames left,
// a looping stream takes the other 24 from the start. Without looping the buffer is just shorter,
// drained is set and the result is still true; false means not one frame was decoded.
bool AlStreamer::Fill(Stream& stream, ALuint buffer) {
    const int channels = stream.decoder.info().channels;
    int frames = 0;
    while (frames < chunkFrames_) {
        const int got = stream.decoder.Read(stream.scratch.data() + frames * channels, chunkFrames_ - frames);
        if (got > 0) {
            frames += got;
            continue;
        }
        // The end of the file (or damage past the checks): loop back or stop decoding.
        if (got == 0 && stream.loop && stream.decoder.Seek(0.0)) {
            continue;
        }
        stream.drained = true;
        break;
    }
    if (frames == 0) {
        return false;
    }
    alBufferData(buffer, stream.format, stream.scratch.data(),
                 static_cast<ALsizei>(frames * channels * sizeof(std::int16_t)), stream.decoder.info().sampleRate);
    return true;
}

} // namespace dino
