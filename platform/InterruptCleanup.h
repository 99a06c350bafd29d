// What an ending signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT) must not leave behind: temporary files, and a
// terminal with its echo off. The handlers undo both, then let the signal act as it would have.
#pragma once

#include <string>
#include <termios.h>

namespace InterruptCleanup {

// Holds back the four signals while alive, so creating and registering a file is one step for them.
class SignalsHeld {
public:
    SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
    ~SignalsHeld();

private:
    sigset_t FPrevious{};
};

// The file at path is removed if one of the signals ends the process; returns the slot to release
// once the file has its final name (-1 when every slot is taken: then the file is not looked after).
int RemoveOnInterrupt(const std::string& path);
void Release(int slot);

// The terminal gets these settings back if one of the signals arrives before RestoreTerminalDone.
void RestoreTerminalOnInterrupt(int terminal, const termios& settings);
void RestoreTerminalDone();

} // namespace InterruptCleanup
