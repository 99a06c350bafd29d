#include "platform/TickCounter.h"

#include <chrono>
#include <utility>

namespace {

std::function<std::uint32_t()>& tickSource() {
    static std::function<std::uint32_t()> source;
    return source;
}

} // namespace

void SetTickSource(std::function<std::uint32_t()> source) {
    tickSource() = std::move(source);
}

std::uint32_t GetTickCount() {
    if (const auto& source = tickSource())
        return source();
    const auto elapsed = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}
