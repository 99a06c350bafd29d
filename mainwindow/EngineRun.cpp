// EngineRuns and EngineRun: the engine's runs that process events while they work, and the scope of one.
#include "mainwindow/EngineRun.h"

#include "mainwindow/CommandGuard.h"
#include "platform/TickCounter.h"

#include <QCoreApplication>

void EngineRuns::Report() {
    if (!FEventsProcessed.isValid() || FEventsProcessed.elapsed() >= FEventInterval) {
        QCoreApplication::processEvents();
        FEventsProcessed.start();
    }
    if (FClosing)
        throw CommandGuard::CommandAborted{};
}

std::uint32_t EngineRuns::Elapsed() const {
    return TickDifference(FStartTicks, GetTickCount());
}

EngineRun::EngineRun(EngineRuns& runs) : FRuns(runs) {
    ++FRuns.FDepth;
    FRuns.FEventsProcessed.invalidate();
    FRuns.FStartTicks = GetTickCount();
}

EngineRun::~EngineRun() {
    if (--FRuns.FDepth == 0)
        FRuns.FClosing = false;
}
