// Big buffers (whole pictures) are backed by huge pages: a 36 MB picture otherwise costs some 9000 page
// faults, which take longer than everything else the tool does with it.
#include <cstdint>
#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace {

constexpr std::size_t kHugePageWorthy = std::size_t{4} << 20;
constexpr std::uintptr_t kPageSize = 4096;

void adviseHugePages(void* block, std::size_t size) {
    const auto begin = (reinterpret_cast<std::uintptr_t>(block) + kPageSize - 1) & ~(kPageSize - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(block) + size) & ~(kPageSize - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE); // only a hint: failure is harmless
}

} // namespace

// The library's other forms of new (arrays, nothrow) come here, and its delete frees what malloc gave.
void* operator new(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (!block)
        throw std::bad_alloc();
    if (size >= kHugePageWorthy)
        adviseHugePages(block, size);
    return block;
}
