#include "fuzz/MemoryFile.h"

#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

MemoryFile::MemoryFile() {
    FDescriptor = ::memfd_create("pixtarn-fuzz", MFD_CLOEXEC);
    if (FDescriptor < 0)
        std::abort();
    FPath = "/proc/self/fd/" + std::to_string(FDescriptor);
}

MemoryFile::~MemoryFile() {
    ::close(FDescriptor);
}

void MemoryFile::Fill(std::span<const std::uint8_t> bytes) {
    if (::ftruncate(FDescriptor, 0) != 0)
        std::abort();
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written =
            ::pwrite(FDescriptor, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (written <= 0)
            std::abort();
        done += static_cast<std::size_t>(written);
    }
}
