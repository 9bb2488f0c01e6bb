#pragma once
// One worker thread that runs the client's HTTP exchanges one after another, in the order they
// were submitted, so completions come back in that order too. Submit from the frame thread; the
// jobs run on the worker and reach the frame thread only through the completion queue.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/Http.h"

namespace dino {

class RequestWorker {
public:
    /// A job sends with `transport`; `cancelled` turns true when the worker is ending.
    using Job = std::function<void(HttpTransport& transport, const std::atomic<bool>& cancelled)>;

    explicit RequestWorker(std::unique_ptr<HttpTransport> transport);
    /// Drops the jobs not yet started, abandons the one running and waits for the thread.
    ~RequestWorker();
    RequestWorker(const RequestWorker&) = delete;
    RequestWorker& operator=(const RequestWorker&) = delete;

    void Submit(Job job);

private:
    void Run();

    std::unique_ptr<HttpTransport> transport_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::atomic<bool> cancelled_{false};
    std::thread thread_;
};

} // namespace dino
