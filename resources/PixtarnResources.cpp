#include "resources/PixtarnResources.h"

#include <QtCore/qglobal.h>

#include <mutex>

// Outside any namespace, as the resource registration macro requires.
static void registerPixtarnResources() {
    Q_INIT_RESOURCE(pixtarn);
    Q_INIT_RESOURCE(mainwindow);
}

void InitPixtarnResources() {
    // A static library's resources are registered only when someone asks for them.
    static std::once_flag registered;
    std::call_once(registered, registerPixtarnResources);
}
