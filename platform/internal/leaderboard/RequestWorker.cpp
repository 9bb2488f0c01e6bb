/*
 * Runs queued jobs on one thread, taking each out under the lock and running it outside, so Submit
 * never waits for an exchange.
 */
#include "platform/internal/leaderboard/RequestWorker.h"

#include <exception>

#include "platform/Log.h"

namespace dino {

// The thread is the last member declared, so everything Run uses exists before it starts.
RequestWorker::RequestWorker(std::unique_ptr<HttpTransport> transport)
    : transport_(std::move(transport)), thread_([this] { Run(); }) {}

RequestWorker::~RequestWorker() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so that the worker cannot miss it between testing and waiting.
        cancelled_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

void RequestWorker::Submit(Job job) {
    {
        std::lock_guard lock(mutex_);
        if (cancelled_) {
            return;
        }
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void RequestWorker::Run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return cancelled_ || !jobs_.empty(); });
            if (cancelled_) {
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // An exception leaving the thread would end the program.
        try {
            job(*transport_, cancelled_);
        } catch (const std::exception& error) {
            Log::Exception("leaderboard request", error);
        }
    }
}

} // namespace dino
