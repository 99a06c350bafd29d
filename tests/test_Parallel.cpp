// ForEachRange: every item once in whole grains, on the helpers or, within a CoreShare of one core, on the caller.
#include "platform/Parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// The threads that ran ranges, and how often each item was given.
struct RangesRun {
    std::set<std::thread::id> Threads;
    std::vector<int> Given;
    bool WholeGrains = true;
};

RangesRun rangesOf(std::size_t count, std::size_t grain) {
    RangesRun run;
    run.Given.assign(count, 0);
    std::mutex guard;
    ForEachRange(count, grain, [&](std::size_t begin, std::size_t end) {
        const std::lock_guard lock(guard);
        run.Threads.insert(std::this_thread::get_id());
        run.WholeGrains = run.WholeGrains && begin % grain == 0 && (end % grain == 0 || end == count);
        for (std::size_t i = begin; i < end; ++i)
            ++run.Given[i];
    });
    return run;
}

TEST(Parallel, EveryItemOnceInWholeGrainsOnAsManyThreadsAsCoresAtMost) {
    struct Case {
        std::size_t Count, Grain;
    };
    for (const Case& c : {Case{1000, 1}, Case{1000, 7}, Case{5, 64}, Case{1, 1}, Case{100000, 32}}) {
        SCOPED_TRACE(testing::Message() << c.Count << " by " << c.Grain);
        for (const unsigned cores : {1u, 2u, 0u}) {
            SCOPED_TRACE(cores);
            const CoreShare share(cores == 0 ? CoresFree() : cores);
            const RangesRun run = rangesOf(c.Count, c.Grain);
            EXPECT_EQ(run.Given, std::vector<int>(c.Count, 1));
            EXPECT_TRUE(run.WholeGrains);
            EXPECT_LE(run.Threads.size(), cores == 1 ? 1u : CoresFree());
            if (cores == 1) {
                EXPECT_EQ(*run.Threads.begin(), std::this_thread::get_id());
            }
        }
    }
}

TEST(Parallel, ACoreShareCountsOnItsThreadOnly) {
    for (const unsigned cores : {1u, 2u, 3u}) {
        SCOPED_TRACE(cores);
        {
            const CoreShare share(cores);
            EXPECT_EQ(CoresForThisThread(), std::min(cores, CoresFree()));
            unsigned elsewhere = 0;
            std::thread([&] { elsewhere = CoresForThisThread(); }).join();
            EXPECT_EQ(elsewhere, CoresFree());
        }
        EXPECT_EQ(CoresForThisThread(), CoresFree());
    }
}

// The ranges are taken by whichever thread is free: while one thread is held on its range, the others do all
// the rest, which a fixed share per thread would leave waiting behind it.
TEST(Parallel, AThreadHeldOnItsRangeLeavesTheRestToTheOthers) {
    if (CoresFree() < 2)
        GTEST_SKIP() << "one core: no other thread to take the rest";
    constexpr std::size_t kCount = 1000;
    std::mutex guard;
    std::condition_variable changed;
    std::size_t done = 0;
    std::atomic<bool> held{false}, waitedInVain{false};
    ForEachRange(kCount, 1, [&](std::size_t begin, std::size_t end) {
        std::unique_lock lock(guard);
        if (!held.exchange(true)) {
            // The first range taken waits until every other item is done.
            if (!changed.wait_for(lock, std::chrono::seconds(20), [&] { return done == kCount - (end - begin); }))
                waitedInVain = true;
        }
        done += end - begin;
        changed.notify_all();
    });
    EXPECT_FALSE(waitedInVain);
    EXPECT_EQ(done, kCount);
}

TEST(Parallel, ARangesExceptionComesOutAndTheHelpersStayAtWork) {
    EXPECT_THROW(ForEachRange(1000, 1,
                              [](std::size_t begin, std::size_t) {
                                  if (begin == 0)
                                      throw std::runtime_error("range 0");
                              }),
                 std::runtime_error);
    EXPECT_EQ(rangesOf(1000, 1).Given, std::vector<int>(1000, 1));
}

// Calls side by side from several threads, one inside another's range as well, all end with every item given.
TEST(Parallel, CallsSideBySideAndWithinEachOtherAllEnd) {
    std::vector<std::thread> callers;
    std::atomic<std::size_t> items{0};
    for (int t = 0; t < 6; ++t)
        callers.emplace_back([&] {
            ForEachRange(64, 1, [&](std::size_t begin, std::size_t end) {
                for (std::size_t i = begin; i < end; ++i)
                    ForEachRange(100, 3, [&](std::size_t first, std::size_t last) { items += last - first; });
            });
        });
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(items, 6u * 64u * 100u);
}

} // namespace
