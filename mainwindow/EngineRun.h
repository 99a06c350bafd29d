// EngineRuns and EngineRun: the engine's runs that process events while they work, and the scope of one.
#pragma once

#include <QElapsedTimer>

#include <cstdint>

// The window's hide, recover and check runs: how often they let the window react, how long the last
// one took, and whether a close asked them to end.
class EngineRuns {
public:
    // Pending events are processed at most every this many milliseconds (and at a run's first report).
    void SetEventInterval(int milliseconds) { FEventInterval = milliseconds; }
    // At each report of a run: lets the window react, and ends the run when the window is closing.
    void Report();
    // A close during a run ends it at its next report.
    void RequestClose() { FClosing = FDepth > 0; }
    // Milliseconds since the innermost run started.
    std::uint32_t Elapsed() const;

private:
    friend class EngineRun;

    int FDepth = 0;
    bool FClosing = false;
    // Often enough that the window reacts at once, rarely enough that a long run is not slowed down.
    int FEventInterval = 10;
    QElapsedTimer FEventsProcessed;
    std::uint32_t FStartTicks = 0;
};

// A run of the engine that processes events; the counter tells a close that a run is going on, and
// the close request ends with the last run it stopped. The clock starts with the scope.
class EngineRun {
public:
    explicit EngineRun(EngineRuns& runs);
    EngineRun(const EngineRun&) = delete;
    EngineRun& operator=(const EngineRun&) = delete;
    ~EngineRun();

private:
    EngineRuns& FRuns;
};
