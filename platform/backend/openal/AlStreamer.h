#pragma once
// The audio thread: plays streamed clips on voices the frame thread lends it. Each stream keeps a
// few buffers queued on its voice and refills them as they finish playing, decoding the file a
// chunk at a time. The frame thread only posts commands and collects what came back (voices of
// ended streams, problems to log); it never waits on decoding or on a file.

#include <AL/al.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dino {

class AlStreamer {
public:
    using StreamId = std::uint64_t;

    AlStreamer(int buffersPerStream, int chunkFrames);
    ~AlStreamer();
    AlStreamer(const AlStreamer&) = delete;
    AlStreamer& operator=(const AlStreamer&) = delete;

    /// Plays `file` on `voice` from `offsetSeconds`; the voice is the stream's until Stop, and
    /// comes back through TakeReturnedVoices.
    StreamId Start(ALuint voice, std::filesystem::path file, double offsetSeconds, bool loop, float gain, float pitch);
    void Stop(StreamId stream);
    /// Holds every stream where it is (no decoding, voices paused), or plays them on.
    void SetPaused(bool paused);

    /// Voices whose streams have stopped, free for the pool again.
    void TakeReturnedVoices(std::vector<ALuint>& out);
    /// Problems met on the audio thread (a file that would not open), for the frame thread's log.
    void TakeProblems(std::vector<std::string>& out);

    int streamCount() const { return streams_.load(); }
    /// Bytes held by the queued buffers and decode scratch of every stream.
    std::size_t bufferBytes() const { return bufferBytes_.load(); }

private:
    struct Command;
    struct Stream;

    void Run();
    void Apply(Command& command);
    void Begin(Command& command);
    void End(Stream& stream);
    /// Refills the buffers the voice has finished with; false when the stream has played out.
    bool Service(Stream& stream);
    /// Decodes one chunk into `buffer`; false at the end of a stream that does not loop.
    bool Fill(Stream& stream, ALuint buffer);

    const int buffersPerStream_;
    const int chunkFrames_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Command> commands_;
    std::vector<ALuint> returned_;
    std::vector<std::string> problems_;
    bool quit_ = false;
    std::atomic<int> streams_{0};
    std::atomic<std::size_t> bufferBytes_{0};
    std::atomic<StreamId> nextId_{1};
    // Audio thread only.
    std::vector<std::unique_ptr<Stream>> active_;
    bool paused_ = false;
    std::thread thread_;
};

} // namespace dino
