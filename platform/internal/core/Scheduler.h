#pragma once
// Game-time queue of delayed calls, waiting stepped routines and delayed removals, run in the
// frame loop's routine pass. Entries run in order of due time, then of scheduling; an entry
// scheduled during a pass waits for the next pass, so a zero delay never loops.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/Routine.h"
#include "platform/SceneObject.h"

namespace dino {

class Behaviour;
class Scene;

class Scheduler {
public:
    using OperationKey = std::array<unsigned char, 16>;

    ~Scheduler();

    void AddCall(Behaviour& owner, const OperationKey& key, std::function<void(Behaviour&)> call, double due);
    void AddRoutine(Behaviour& owner, Routine::Handle routine, double due);
    void AddRemoval(ObjectHandle object, double due);
    /// Cancels the owner's delayed calls (all of them when key is null).
    void CancelCalls(Behaviour& owner, const OperationKey* key);
    bool HasCall(const Behaviour& owner, const OperationKey& key) const;
    /// Ends the owner's routines; a routine that is running right now ends when it next suspends.
    void KillRoutines(Behaviour& owner);
    /// Everything of the owner: its calls and routines.
    void KillAll(Behaviour& owner);
    /// Starts a routine: runs it up to its first wait.
    void Start(Behaviour& owner, Routine::Handle routine);
    /// Runs every entry due at `now` that was scheduled before this call.
    void RunDue(Scene& scene, double now);

private:
    enum class Kind : std::uint8_t { Call, Routine, Removal };
    struct Entry {
        double due = 0.0;
        std::uint64_t sequence = 0;
        Kind kind = Kind::Call;
        bool dead = false;
        Behaviour* owner = nullptr;
        OperationKey key{};
        std::function<void(Behaviour&)> call;
        Routine::Handle routine;
        ObjectHandle object;
    };
    struct Later {
        bool operator()(const Entry& a, const Entry& b) const {
            return a.due != b.due ? a.due > b.due : a.sequence > b.sequence;
        }
    };

    static int& PendingOf(Behaviour& owner);
    void Push(Entry entry);
    void Resume(Routine::Handle routine);
    template <class F>
    void MarkDead(Behaviour& owner, F&& matches);

    std::vector<Entry> heap_;
    std::uint64_t nextSequence_ = 1;
    Routine::Handle running_;
    bool runningKilled_ = false;
};

} // namespace dino
