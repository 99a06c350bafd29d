// The 32-bit millisecond tick counter and the wrap-safe difference of two readings.
#pragma once

#include <cstdint>
#include <functional>

std::uint32_t GetTickCount();
// Tests replace the clock to reach the wrap-around; an empty function restores the real one.
void SetTickSource(std::function<std::uint32_t()> source);

constexpr std::uint32_t TickDifference(std::uint32_t start, std::uint32_t end) {
    return end - start;
}
