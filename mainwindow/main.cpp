#include "mainwindow/GermanTranslations.h"
#include "mainwindow/ProgramWindows.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && (!platform || !*platform)) {
        std::fputs("Pixtarn braucht eine grafische Oberfläche, aber es ist keine Anzeige verfügbar "
                   "(DISPLAY ist nicht gesetzt).\n",
                   stderr);
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pixtarn"));
    InstallGermanTranslations(application);
    ProgramWindows windows;
    windows.FmStegano.show();
    return QApplication::exec();
}
