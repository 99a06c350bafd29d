// The window program's command line: help and version without a window, and files opened at start as if dropped.
#pragma once

#include <QStringList>

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace StartArguments {

// The text that --help or --version asks for, to be printed instead of starting; nothing otherwise.
std::optional<std::string> Answer(const std::vector<std::string>& args);

struct Files {
    QStringList Paths;
    QString WrongOption; // the first option neither the program nor Qt knows, for the error message
};

// The files named by what Qt left of the command line (without the program's name); "--" ends the options.
Files FilesToOpen(const QStringList& args);

// The message for a file that is neither a picture nor a text the window opens.
std::string NotOpenable(const QString& path);

// Each file goes through the window's own drag-and-drop path, so it opens exactly as a dropped file would,
// and one the window would not take is refused with a message.
void OpenAsDropped(QWidget* window, const QStringList& paths);

} // namespace StartArguments
