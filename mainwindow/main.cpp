#include "mainwindow/GermanTranslations.h"
#include "mainwindow/ProgramWindows.h"
#include "mainwindow/StartArguments.h"
#include "platform/MemoryReuse.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (const auto answer = StartArguments::Answer(std::vector<std::string>(argv + 1, argv + argc))) {
        std::fputs(answer->c_str(), stdout);
        return 0;
    }
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && (!platform || !*platform)) {
        std::fputs("Pixtarn braucht eine grafische Oberfläche, aber es ist keine Anzeige verfügbar "
                   "(DISPLAY ist nicht gesetzt).\n",
                   stderr);
        return 1;
    }
    KeepFreedMemoryForReuse();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pixtarn"));
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(PIXTARN_APP_ID));
    // Qt has taken its own options out of the arguments by now.
    const StartArguments::Files files = StartArguments::FilesToOpen(QApplication::arguments().mid(1));
    if (!files.WrongOption.isEmpty()) {
        std::fprintf(stderr, "pixtarn: Die Option „%s“ ist unbekannt.\nHilfe: pixtarn --help\n",
                     files.WrongOption.toLocal8Bit().constData());
        return 1;
    }
    InstallGermanTranslations(application);
    ProgramWindows windows;
    windows.FmStegano.show();
    StartArguments::OpenAsDropped(&windows.FmStegano, files.Paths);
    return QApplication::exec();
}
