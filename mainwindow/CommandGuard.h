// The one way a command of the window runs: any error ends the command, is shown, and the program goes on.
#pragma once

#include <functional>

class QWidget;

namespace CommandGuard {

// Thrown to end a command quietly, for instance when the window closes during a long run.
struct CommandAborted {};

// Refused input (RefusedInput) is shown under the title "Fehler" exactly as worded; every other
// error goes to the general error display. Never lets an exception out, so none crosses Qt's event loop.
void Run(QWidget* parent, const std::function<void()>& command);

} // namespace CommandGuard
