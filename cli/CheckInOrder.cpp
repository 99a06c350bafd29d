#include "cli/CheckInOrder.h"

#include "cli/CliErrors.h"
#include "platform/ErrorMessage.h"
#include "platform/Parallel.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Slot {
    PictureOutcome Outcome;
    std::exception_ptr Failure;
    bool Ready = false;
};

Slot checked(const std::function<CheckResult(std::size_t)>& check, std::size_t index) {
    Slot slot;
    try {
        slot.Outcome.Check = check(index);
    } catch (const UsageError&) {
        slot.Failure = std::current_exception();
    } catch (const PixtarnError& error) {
        slot.Outcome.Refusal = error.what();
    } catch (...) {
        // One large picture out of memory leaves the others to be checked, as an unreadable one does.
        const CaughtError error = CurrentError();
        if (error.Kind == ErrorKind::OutOfMemory || error.Kind == ErrorKind::System)
            slot.Outcome.Refusal = error.Message;
        else
            slot.Failure = std::current_exception();
    }
    slot.Ready = true;
    return slot;
}

} // namespace

void CheckInOrder(std::size_t count, const std::function<CheckResult(std::size_t index)>& check,
                  const std::function<void(std::size_t index, const PictureOutcome& outcome)>& take) {
    const std::size_t threads = std::min<std::size_t>(count, CoresFree());
    // Each check starts threads of its own (the PNG reader's) on its part of the cores; its bands of rows go to
    // the helpers of ForEachRange, which lend the cores of the checks done first to those still at work.
    const auto coresEach = static_cast<unsigned>((CoresFree() + threads - 1) / std::max<std::size_t>(threads, 1));
    std::vector<Slot> slots(count);
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t next = 0, taken = 0;
    bool stop = false;
    const auto work = [&] {
        const CoreShare share(coresEach);
        std::unique_lock lock(mutex);
        while (true) {
            // No more pictures in memory than threads: a worker waits while the one in turn is not taken yet.
            changed.wait(lock, [&] { return stop || next >= count || next < taken + threads; });
            if (stop || next >= count)
                return;
            const std::size_t index = next++;
            lock.unlock();
            Slot slot = checked(check, index);
            lock.lock();
            slots[index] = std::move(slot);
            changed.notify_all();
        }
    };
    std::vector<std::jthread> workers;
    // Stops the workers on every way out; each finishes the picture it has.
    struct Stopped {
        std::mutex& Mutex;
        bool& Stop;
        std::condition_variable& Changed;
        std::vector<std::jthread>& Workers;
        ~Stopped() {
            {
                const std::lock_guard lock(Mutex);
                Stop = true;
            }
            Changed.notify_all();
            Workers.clear();
        }
    } stopped{mutex, stop, changed, workers};
    for (std::size_t i = 0; i < threads; ++i)
        workers.emplace_back(work);
    for (std::size_t index = 0; index < count; ++index) {
        Slot slot;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return slots[index].Ready; });
            slot = std::move(slots[index]);
            slots[index] = {};
            ++taken;
        }
        changed.notify_all();
        if (slot.Failure)
            std::rethrow_exception(slot.Failure);
        take(index, slot.Outcome);
    }
}
