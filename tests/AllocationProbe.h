// Watches the test program's memory requests, so a test can show that a refusal came before any big allocation,
// and the blocks it lets go of, so a test can show that a secret was wiped before its buffer went back to the heap.
#pragma once

#include <cstddef>
#include <string_view>

namespace AllocationProbe {

// Requests above this are recorded but refused as out of memory instead of being tried.
constexpr std::size_t kRefusedAbove = std::size_t{256} << 20;

void Reset();
// Lets requests above kRefusedAbove be tried, for a program whose tests need them and only watch freed blocks.
void AllowLargeRequests();
// The largest single request since the last Reset.
std::size_t LargestRequest();

// From now on each block freed through delete is searched for either pattern (each at most 64 bytes).
void WatchFreedBlocks(std::string_view first, std::string_view second = {});
// Stops searching; how many blocks freed since WatchFreedBlocks held a pattern.
int StopWatchingFreedBlocks();

} // namespace AllocationProbe
