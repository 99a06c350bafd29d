#include "mainwindow/CommandGuard.h"

#include "dialogs/MessageBox.h"
#include "platform/PixtarnError.h"

#include <exception>
#include <new>

namespace CommandGuard {

namespace {

const QString kTitle = QStringLiteral("Pixtarn");

void showError(QWidget* parent, const QString& message) {
    MessageBox::error(parent, kTitle, ShownMessage(message));
}

} // namespace

QString ShownMessage(const QString& message) {
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

void Run(QWidget* parent, const std::function<void()>& command) {
    try {
        command();
    } catch (const CommandAborted&) {
    } catch (const RefusedInput& refusal) {
        MessageBox::error(parent, QStringLiteral("Fehler"), QString::fromUtf8(refusal.what()));
    } catch (const std::bad_alloc&) {
        showError(parent, QStringLiteral("Für diesen Befehl reicht der Arbeitsspeicher nicht aus"));
    } catch (const std::exception& error) {
        showError(parent, QString::fromUtf8(error.what()));
    } catch (...) {
        showError(parent, QStringLiteral("Ein unbekannter Fehler ist aufgetreten"));
    }
}

} // namespace CommandGuard
