#include "dialogs/CentreOverMainWindow.h"

#include <QWidget>

namespace {

// Before its first show a window has no frame yet; it will get one like the main window's.
QSize outerSize(const QWidget* dialog, const QWidget* mainWindow) {
    const QRect own = dialog->frameGeometry();
    if (own != dialog->geometry())
        return own.size();
    return own.size() + mainWindow->frameGeometry().size() - mainWindow->geometry().size();
}

} // namespace

void CentreOverMainWindow(QWidget* dialog, const QWidget* mainWindow) {
    if (dialog == nullptr || mainWindow == nullptr)
        return;
    const QRect outer = mainWindow->frameGeometry();
    const QSize own = outerSize(dialog, mainWindow);
    // C++ int division truncates toward zero, as the placement rule demands.
    const int top = outer.height() / 2 + outer.top() - own.height() / 2;
    const int left = outer.width() / 2 + outer.left() - own.width() / 2;
    dialog->move(left, top);
}
