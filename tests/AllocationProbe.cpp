#include "tests/AllocationProbe.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

std::atomic<std::size_t> largest{0};
std::atomic<bool> refuseLarge{true};

struct Pattern {
    char Bytes[64] = {};
    std::size_t Size = 0;
};

Pattern patterns[2];
std::atomic<bool> watching{false};
std::atomic<int> found{0};

void setPattern(Pattern& pattern, std::string_view bytes) {
    pattern.Size = std::min(bytes.size(), sizeof pattern.Bytes);
    std::memcpy(pattern.Bytes, bytes.data(), pattern.Size);
}

void release(void* block) noexcept {
    if (block != nullptr && watching.load(std::memory_order_relaxed)) {
        const std::size_t size = malloc_usable_size(block);
        for (const Pattern& pattern : patterns)
            if (pattern.Size > 0 && memmem(block, size, pattern.Bytes, pattern.Size) != nullptr)
                ++found;
    }
    std::free(block);
}

void* allocate(std::size_t size) noexcept {
    std::size_t seen = largest.load();
    while (size > seen && !largest.compare_exchange_weak(seen, size)) {
    }
    if (size > AllocationProbe::kRefusedAbove && refuseLarge.load(std::memory_order_relaxed))
        return nullptr;
    void* block = std::malloc(size == 0 ? 1 : size);
    // A reused block still holds what its last owner left; cleared, a pattern found at its release was written by
    // its new owner.
    if (block != nullptr && watching.load(std::memory_order_relaxed))
        std::memset(block, 0, malloc_usable_size(block));
    return block;
}

void* allocateOrThrow(std::size_t size) {
    if (void* p = allocate(size))
        return p;
    throw std::bad_alloc();
}

} // namespace

namespace AllocationProbe {

void Reset() {
    largest = 0;
}
void AllowLargeRequests() {
    refuseLarge = false;
}
std::size_t LargestRequest() {
    return largest.load();
}

void WatchFreedBlocks(std::string_view first, std::string_view second) {
    setPattern(patterns[0], first);
    setPattern(patterns[1], second);
    found = 0;
    watching = true;
}

int StopWatchingFreedBlocks() {
    watching = false;
    return found.load();
}

} // namespace AllocationProbe

void* operator new(std::size_t size) {
    return allocateOrThrow(size);
}
void* operator new[](std::size_t size) {
    return allocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    release(p);
}
