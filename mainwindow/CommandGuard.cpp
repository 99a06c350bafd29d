#include "mainwindow/CommandGuard.h"

#include "dialogs/MessageBox.h"
#include "platform/ErrorMessage.h"
#include "platform/PixtarnError.h"

namespace CommandGuard {

void Run(QWidget* parent, const std::function<void()>& command) {
    try {
        command();
    } catch (const CommandAborted&) {
    } catch (const RefusedInput& refusal) {
        MessageBox::error(parent, QStringLiteral("Fehler"), QString::fromUtf8(refusal.what()));
    } catch (...) {
        // The general error display: the application's title and the error's text as CurrentError words it.
        MessageBox::error(parent, QStringLiteral("Pixtarn"),
                          QString::fromStdString(WithFullStop(CurrentError().Message)));
    }
}

} // namespace CommandGuard
