// FileChooser: the window's open (OpDia) and save (SaDia) file dialogs, with a way for tests to answer the next one.
#pragma once

#include <QString>

#include <string>

class QFileDialog;
class QWidget;

class FileChooser {
public:
    // Bitmap and PNG as the save dialog offers them.
    static const QString kBitmapFilter;
    static const QString kPngFilter;

    // Makes the dialog OpDia (open) or SaDia (save) as a child of the window.
    FileChooser(QWidget* window, bool saving);

    // Filters are separated by ";;"; the selected one, if given, is chosen first. Empty when cancelled.
    QString Choose(const QString& filters, const QString& defaultSuffix, const QString& selectedFilter = {});
    // The filter chosen in the last dialog.
    QString SelectedFilter() const;

    // For tests: the next Choose of any chooser returns this name as if the user had typed it in
    // the dialog, without showing the dialog.
    static void SetNextFileName(const QString& path);
    // Whether a name set for the next Choose is still waiting; clears it.
    static bool TakeUnusedFileName();

private:
    QFileDialog* FDialog = nullptr;
};

// A chosen name as the file functions take it: in the file system's own encoding.
std::string LocalPath(const QString& path);
