// Watches the test program's memory requests, so a test can show that a refusal came before any big allocation.
#pragma once

#include <cstddef>

namespace AllocationProbe {

// Requests above this are recorded but refused as out of memory instead of being tried.
constexpr std::size_t kRefusedAbove = std::size_t{256} << 20;

void Reset();
// The largest single request since the last Reset.
std::size_t LargestRequest();

} // namespace AllocationProbe
