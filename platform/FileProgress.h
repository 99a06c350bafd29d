// How far a long read or write of a picture file has come, for a window that shows a gauge meanwhile.
#pragma once

#include <cstdint>
#include <functional>

// `done` of `total` (bytes of rows or rows); called on the thread that reads or writes, between its steps.
using FileProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;
