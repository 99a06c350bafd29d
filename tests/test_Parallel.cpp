// ForEachRange: every item once, on the cores free or on a CoreShare's part of them.
#include "platform/Parallel.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

// The threads that ran ranges, and how often each item was given.
struct RangesRun {
    std::set<std::thread::id> Threads;
    std::vector<int> Given;
};

RangesRun rangesOf(std::size_t count, std::size_t grain) {
    RangesRun run;
    run.Given.assign(count, 0);
    std::mutex guard;
    ForEachRange(count, grain, [&](std::size_t begin, std::size_t end) {
        const std::lock_guard lock(guard);
        run.Threads.insert(std::this_thread::get_id());
        for (std::size_t i = begin; i < end; ++i)
            ++run.Given[i];
    });
    return run;
}

TEST(Parallel, ACoreShareLimitsTheThreadsOfItsThreadOnly) {
    const std::vector<int> once(1000, 1);
    for (const unsigned cores : {1u, 2u, 3u}) {
        SCOPED_TRACE(cores);
        {
            const CoreShare share(cores);
            EXPECT_EQ(CoresForThisThread(), std::min(cores, CoresFree()));
            const RangesRun run = rangesOf(1000, 1);
            EXPECT_EQ(run.Given, once);
            EXPECT_LE(run.Threads.size(), cores);
            // Another thread keeps every core free.
            std::size_t elsewhere = 0;
            std::thread([&] { elsewhere = rangesOf(1000, 1).Threads.size(); }).join();
            EXPECT_EQ(elsewhere, std::min<std::size_t>(CoresFree(), 1000));
        }
        EXPECT_EQ(rangesOf(1000, 1).Threads.size(), std::min<std::size_t>(CoresFree(), 1000));
        EXPECT_EQ(CoresForThisThread(), CoresFree());
    }
}

} // namespace
