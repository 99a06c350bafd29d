#include "dialogs/CheckWindow.h"
#include "engine/HidingCodec.h"
#include "platform/BmpCodec.h"
#include "tests/PhotoFile.h"
#include "tests/ProgramTestSupport.h"
#include "tests/SampleText.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

class CheckWindowTest : public ProgramTest {
public:
    // A photo crop, with the text and its end mark hidden when one is given, opened in the window.
    void openPhoto(const char* name, const std::string& text) {
        TBitmap picture = FixturePhoto(name);
        if (!text.empty())
            HidingCodec::HideText(picture, text + '\0', [] {});
        const QString path = inFolder(QStringLiteral("bild.bmp"));
        SaveBmpFile(picture, QFile::encodeName(path).toStdString());
        openPicture(path);
    }
    CheckWindow& report() { return *window().findChild<CheckWindow*>(QStringLiteral("FmCheck")); }
    QString reportText(const char* label) { return report().findChild<QLabel*>(QLatin1String(label))->text(); }
    QPushButton& takeText() { return *report().findChild<QPushButton*>(QStringLiteral("BtTakeText")); }
};

TEST_F(CheckWindowTest, MenuItemsInTheBildMenuAndThePicturePopUp) {
    for (const char* name : {"Bildpruefen1", "Bildpruefen2"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ShownCaption(item(name)), QStringLiteral("Bild prüfen..."));
        EXPECT_EQ(item(name).shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
    }
}

TEST_F(CheckWindowTest, ReportsAHiddenTextAndHandsItToThePane) {
    const std::string text = GermanText(1240, "\r\n");
    openPhoto("coffee-160x160.png", text);
    press(Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(report().isVisible());
    EXPECT_EQ(reportText("LVerdict"),
              QStringLiteral("Dieses Bild trägt wahrscheinlich einen versteckten Text von etwa 1.240 Zeichen."));
    EXPECT_TRUE(
        reportText("LLayout").startsWith(QStringLiteral("Pixtarns Anordnung: etwa 1.240 Zeichen, mit Endmarke")));
    auto* rates = report().findChild<QTableWidget*>(QStringLiteral("TbRates"));
    ASSERT_EQ(rates->rowCount(), 3);
    EXPECT_TRUE(rates->item(0, 2)->text().endsWith(QStringLiteral(" %")));
    EXPECT_FALSE(report().findChild<QLabel*>(QStringLiteral("ImLowBits"))->pixmap().isNull());

    setPaneText("vorher");
    ASSERT_TRUE(takeText().isEnabled());
    QTest::mouseClick(&takeText(), Qt::LeftButton);
    EXPECT_EQ(pane().Bytes(), text);
    EXPECT_EQ(panel(5), QStringLiteral("1240"));
}

TEST_F(CheckWindowTest, CleanPhotoShowsNoTextAndNothingToTake) {
    openPhoto("coffee-160x160.png", {});
    press(Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(report().isVisible());
    EXPECT_EQ(reportText("LVerdict"), QStringLiteral("Keine Anzeichen für ersetzte niedrigste Bits gefunden."));
    EXPECT_EQ(reportText("LLayout"), QStringLiteral("Pixtarns Anordnung: kein Text gefunden"));
    EXPECT_FALSE(takeText().isEnabled());
    EXPECT_EQ(reportText("LChiSquare"), QStringLiteral("Chi-Quadrat: keine fortlaufende Einbettung erkennbar"));
}

} // namespace
