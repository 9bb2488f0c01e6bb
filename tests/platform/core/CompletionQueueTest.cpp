/*
 * Checks that closures posted to a completion queue, often from other threads, run later on the
 * thread that drains it. In most tests a scene owns the queue and drains it once per frame,
 * between the physics steps and the frame handlers; one test drains a queue by hand. Workers hold
 * the queue through a shared pointer, so it can outlive its scene.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "Recorder.h"
#include "platform/Log.h"

namespace dino::test {
namespace {

TEST(CompletionQueue, AWorkersResultRunsAfterThePhysicsStepsAndBeforeTheFrameHandlers) {
    Journal journal;
    Scene scene;
    scene.Instantiate(*RecorderTemplate(journal, {"a"}));
    // Gets the creation and set-up notes out of the way, so the compared frame holds only the
    // repeating steps.
    scene.RunFrame(0.02f);
    journal.clear();

    std::thread worker([queue = scene.sharedCompletions(), &journal] {
        queue->Post([&journal] { journal.push_back("completion"); });
    });
    // After the join the post has surely happened, and the journal can be read without a lock.
    worker.join();
    EXPECT_TRUE(journal.empty()) << "nothing runs on the worker";
    scene.RunFrame(0.02f);
    EXPECT_EQ(journal, (Journal{"a:physics", "completion", "a:frame", "a:after"}));
    journal.clear();
    scene.RunFrame(0.02f);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "completion"), 0) << "a completion runs once";
}

TEST(CompletionQueue, PostsFromManyThreadsEachRunOnceInTheirThreadsOrder) {
    Scene scene;
    constexpr int kThreads = 4;
    constexpr int kPosts = 500;
    std::vector<std::vector<int>> seen(kThreads);
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([queue = scene.sharedCompletions(), &seen, t] {
            for (int i = 0; i < kPosts; ++i) {
                // The closures run on the draining test thread, so the vectors in seen need no
                // lock although four workers post.
                queue->Post([&seen, t, i] { seen[static_cast<std::size_t>(t)].push_back(i); });
            }
        });
    }
    // Drains race the posts: every closure must still run exactly once.
    const auto allSeen = [&] {
        return std::all_of(seen.begin(), seen.end(), [](const auto& s) { return s.size() >= kPosts; });
    };
    // Bounds the wait, so a lost closure fails the size check instead of hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!allSeen() && std::chrono::steady_clock::now() < deadline) {
        scene.RunFrame(0.001f);
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    // Picks up anything posted after the loop gave up, now that no worker can add more.
    scene.RunFrame(0.001f);
    for (const std::vector<int>& s : seen) {
        ASSERT_EQ(s.size(), static_cast<std::size_t>(kPosts));
        EXPECT_TRUE(std::is_sorted(s.begin(), s.end()));
    }
}

TEST(CompletionQueue, ACompletionForABehaviourASceneLoadRemovedDoesNotRun) {
    Journal journal;
    Scene scene;
    scene.SetSceneSource(
        [](std::string_view, std::string&) { return std::make_shared<const ObjectTemplate>("test", "empty"); });
    Recorder& requester = *scene.Instantiate(*RecorderTemplate(journal, {"a"})).GetComponent<Recorder>();
    // The closure keeps a handle, not the reference, because the load destroys the requester;
    // resolving the handle then gives null.
    const Handle<Recorder> guard(&requester);
    scene.LoadScene("next");
    scene.RunFrame(0.02f); // the load happens at the end of this frame

    bool ran = false;
    scene.completions().Post([&scene, &ran, guard] {
        if (guard.Resolve(scene) != nullptr) {
            ran = true;
        }
    });
    scene.RunFrame(0.02f);
    EXPECT_FALSE(ran);
    // Zero pending shows that the closure was taken from the queue and that its own guard kept ran
    // false.
    EXPECT_EQ(scene.completions().pending(), 0u);
}

TEST(CompletionQueue, WhatAClosurePostsWaitsForTheNextDrainAndAThrowingOneSpoilsNothing) {
    Log::SetQuiet(true);
    CompletionQueue queue;
    std::vector<std::string> order;
    queue.Post([&] {
        order.push_back("first");
        queue.Post([&] { order.push_back("posted by first"); });
    });
    queue.Post([] { throw std::runtime_error("broken response"); });
    queue.Post([&] { order.push_back("third"); });
    // The count includes the closure that threw but not the one posted during the drain, so a
    // closure that keeps posting cannot hold up a single drain forever.
    EXPECT_EQ(queue.Drain(), 3u);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "third"}));
    EXPECT_EQ(queue.Drain(), 1u);
    EXPECT_EQ(order.back(), "posted by first");
    Log::SetQuiet(false);
}

TEST(CompletionQueue, PostsAfterTheSceneIsGoneAreDroppedUnrun) {
    std::shared_ptr<CompletionQueue> kept;
    bool ran = false;
    {
        Scene scene;
        kept = scene.sharedCompletions();
        // Captures a local declared outside the block, so the reference would still be valid if
        // the closure ran late.
        kept->Post([&ran] { ran = true; }); // still queued when the scene ends
    }
    kept->Post([&ran] { ran = true; });
    EXPECT_EQ(kept->pending(), 0u);
    EXPECT_EQ(kept->Drain(), 0u);
    EXPECT_FALSE(ran);
}

} // namespace
} // namespace dino::test
