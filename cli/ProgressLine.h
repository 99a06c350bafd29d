// A one-line percentage on standard error for long runs, redrawn in place and cleared at the end.
#pragma once

#include "cli/CliConsole.h"

#include <cstdint>
#include <string>

class ProgressLine {
public:
    // An inactive line writes nothing; total is the number of steps the run will report.
    ProgressLine(CliConsole& console, std::string label, std::uint64_t total, bool active);
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    ~ProgressLine();

    bool Active() const { return FActive; }
    void Step();

private:
    void show(int percent);

    CliConsole& FConsole;
    std::string FLabel;
    std::uint64_t FTotal;
    std::uint64_t FDone = 0;
    int FShownPercent = -1;
    bool FActive;
};
