#include "platform/Parallel.h"

#include <sched.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The cores a CoreShare grants this thread's ForEachRange; 0 for all free.
thread_local unsigned threadShare = 0;

} // namespace

CoreShare::CoreShare(unsigned cores) : FPrevious(threadShare) {
    threadShare = std::max(1u, cores);
}

CoreShare::~CoreShare() {
    threadShare = FPrevious;
}

unsigned CoresFree() {
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0)
        return static_cast<unsigned>(CPU_COUNT(&cores));
    return std::max(1u, std::thread::hardware_concurrency());
}

unsigned CoresForThisThread() {
    return threadShare > 0 ? std::min(threadShare, CoresFree()) : CoresFree();
}

void ForEachRange(std::size_t count, std::size_t grain, const std::function<void(std::size_t, std::size_t)>& work) {
    if (count == 0)
        return;
    grain = std::max<std::size_t>(grain, 1);
    const std::size_t ranges = std::min<std::size_t>(CoresForThisThread(), (count + grain - 1) / grain);
    if (ranges <= 1) {
        work(0, count);
        return;
    }
    // Whole grains per range, so that a caller's blocks never straddle two threads.
    const std::size_t grains = (count + grain - 1) / grain;
    std::mutex failureGuard;
    std::exception_ptr failure;
    const auto run = [&](std::size_t range) {
        const std::size_t begin = std::min(count, grains * range / ranges * grain);
        const std::size_t end = std::min(count, grains * (range + 1) / ranges * grain);
        try {
            if (begin < end)
                work(begin, end);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failureGuard);
            if (!failure)
                failure = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> helpers;
        helpers.reserve(ranges - 1);
        for (std::size_t range = 1; range < ranges; ++range)
            helpers.emplace_back(run, range);
        run(0);
    }
    if (failure)
        std::rethrow_exception(failure);
}
