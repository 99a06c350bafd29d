// Work split into ranges that run side by side on the processor cores this process may use.
#pragma once

#include <cstddef>
#include <functional>

// The cores this process may run on, which a container or taskset can make fewer than the machine has.
unsigned CoresFree();

// The cores that work started on this thread may use: its CoreShare's part of those free, else all of them.
unsigned CoresForThisThread();

// While one lives, ForEachRange called on its thread uses at most `cores` threads: for work that runs side by side
// with more of its kind, which share the cores between them.
class CoreShare {
public:
    explicit CoreShare(unsigned cores);
    ~CoreShare();
    CoreShare(const CoreShare&) = delete;
    CoreShare& operator=(const CoreShare&) = delete;

private:
    unsigned FPrevious;
};

// Calls work(begin, end) for consecutive ranges that cover 0 .. count, each of at least grain items (the last may
// be shorter), on up to CoresFree() threads (fewer within a CoreShare), the caller's among them; returns when all are
// done. The first exception thrown by any range comes out of this call once every thread has ended.
void ForEachRange(std::size_t count, std::size_t grain, const std::function<void(std::size_t, std::size_t)>& work);
