#include "platform/Parallel.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The cores a CoreShare grants this thread's ForEachRange; 0 for all free.
thread_local unsigned threadShare = 0;

// Pieces of the work for each thread of a ForEachRange.
constexpr std::size_t kPiecesPerThread = 4;

// One call of ForEachRange: its pieces, taken in turn by its caller and the helpers.
struct Job {
    Job(const std::function<void(std::size_t, std::size_t)>& work, std::size_t count, std::size_t grain,
        std::size_t grains, std::size_t pieces, unsigned mostHelpers)
        : Work(work), Count(count), Grain(grain), Grains(grains), Pieces(pieces), MostHelpers(mostHelpers) {}

    const std::function<void(std::size_t, std::size_t)>& Work;
    const std::size_t Count, Grain, Grains, Pieces;
    const unsigned MostHelpers;
    // The caller's thread takes the first piece itself, so that it reports progress from the start.
    std::atomic<std::size_t> Next{1};
    std::atomic<bool> Failed{false};
    // Under the pool's mutex.
    unsigned Helpers = 0;
    std::exception_ptr Failure;

    bool Open() const { return Next.load(std::memory_order_relaxed) < Pieces; }
};

// Threads kept for the whole process that help any ForEachRange with its pieces, the oldest call first, while
// fewer threads than the cores free are at work on pieces: pictures checked side by side then lend each other
// the cores of the ones done first, and no call starts threads of its own.
class HelperPool {
public:
    static HelperPool& Shared() {
        // Never destroyed: a thread may still call ForEachRange while the process ends.
        static auto* pool = new HelperPool(CoresFree());
        return *pool;
    }

    // Runs the job's pieces on the calling thread and whichever helpers join; returns when all are done.
    void Run(Job& job) {
        {
            const std::lock_guard lock(FMutex);
            FJobs.push_back(&job);
            ++FBusy;
        }
        FWork.notify_all();
        runPiece(job, 0);
        runPieces(job);
        std::unique_lock lock(FMutex);
        --FBusy;
        FJobs.erase(std::find(FJobs.begin(), FJobs.end(), &job));
        // The caller's core is free for another call's pieces while its own last ones end on the helpers.
        FWork.notify_one();
        FDone.wait(lock, [&] { return job.Helpers == 0; });
    }

private:
    explicit HelperPool(unsigned cores) : FCores(std::max(1u, cores)) {
        for (unsigned i = 1; i < FCores; ++i)
            FThreads.emplace_back([this] { help(); });
    }

    void runPiece(Job& job, std::size_t piece) {
        if (job.Failed)
            return;
        const std::size_t begin = std::min(job.Count, job.Grains * piece / job.Pieces * job.Grain);
        const std::size_t end = std::min(job.Count, job.Grains * (piece + 1) / job.Pieces * job.Grain);
        try {
            if (begin < end)
                job.Work(begin, end);
        } catch (...) {
            const std::lock_guard lock(FMutex);
            if (!job.Failure)
                job.Failure = std::current_exception();
            // The pieces left are not started.
            job.Failed = true;
        }
    }

    void runPieces(Job& job) {
        for (std::size_t piece = job.Next++; piece < job.Pieces; piece = job.Next++)
            runPiece(job, piece);
    }

    Job* openJob() {
        if (FBusy >= FCores)
            return nullptr;
        for (Job* job : FJobs)
            if (job->Open() && job->Helpers < job->MostHelpers)
                return job;
        return nullptr;
    }

    [[noreturn]] void help() {
        std::unique_lock lock(FMutex);
        while (true) {
            Job* job = nullptr;
            FWork.wait(lock, [&] { return (job = openJob()) != nullptr; });
            ++job->Helpers;
            ++FBusy;
            lock.unlock();
            runPieces(*job);
            lock.lock();
            --FBusy;
            if (--job->Helpers == 0)
                FDone.notify_all();
        }
    }

    const unsigned FCores;
    std::mutex FMutex;
    std::condition_variable FWork, FDone;
    std::vector<Job*> FJobs;
    unsigned FBusy = 0;
    std::vector<std::thread> FThreads;
};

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
    const std::size_t grains = (count + grain - 1) / grain;
    // The helpers never run more pieces at once than there are cores, so a share larger than one core need not
    // hold a call to it: calls side by side lend each other the cores of those done first.
    const std::size_t threads = std::min<std::size_t>(CoresForThisThread() > 1 ? CoresFree() : 1, grains);
    if (threads <= 1) {
        work(0, count);
        return;
    }
    // A few pieces per thread, taken in turn by whichever thread is free: a thread slowed by other work on its
    // core then holds up the others by one small piece at most. Whole grains per piece, so that a caller's
    // blocks never straddle two of them.
    Job job(work, count, grain, grains, std::min(grains, threads * kPiecesPerThread),
            static_cast<unsigned>(threads - 1));
    HelperPool::Shared().Run(job);
    if (job.Failure)
        std::rethrow_exception(job.Failure);
}
