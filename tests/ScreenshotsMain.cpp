// Renders the program's windows headless into PNG files, to look at their layout with the installed fonts.
#include "dialogs/CheckWindow.h"
#include "dialogs/FInfo.h"
#include "dialogs/PassphraseDialog.h"
#include "mainwindow/GermanTranslations.h"
#include "mainwindow/ProgramWindows.h"
#include "mainwindow/TextPane.h"
#include "mainwindow/TextPaneCodec.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QPixmap>
#include <QTest>

#include <cstdio>

namespace {

bool save(QWidget& window, const QDir& folder, const QString& name) {
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    QApplication::processEvents();
    const QString path = folder.filePath(name + QStringLiteral(".png"));
    if (!window.grab().save(path))
        return false;
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pixtarn"));
    InstallGermanTranslations(application);
    if (argc != 2) {
        std::fputs("Aufruf: screenshots ZIELORDNER\n", stderr);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.exists() && !QDir().mkpath(folder.path()))
        return 1;

    ProgramWindows windows;
    TFmStegano& main = windows.FmStegano;
    main.show();
    (void)QTest::qWaitForWindowExposed(&main);
    main.findChild<QAction*>(QStringLiteral("Zufallsbild1"))->trigger();
    main.findChild<TextPane*>(QStringLiteral("MText"))
        ->SetBytes(TextPaneCodec::FromPaneText(
            QStringLiteral("Ein Text, der im Bild versteckt werden soll.\nÄußerst geheim: Grüße aus Köln!")));
    // A hide gives the run-time panel a time and the picture a text for the check window.
    main.findChild<QAction*>(QStringLiteral("TextzuBild1"))->trigger();
    bool saved = save(main, folder, QStringLiteral("FmStegano"));
    // Menus with and without pictures, separators and mnemonics.
    for (const char* name : {"Codieren1", "PopMenText"}) {
        auto* menu = main.findChild<QMenu*>(QLatin1String(name));
        menu->popup(main.mapToGlobal(QPoint(20, 20)));
        saved = save(*menu, folder, QLatin1String(name)) && saved;
        menu->close();
    }
    windows.FmKey.setWindowTitle(QStringLiteral("Verschlüsseln"));
    saved = save(windows.FmKey, folder, QStringLiteral("FmKey")) && saved;
    windows.FmGroesse.SetPicWidth(575);
    windows.FmGroesse.SetPicHeight(240);
    saved = save(windows.FmGroesse, folder, QStringLiteral("FmGroesse")) && saved;
    // A long colour name shows how the closed box cuts it.
    auto* to = windows.FmColGrad.findChild<QComboBox*>(QStringLiteral("CoBoTo"));
    to->setCurrentIndex(to->findText(QStringLiteral("clGradientInactiveCaption")));
    saved = save(windows.FmColGrad, folder, QStringLiteral("FmColGrad")) && saved;
    main.findChild<QAction*>(QStringLiteral("Info1"))->trigger();
    auto* info = main.findChild<TFormularInfo*>();
    saved = info != nullptr && save(*info, folder, QStringLiteral("FormularInfo")) && saved;
    auto* passphrase = main.findChild<PassphraseDialog*>();
    for (const bool sealing : {true, false}) {
        passphrase->SetSealing(sealing);
        saved =
            save(*passphrase, folder, sealing ? QStringLiteral("FmPassphrase") : QStringLiteral("FmPassphraseOpen")) &&
            saved;
        passphrase->hide();
    }
    main.findChild<QAction*>(QStringLiteral("Bildpruefen1"))->trigger();
    auto* check = main.findChild<CheckWindow*>();
    saved = check != nullptr && save(*check, folder, QStringLiteral("FmCheck")) && saved;
    return saved ? 0 : 1;
}
