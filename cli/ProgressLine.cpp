/*
 * Counts steps and rewrites the percentage only when its whole number changes, which keeps
 * terminal output small.
 */
#include "cli/ProgressLine.h"

#include <algorithm>

ProgressLine::ProgressLine(CliConsole& console, std::string label, std::uint64_t total, bool active)
    : FConsole(console), FLabel(std::move(label)), FTotal(total), FActive(active) {
    if (FActive)
        show(0);
}

// Clearing in the destructor also tidies the terminal when the run ends with an error.
ProgressLine::~ProgressLine() {
    // Eight blanks cover the space and the longest ending, "100 %".
    if (FActive && FShownPercent >= 0)
        FConsole.WriteError("\r" + std::string(FLabel.size() + 8, ' ') + "\r");
}

void ProgressLine::Step() {
    if (!FActive)
        return;
    ++FDone;
    // With three steps this shows 33, 66 and 100; a total of zero counts as finished.
    const std::uint64_t percent = FTotal == 0 ? 100 : std::min<std::uint64_t>(100, FDone * 100 / FTotal);
    if (static_cast<int>(percent) != FShownPercent)
        show(static_cast<int>(percent));
}

void ProgressLine::show(int percent) {
    FShownPercent = percent;
    FConsole.WriteError("\r" + FLabel + " " + std::to_string(percent) + " %");
}
