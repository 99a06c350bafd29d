#include <QApplication>
#include <QMainWindow>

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
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Pixtarn in Bilddateien - Von Drosvik");
    window.resize(575, 574);
    window.show();
    return app.exec();
}
