#include "dialogs/CentreOverMainWindow.h"

#include <QWidget>

void CentreOverMainWindow(QWidget* dialog, const QWidget* mainWindow) {
    if (dialog == nullptr || mainWindow == nullptr)
        return;
    const QRect outer = mainWindow->frameGeometry();
    const QRect own = dialog->frameGeometry();
    // C++ int division truncates toward zero, as the placement rule demands.
    const int top = outer.height() / 2 + outer.top() - own.height() / 2;
    const int left = outer.width() / 2 + outer.left() - own.width() / 2;
    dialog->move(left, top);
}
