#include "mainwindow/StartArguments.h"

#include "mainwindow/CommandGuard.h"
#include "platform/PixtarnError.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace StartArguments {

namespace {

constexpr const char* kHelp = R"(Pixtarn versteckt einen Text in einem Bild und liest ihn wieder aus.

Aufruf:
  pixtarn [DATEI ...]
  pixtarn --help | --version

Jede DATEI wird beim Start geöffnet, als wäre sie auf das Fenster gezogen worden: ein Bild (BMP, PNG
oder ein Foto als JPEG, WebP, GIF oder TIFF) in der Bildansicht, ein Text (.txt) im Textfeld. Eine
Datei, die das Fenster nicht annimmt, meldet es. Ein Foto behält einen versteckten Text nur, wenn es
als BMP oder PNG gespeichert wird.

Optionen:
  --help     zeigt diese Hilfe, ohne ein Fenster zu öffnen.
  --version  zeigt die Version, ohne ein Fenster zu öffnen.

Dazu kommen die allgemeinen Optionen von Qt, etwa -style NAME.

Exit-Status: 0 erfolgreich, 1 falscher Aufruf oder keine grafische Oberfläche verfügbar.

Ohne Fenster, für Skripte: pixtarn-cli --help.
)";

} // namespace

std::optional<std::string> Answer(const std::vector<std::string>& args) {
    for (auto position = args.begin(); position != args.end() && *position != "--"; ++position) {
        if (*position == "--help" || *position == "-h")
            return kHelp;
        if (*position == "--version")
            return "pixtarn " PIXTARN_VERSION "\n";
    }
    return std::nullopt;
}

Files FilesToOpen(const QStringList& args) {
    Files files;
    bool optionsEnded = false;
    for (const QString& arg : args) {
        if (!optionsEnded && arg == QStringLiteral("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && arg.startsWith(u'-') && arg != QStringLiteral("-")) {
            if (files.WrongOption.isEmpty())
                files.WrongOption = arg;
        } else {
            files.Paths << arg;
        }
    }
    return files;
}

std::string NotOpenable(const QString& path) {
    return "„" + QFileInfo(path).fileName().toStdString() +
           "“ ist weder ein Bild noch ein Text, den Pixtarn öffnen kann.";
}

void OpenAsDropped(QWidget* window, const QStringList& paths) {
    for (const QString& path : paths) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())});
        const QPoint centre = window->rect().center();
        QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        enter.ignore();
        QApplication::sendEvent(window, &enter);
        if (!enter.isAccepted()) {
            CommandGuard::Run(window, [&path] { throw RefusedInput(NotOpenable(path)); });
            continue;
        }
        QDropEvent drop(QPointF(centre), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &drop);
    }
}

} // namespace StartArguments
