// FileChooser: the window's open (OpDia) and save (SaDia) file dialogs, with a way for tests to answer the next one.
#include "mainwindow/FileChooser.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QTreeView>

#include <optional>
#include <utility>

namespace {

constexpr QSize kFileDialogSize(820, 500);

std::optional<QString>& nextFileName() {
    static std::optional<QString> name;
    return name;
}

} // namespace

const QString FileChooser::kBitmapFilter = QStringLiteral("Bitmap (*.bmp)");
const QString FileChooser::kPngFilter = QStringLiteral("PNG (*.png)");

FileChooser::FileChooser(QWidget* window, bool saving) : FDialog(new QFileDialog(window)) {
    FDialog->setObjectName(saving ? QStringLiteral("SaDia") : QStringLiteral("OpDia"));
    FDialog->setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    FDialog->setFileMode(QFileDialog::AnyFile);
    if (saving) {
        FDialog->setOption(QFileDialog::DontConfirmOverwrite);
        // A name typed without extension gets the one of the format chosen.
        QObject::connect(FDialog, &QFileDialog::filterSelected, FDialog, [dialog = FDialog](const QString& filter) {
            if (filter == kBitmapFilter || filter == kPngFilter)
                dialog->setDefaultSuffix(filter == kPngFilter ? QStringLiteral("png") : QStringLiteral("bmp"));
        });
    }
    FDialog->setOption(QFileDialog::DontUseNativeDialog);
    FDialog->setViewMode(QFileDialog::Detail);
    // Large enough that name, size, type and date columns show unclipped: the name takes what the
    // others leave, each of them the width of its caption and contents.
    FDialog->resize(kFileDialogSize);
    if (auto* list = FDialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    }
}

QString FileChooser::Choose(const QString& filters, const QString& defaultSuffix, const QString& selectedFilter) {
    FDialog->setNameFilter(filters);
    if (!selectedFilter.isEmpty())
        FDialog->selectNameFilter(selectedFilter);
    FDialog->setDefaultSuffix(defaultSuffix);
    if (std::optional<QString> next = std::exchange(nextFileName(), std::nullopt)) {
        // As the dialog does: a name without extension gets the default one.
        if (!defaultSuffix.isEmpty() && QFileInfo(*next).suffix().isEmpty())
            *next += u'.' + defaultSuffix;
        return *next;
    }
    const int answer = FDialog->exec();
    // A name suggestion list left open would stay over the window and take the next key press.
    for (QCompleter* completer : FDialog->findChildren<QCompleter*>())
        if (completer->popup() != nullptr)
            completer->popup()->hide();
    if (answer != QDialog::Accepted)
        return {};
    return FDialog->selectedFiles().value(0);
}

QString FileChooser::SelectedFilter() const {
    return FDialog->selectedNameFilter();
}

void FileChooser::SetNextFileName(const QString& path) {
    nextFileName() = path;
}

bool FileChooser::TakeUnusedFileName() {
    return std::exchange(nextFileName(), std::nullopt).has_value();
}

std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}
