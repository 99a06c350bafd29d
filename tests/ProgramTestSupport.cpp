#include "tests/ProgramTestSupport.h"

#include "platform/BmpCodec.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>

std::string ReadFileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll().toStdString();
}

void WriteFileBytes(const QString& path, const std::string& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

void ProgramTest::SetUpTestSuite() {
    static const bool installed = InstallGermanTranslations(*QCoreApplication::instance());
    ASSERT_TRUE(installed) << "Qt's German translations are missing (qt6-translations-l10n)";
}

void ProgramTest::SetUp() {
    ASSERT_TRUE(folder.isValid());
    MessageBox::resetRecord();
    windows = std::make_unique<ProgramWindows>();
    window().show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    pane().setFocus();
    boxCloser.setInterval(200);
    QObject::connect(&boxCloser, &QTimer::timeout, [this] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box != nullptr && box == boxSeen) {
            ADD_FAILURE() << "unanswered message box: " << box->text().toStdString();
            box->close();
        }
        boxSeen = box;
    });
    boxCloser.start();
}

void ProgramTest::TearDown() {
    windows.reset();
    MessageBox::resetRecord();
    SetTickSource({});
    AtomicFile::SimulateDiskFullAfter(std::nullopt);
}

QString ProgramTest::panel(int index) {
    auto* label = window().findChild<QLabel*>(QStringLiteral("Panel%1").arg(index));
    return label != nullptr ? label->text() : QStringLiteral("<no panel>");
}

QAction& ProgramTest::item(const char* name) {
    auto* action = window().findChild<QAction*>(QLatin1String(name));
    if (action == nullptr)
        throw std::runtime_error(std::string("no menu item ") + name);
    return *action;
}

// The offscreen platform has no window manager to give the main window back its activation and
// focus once a dialog has closed, so this does what one would.
void ProgramTest::restoreMainWindow() {
    if (QApplication::activeModalWidget() != nullptr)
        return;
    QApplication::setActiveWindow(&window());
    QWidget* focused = QApplication::focusWidget();
    if (focused == nullptr || focused->window() == &window())
        return;
    if (QWidget* last = window().focusWidget())
        last->setFocus(Qt::ActiveWindowFocusReason);
    else
        focused->clearFocus();
}

void ProgramTest::focusPane(bool inPane) {
    restoreMainWindow();
    if (inPane)
        pane().setFocus();
    else
        pane().clearFocus();
}

void ProgramTest::press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    restoreMainWindow();
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused != nullptr ? focused : &window(), key, modifiers);
}

void ProgramTest::typeIntoPane(const QString& asciiText) {
    QTest::keyClicks(&pane(), asciiText);
}

void ProgramTest::setPaneText(const std::string& bytes) {
    pane().SetBytes(bytes);
}

void ProgramTest::pressForFile(const QString& path, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    // The command gets the name as its dialog would give it; the dialogs themselves have tests of their own.
    FileChooser::SetNextFileName(path);
    press(key, modifiers);
    EXPECT_FALSE(FileChooser::TakeUnusedFileName()) << "no file dialog asked for " << path.toStdString();
}

bool ProgramTest::drop(const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    enter.ignore();
    QApplication::sendEvent(&window(), &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window(), &dropped);
    return true;
}

TBitmap SmoothPicture(int width, int height, TPixelFormat format) {
    TBitmap picture(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.SetPixel(x, y,
                             RGB(static_cast<std::uint8_t>(x * 7 + y), static_cast<std::uint8_t>(y * 13),
                                 static_cast<std::uint8_t>(200 - x - y)));
    return picture;
}

QString ProgramTest::writePicture(const QString& name, int width, int height, TPixelFormat format) {
    const QString path = inFolder(name);
    SaveBmpFile(SmoothPicture(width, height, format), QFile::encodeName(path).toStdString());
    return path;
}

void ExpectShows(const QImage& shown, const TBitmap& picture) {
    ASSERT_GE(shown.width(), picture.Width());
    ASSERT_GE(shown.height(), picture.Height());
    int wrong = 0;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const TColor colour = picture.Pixel(x, y);
            wrong += shown.pixel(x, y) != qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour)) ? 1 : 0;
        }
    EXPECT_EQ(wrong, 0) << "pixels shown in other colours";
}
