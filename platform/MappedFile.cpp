#include "platform/MappedFile.h"

#include "platform/InputFile.h"
#include "platform/PixtarnError.h"
#include "platform/SystemMessage.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <limits>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// A file cut short by another program while it is mapped raises SIGBUS on the first read past its new end.
// The handler puts a zero page where the file's page was and marks the mapping, so the reader can refuse what
// it read. The slots are read by the signal handler, hence plain atomics and no allocation.
struct GuardSlot {
    std::atomic<std::uintptr_t> Begin{0};
    std::atomic<std::uintptr_t> End{0};
    std::atomic<bool> Shrunk{false};
};

constexpr std::size_t kGuardSlots = 64;
std::array<GuardSlot, kGuardSlots> gSlots;
struct sigaction gPreviousAction {};
std::uintptr_t gPageSize = 4096;

void onBusError(int signal, siginfo_t* info, void* context) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (GuardSlot& slot : gSlots) {
        if (address >= slot.Begin.load() && address < slot.End.load()) {
            void* page = reinterpret_cast<void*>(address & ~(gPageSize - 1));
            if (::mmap(page, gPageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
                slot.Shrunk.store(true);
                return;
            }
        }
    }
    // Not ours: whatever handled the signal before takes it, by default ending the process.
    if (gPreviousAction.sa_flags & SA_SIGINFO) {
        gPreviousAction.sa_sigaction(signal, info, context);
        return;
    }
    ::sigaction(SIGBUS, &gPreviousAction, nullptr);
    ::raise(SIGBUS);
}

void installHandler() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        gPageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &gPreviousAction);
    });
}

int claimSlot(const std::uint8_t* bytes, std::size_t size) {
    installHandler();
    for (std::size_t i = 0; i < gSlots.size(); ++i) {
        std::uintptr_t free = 0;
        if (gSlots[i].Begin.compare_exchange_strong(free, reinterpret_cast<std::uintptr_t>(bytes))) {
            gSlots[i].Shrunk.store(false);
            gSlots[i].End.store(reinterpret_cast<std::uintptr_t>(bytes) + size);
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace

MappedFile::MappedFile(const std::string& path) : FPath(path) {
    const InputFile file(path);
    if (file.Size() == 0)
        return;
    if (file.Size() > std::numeric_limits<std::size_t>::max())
        throw PixtarnError("Die Datei „" + path + "“ ist zu groß");
    FSize = static_cast<std::size_t>(file.Size());
    // Not populated up front: that fills the page tables on this thread alone, holding the process's lock on its
    // address space, while the threads that read the rows each fault in their own share side by side.
    void* bytes = ::mmap(nullptr, FSize, PROT_READ, MAP_PRIVATE, file.Descriptor(), 0);
    if (bytes == MAP_FAILED)
        throw PixtarnError("Die Datei „" + path + "“ kann nicht gelesen werden: " + SystemMessage(errno));
    FBytes = static_cast<const std::uint8_t*>(bytes);
    // With every slot taken (more mappings at once than the program ever makes) the mapping goes unguarded.
    FSlot = claimSlot(FBytes, FSize);
}

MappedFile::~MappedFile() {
    if (!FBytes)
        return;
    if (FSlot >= 0) {
        gSlots[static_cast<std::size_t>(FSlot)].End.store(0);
        gSlots[static_cast<std::size_t>(FSlot)].Begin.store(0);
    }
    ::munmap(const_cast<std::uint8_t*>(FBytes), FSize);
}

void MappedFile::CheckUnchanged() const {
    if (FSlot >= 0 && gSlots[static_cast<std::size_t>(FSlot)].Shrunk.load())
        throw PixtarnError("Die Datei „" + FPath + "“ wurde beim Lesen von einem anderen Programm gekürzt");
}
