// The one way a command of the window runs: any error ends the command, is shown, and the program goes on.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace CommandGuard {

// Thrown to end a command quietly, for instance when the window closes during a long run.
struct CommandAborted {};

// The message as the general error display shows it: a full stop is added when the last
// character's code is above that of the full stop.
QString ShownMessage(const QString& message);

// Refused input (RefusedInput) is shown under the title "Fehler" exactly as worded; every other
// error goes to the general error display. Never lets an exception out, so none crosses Qt's event loop.
void Run(QWidget* parent, const std::function<void()>& command);

} // namespace CommandGuard
