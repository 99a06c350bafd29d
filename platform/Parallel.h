// Work split into ranges that run side by side on the processor cores this process may use.
#pragma once

#include <cstddef>
#include <functional>

// The cores this process may run on, which a container or taskset can make fewer than the machine has.
unsigned CoresFree();

// The cores that work started on this thread may use for threads of its own: its CoreShare's part of those free,
// else all of them.
unsigned CoresForThisThread();

// While one lives, work started on its thread starts at most `cores` threads of its own (CoresForThisThread), and
// ForEachRange stays on the thread if that is one: for work that runs side by side with more of its kind, which
// share the cores between them.
class CoreShare {
public:
    explicit CoreShare(unsigned cores);
    ~CoreShare();
    CoreShare(const CoreShare&) = delete;
    CoreShare& operator=(const CoreShare&) = delete;

private:
    unsigned FPrevious;
};

// Calls work(begin, end) for consecutive ranges that cover 0 .. count, each of whole grains (the last may be
// shorter), on the calling thread and on helper threads kept for the whole process, which take the ranges of all
// calls, the oldest first, with never more ranges running at once than CoresFree(); within a CoreShare of one
// core on the calling thread alone. There are a few ranges per thread: the calling thread takes the first, and
// each other one whichever thread is free next, so they run in no set order. Returns when all are done. The first
// exception thrown by any range comes out of this call once the ranges running have ended; ranges not started by then
// are left out.
void ForEachRange(std::size_t count, std::size_t grain, const std::function<void(std::size_t, std::size_t)>& work);
