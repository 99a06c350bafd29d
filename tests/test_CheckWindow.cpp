#include "dialogs/CheckWindow.h"
#include "engine/HidingCodec.h"
#include "platform/BmpCodec.h"
#include "tests/PhotoFile.h"
#include "tests/ProgramTestSupport.h"
#include "tests/SampleText.h"

#include <QFile>
#include <QLabel>
#include <QLocale>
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

TEST_F(CheckWindowTest, NamesTheFileAndGoesStaleWhenAnotherPictureIsShown) {
    openPhoto("coffee-160x160.png", GermanText(300, "\r\n"));
    press(Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(report().isVisible());
    EXPECT_EQ(reportText("LChecked"), QStringLiteral("Geprüft: bild.bmp"));
    EXPECT_EQ(reportText("LStale"), QString());
    ASSERT_TRUE(takeText().isEnabled());

    const QString path = inFolder(QStringLiteral("anderes.bmp"));
    SaveBmpFile(FixturePhoto("chelsea-160x160.png"), QFile::encodeName(path).toStdString());
    openPicture(path);
    EXPECT_EQ(reportText("LStale"),
              QStringLiteral("Inzwischen wird ein anderes Bild gezeigt; dieses Ergebnis gilt nicht dafür."));
    EXPECT_FALSE(takeText().isEnabled());
    setPaneText("bleibt");
    QTest::mouseClick(&takeText(), Qt::LeftButton);
    EXPECT_EQ(pane().Bytes(), "bleibt");

    // Checked again, the result is the new picture's; a made picture has no file to name.
    press(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(reportText("LChecked"), QStringLiteral("Geprüft: anderes.bmp"));
    EXPECT_EQ(reportText("LStale"), QString());
    setPaneText("versteckt");
    press(Qt::Key_F3);
    EXPECT_FALSE(takeText().isEnabled());
    press(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(reportText("LChecked"), QStringLiteral("Geprüft: das gezeigte Bild (nicht als Datei gespeichert)"));
}

TEST_F(CheckWindowTest, TabReachesTheButtonsBeforeTheTable) {
    openPhoto("coffee-160x160.png", GermanText(300, "\r\n"));
    press(Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(report().isVisible());
    EXPECT_EQ(report().focusWidget(), &takeText());
    QTest::keyClick(report().focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(report().focusWidget(), report().findChild<QPushButton*>(QStringLiteral("BtClose")));
    QTest::keyClick(report().focusWidget(), Qt::Key_Tab);
    auto* rates = report().findChild<QTableWidget*>(QStringLiteral("TbRates"));
    EXPECT_EQ(report().focusWidget(), rates);
    // One Tab leaves the table rather than walking its cells.
    QTest::keyClick(rates, Qt::Key_Tab);
    EXPECT_EQ(report().focusWidget(), &takeText());
}

TEST_F(CheckWindowTest, NothingOverlapsTheButtonsAndEveryTermIsExplained) {
    openPhoto("coffee-160x160.png", {});
    press(Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(report().isVisible());
    const QRect inside = report().rect();
    for (const char* button : {"BtTakeText", "BtClose"}) {
        const QRect place = report().findChild<QPushButton*>(QLatin1String(button))->geometry();
        EXPECT_TRUE(inside.contains(place)) << button;
        for (const char* other : {"LChecked", "LVerdict", "LLayout", "TbRates", "LRate", "LChiSquare", "ImLowBits",
                                  "LBlindSpot", "LStale"}) {
            SCOPED_TRACE(std::string(button) + " " + other);
            const QWidget* widget = report().findChild<QWidget*>(QLatin1String(other));
            ASSERT_NE(widget, nullptr);
            EXPECT_FALSE(widget->geometry().intersects(place));
            EXPECT_TRUE(inside.contains(widget->geometry()));
        }
    }
    EXPECT_EQ(reportText("LBlindSpot"), QStringLiteral("Texte, die durch Änderungen um ±1 versteckt wurden "
                                                       "(LSB-Matching, etwa mit steghide), erkennt diese Prüfung "
                                                       "nicht."));
    auto* rates = report().findChild<QTableWidget*>(QStringLiteral("TbRates"));
    for (int column = 0; column < 3; ++column)
        EXPECT_FALSE(rates->horizontalHeaderItem(column)->toolTip().isEmpty()) << column;
    for (const char* label : {"LLayout", "LChiSquare", "LRate"})
        EXPECT_FALSE(report().findChild<QLabel*>(QLatin1String(label))->toolTip().isEmpty()) << label;
    EXPECT_TRUE(report().findChild<QLabel*>(QStringLiteral("LLayout"))->toolTip().contains(QStringLiteral("Endmarke")));
    // The best estimate is the mean of the weighted column beside it.
    double sum = 0;
    for (int channel = 0; channel < 3; ++channel)
        sum += QLocale(QLocale::German).toDouble(rates->item(channel, 2)->text().chopped(2));
    const QString best = reportText("LRate");
    const QString shown = best.section(QLatin1Char(' '), 2, 2);
    EXPECT_NEAR(QLocale(QLocale::German).toDouble(shown), std::max(0.0, sum / 3), 0.06) << best.toStdString();
}

TEST_F(CheckWindowTest, NoisePictureCannotBeJudged) {
    press(Qt::Key_R, Qt::ControlModifier);
    press(Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(report().isVisible());
    EXPECT_TRUE(reportText("LVerdict").startsWith(QStringLiteral("Dieses Bild lässt sich nicht beurteilen: ")))
        << reportText("LVerdict").toStdString();
    EXPECT_EQ(reportText("LChiSquare"), QStringLiteral("Chi-Quadrat: bei diesem Bild nicht beurteilt"));

    // With a text in it, the verdict tells of the text and the reason moves beside the rates.
    setPaneText(GermanText(400, "\r\n"));
    press(Qt::Key_F3);
    press(Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(reportText("LVerdict").startsWith(QStringLiteral("Dieses Bild trägt wahrscheinlich einen")));
    EXPECT_TRUE(reportText("LRate").startsWith(QStringLiteral("Die Schätzungen sagen bei diesem Bild nichts aus: ")))
        << reportText("LRate").toStdString();
}

} // namespace
