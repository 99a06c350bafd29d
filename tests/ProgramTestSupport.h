// Drives the whole program headless: its windows as start-up builds them, real keys, dialogs answered in their loop.
#pragma once

#include "dialogs/MessageBox.h"
#include "mainwindow/FileChooser.h"
#include "mainwindow/GermanTranslations.h"
#include "mainwindow/ImageView.h"
#include "mainwindow/ProgramWindows.h"
#include "mainwindow/TGauge.h"
#include "mainwindow/TextPane.h"
#include "platform/AtomicFile.h"
#include "platform/TickCounter.h"
#include "tests/DialogTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

// Runs act on the next modal window of the given kind once it is up; polls because the command opens it later.
template <typename Window = QWidget> void WhenModalShown(std::function<void(Window*)> act, int attemptsLeft = 200) {
    QTimer::singleShot(5, [act = std::move(act), attemptsLeft]() mutable {
        if (auto* modal = qobject_cast<Window*>(QApplication::activeModalWidget())) {
            act(modal);
        } else if (attemptsLeft > 0) {
            WhenModalShown<Window>(std::move(act), attemptsLeft - 1);
        } else {
            ADD_FAILURE() << "no modal window came up";
        }
    });
}

// Goes to the file's folder, types its name and presses Enter, as a user would.
inline void AnswerFileDialog(const QString& path) {
    WhenModalShown<QFileDialog>([path](QFileDialog* dialog) {
        const QFileInfo file(path);
        auto* model = dialog->findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        QSignalSpy listed(model, &QFileSystemModel::directoryLoaded);
        const QString folder = file.absolutePath();
        const bool sameFolder = dialog->directory().absolutePath() == QDir(folder).absolutePath();
        dialog->setDirectory(folder);
        // The listing arrives from a worker thread; when it lands after the name is typed, the dialog
        // puts the earlier selection back. Wait for it (a busy machine makes that likely); a folder
        // listed before, or a new file name in a listed folder, has nothing more to come.
        (void)QTest::qWaitFor(
            [&] {
                if (!listed.isEmpty())
                    return true;
                if (file.exists())
                    return model->index(file.absoluteFilePath()).isValid();
                return sameFolder || model->rowCount(model->index(folder)) > 0;
            },
            3000);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        // Into the name field as a click would put the user; only then does Qt drop an earlier selection.
        QApplication::setActiveWindow(dialog);
        name->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(name->hasFocus());
        name->setText(file.fileName());
        QTest::keyClick(name, Qt::Key_Return);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the file dialog did not take " << path.toStdString();
            dialog->reject();
        }
    });
}

// A menu item's caption as shown: without the & that marks its mnemonic.
inline QString ShownCaption(const QAction& action) {
    return QString(action.text()).remove(u'&');
}

std::string ReadFileBytes(const QString& path);
void WriteFileBytes(const QString& path, const std::string& bytes);

class ProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

public:
    TFmStegano& window() { return windows->FmStegano; }
    TextPane& pane() { return *window().findChild<TextPane*>(QStringLiteral("MText")); }
    ImageView& view() { return *window().findChild<ImageView*>(QStringLiteral("ImCutOut")); }
    QScrollArea& scrollBox() { return *window().findChild<QScrollArea*>(QStringLiteral("SBScroll")); }
    TGauge& gauge() { return *window().findChild<TGauge*>(QStringLiteral("GStatus")); }
    QString panel(int index);
    QAction& item(const char* name);

    void restoreMainWindow();
    void focusPane(bool inPane);
    // Keys go to the focus widget, or to the window when nothing in it has the focus.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void typeIntoPane(const QString& asciiText);
    void setPaneText(const std::string& bytes);

    // The file commands through their keys, their dialog answered with the path without showing it.
    void pressForFile(const QString& path, Qt::Key key, Qt::KeyboardModifiers modifiers);
    void openPicture(const QString& path) { pressForFile(path, Qt::Key_O, Qt::ControlModifier); }
    void openText(const QString& path) { pressForFile(path, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier); }
    void savePicture(const QString& path) { pressForFile(path, Qt::Key_S, Qt::ControlModifier); }
    void saveText(const QString& path) { pressForFile(path, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier); }

    // Drags the files onto the window and, when it takes them, drops them; tells whether it took them.
    bool drop(const QStringList& paths);

    QString inFolder(const QString& name) const { return folder.filePath(name); }
    // A picture of the given size whose pixels differ from each other, saved at the given depth.
    QString writePicture(const QString& name, int width, int height, TPixelFormat format = TPixelFormat::pf24bit);
    QImage shownPicture() { return view().grab().toImage(); }
    std::optional<MessageBox::Shown> lastBox() { return MessageBox::lastShown(); }

    QTemporaryDir folder;
    std::unique_ptr<ProgramWindows> windows;
    // Closes any message box a test did not answer in advance, so a fault fails the test instead of hanging it.
    QTimer boxCloser;
    // The box the closer saw at its last tick: a box gets until the next tick, so a test's own
    // answer, whose timer may fall due just after the closer's on a busy machine, comes first.
    QPointer<QMessageBox> boxSeen;
};

// Colours that change slowly from pixel to pixel, as in a photo, the same on every call.
TBitmap SmoothPicture(int width, int height, TPixelFormat format = TPixelFormat::pf24bit);
// The picture as the view must show it: each pixel's colour.
void ExpectShows(const QImage& shown, const TBitmap& picture);
