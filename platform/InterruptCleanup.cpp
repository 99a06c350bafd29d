#include "platform/InterruptCleanup.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

constexpr std::array<int, 4> kEndingSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// A handler may only use what was fully written before it ran, so each slot is marked ready last.
struct FileSlot {
    std::atomic<bool> Taken{false};
    std::atomic<bool> Ready{false};
    std::array<char, PATH_MAX> Path{};
};
std::array<FileSlot, 16> gFiles;

std::atomic<bool> gTerminalSaved{false};
int gTerminal = -1;
termios gTerminalSettings{};

std::array<struct sigaction, NSIG> gPrevious{};

extern "C" void undoAndPassOn(int signalNumber) {
    const int savedErrno = errno;
    for (FileSlot& slot : gFiles)
        if (slot.Ready.load())
            ::unlink(slot.Path.data());
    if (gTerminalSaved.load())
        ::tcsetattr(gTerminal, TCSANOW, &gTerminalSettings);
    // The signal is held while its handler runs; it arrives again under the disposition it had before.
    ::sigaction(signalNumber, &gPrevious[static_cast<std::size_t>(signalNumber)], nullptr);
    ::raise(signalNumber);
    errno = savedErrno;
}

// A signal the process ignores (nohup) stays ignored; any other disposition is kept to pass the signal on to.
void installHandlers() {
    for (const int signalNumber : kEndingSignals) {
        struct sigaction current {};
        ::sigaction(signalNumber, nullptr, &current);
        if (current.sa_handler == SIG_IGN || current.sa_handler == undoAndPassOn)
            continue;
        gPrevious[static_cast<std::size_t>(signalNumber)] = current;
        struct sigaction ours {};
        ours.sa_handler = undoAndPassOn;
        sigemptyset(&ours.sa_mask);
        for (const int other : kEndingSignals)
            sigaddset(&ours.sa_mask, other);
        ::sigaction(signalNumber, &ours, nullptr);
    }
}

} // namespace

namespace InterruptCleanup {

SignalsHeld::SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signalNumber : kEndingSignals)
        sigaddset(&held, signalNumber);
    ::pthread_sigmask(SIG_BLOCK, &held, &FPrevious);
}

SignalsHeld::~SignalsHeld() {
    ::pthread_sigmask(SIG_SETMASK, &FPrevious, nullptr);
}

int RemoveOnInterrupt(const std::string& path) {
    if (path.size() >= PATH_MAX)
        return -1;
    const SignalsHeld held;
    installHandlers();
    for (std::size_t i = 0; i < gFiles.size(); ++i) {
        FileSlot& slot = gFiles[i];
        if (slot.Taken.exchange(true))
            continue;
        std::memcpy(slot.Path.data(), path.c_str(), path.size() + 1);
        slot.Ready.store(true);
        return static_cast<int>(i);
    }
    return -1;
}

void Release(int slot) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= gFiles.size())
        return;
    gFiles[static_cast<std::size_t>(slot)].Ready.store(false);
    gFiles[static_cast<std::size_t>(slot)].Taken.store(false);
}

void RestoreTerminalOnInterrupt(int terminal, const termios& settings) {
    const SignalsHeld held;
    installHandlers();
    gTerminal = terminal;
    gTerminalSettings = settings;
    gTerminalSaved.store(true);
}

void RestoreTerminalDone() {
    gTerminalSaved.store(false);
}

} // namespace InterruptCleanup
