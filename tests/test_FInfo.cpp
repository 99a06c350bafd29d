#include "dialogs/FInfo.h"
#include "dialogs/MessageBox.h"
#include "dialogs/WebAddress.h"
#include "tests/DialogTestSupport.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <vector>

namespace {

const QString kDesignDonationText =
    QStringLiteral("Dir gefällt das Programm? Dann spende doch eine Kleinigkeit! Ich freue mich über jeden Betrag :-)");
const QString kOpenFailed = QStringLiteral("Internetseite konnte nicht geöffnet werden!");

// Fills the window the way the main window does at its creation.
void fill(TFormularInfo& info) {
    const QString shown = ShownWebAddress(AuthorWebAddress());
    info.SetProgramName(QStringLiteral("Pixtarn in Bilddateien"));
    info.SetVersion(QStringLiteral("2.0.9"));
    info.AppendToDonationText(shown);
    info.SetInfoText(QStringLiteral("Quelle: ") + shown + QStringLiteral("\n\r") +
                     QStringLiteral("Mithilfe dieses Programms kann man einen Text in ein Bitmap speichern und "
                                    "wieder laden.\n\rGeschrieben von Drosvik!"));
}

QString shownText(const TFormularInfo& info, const char* label) {
    return Component<QLabel>(info, label)->text();
}

class InfoWindow : public testing::Test {
protected:
    void SetUp() override {
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Pixtarn"));
        MessageBox::resetRecord();
        SetWebAddressOpener([this](const QUrl& url) {
            opened.push_back(url.toString());
            return openerSucceeds;
        });
        fill(info);
        info.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&info));
    }
    void TearDown() override {
        SetWebAddressOpener({});
        MessageBox::resetRecord();
    }

    TFormularInfo info;
    std::vector<QString> opened;
    bool openerSucceeds = false;
};

// What the main window puts in is checked there; here what the window adds to it.
TEST_F(InfoWindow, CompletesTheDonationTextAndBreaksTheInfoTextIntoLines) {
    const QString shown = ShownWebAddress(AuthorWebAddress());
    EXPECT_EQ(info.windowTitle(), QStringLiteral("Info"));
    EXPECT_EQ(shownText(info, "Label1"), kDesignDonationText + QLatin1Char(' ') + shown + QLatin1Char('!'));
    EXPECT_EQ(shownText(info, "LInfo").split(QLatin1Char('\n')),
              (QStringList{QStringLiteral("Quelle: ") + shown,
                           QStringLiteral("Mithilfe dieses Programms kann man einen Text in ein Bitmap speichern und "
                                          "wieder laden."),
                           QStringLiteral("Geschrieben von Drosvik!")}));
    EXPECT_EQ(Component<QPushButton>(info, "BtClose")->text(), QStringLiteral("Beenden"));
}

TEST_F(InfoWindow, EveryLineBreakKindStartsExactlyOneNewLine) {
    const struct {
        const char* label;
        QString text;
    } cases[] = {
        {"LF CR", QStringLiteral("a\n\rb\n\rc")},
        {"CR LF", QStringLiteral("a\r\nb\r\nc")},
        {"LF", QStringLiteral("a\nb\nc")},
        {"CR", QStringLiteral("a\rb\rc")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        info.SetInfoText(c.text);
        EXPECT_EQ(shownText(info, "LInfo"), QStringLiteral("a\nb\nc"));
    }
}

TEST_F(InfoWindow, IsModelessAndStaysOnTop) {
    EXPECT_TRUE(info.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(info.isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A modal window must never be hidden behind the info window: while one runs, Info is not on top.
TEST_F(InfoWindow, GivesUpStayingOnTopWhileAModalWindowRuns) {
    auto onTop = [this] {
        return info.windowFlags().testFlag(Qt::WindowStaysOnTopHint) &&
               info.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
    };
    auto offTop = [this] {
        return !info.windowFlags().testFlag(Qt::WindowStaysOnTopHint) &&
               !info.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
    };
    ASSERT_TRUE(onTop());
    QDialog modal;
    bool offWhileModal = false;
    RunModal(modal, [&] {
        offWhileModal = offTop();
        modal.done(2);
    });
    EXPECT_TRUE(offWhileModal);
    EXPECT_TRUE(onTop()) << "back on top once the modal window has closed";
    EXPECT_TRUE(info.isVisible());

    // Its own failure message is modal too, and is not covered either.
    bool offWhileBoxShown = false;
    QTimer::singleShot(0, [&] {
        offWhileBoxShown = offTop();
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    QTest::mouseClick(Component<QPushButton>(info, "Button1"), Qt::LeftButton);
    EXPECT_TRUE(offWhileBoxShown);
    EXPECT_TRUE(onTop());
}

TEST_F(InfoWindow, LogoAndBadgeOpenTheirAddresses) {
    openerSucceeds = true;
    QTest::mouseClick(Component<QLabel>(info, "ImPic"), Qt::LeftButton, {}, QPoint(28, 28));
    QTest::mouseClick(Component<QPushButton>(info, "Button1"), Qt::LeftButton);
    EXPECT_EQ(opened, (std::vector<QString>{AuthorWebAddress(), DonationPageAddress()}));
    EXPECT_EQ(MessageBox::shownCount(), 0);
    EXPECT_TRUE(info.isVisible());
}

TEST_F(InfoWindow, FailureToOpenIsReportedInAPlainBoxAndTheWindowStays) {
    const struct {
        const char* label;
        const char* component;
    } clicked[] = {{"logo", "ImPic"}, {"donation badge", "Button1"}};
    for (const auto& c : clicked) {
        SCOPED_TRACE(c.label);
        MessageBox::resetRecord();
        MessageBox::setNextAnswer(QMessageBox::Ok);
        QTest::mouseClick(Component<QWidget>(info, c.component), Qt::LeftButton, {}, QPoint(20, 20));
        ASSERT_EQ(MessageBox::shownCount(), 1);
        const auto box = MessageBox::lastShown();
        EXPECT_EQ(box->text, kOpenFailed);
        EXPECT_EQ(box->title, QStringLiteral("Pixtarn"));
        EXPECT_EQ(box->icon, QMessageBox::NoIcon);
        EXPECT_EQ(box->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        EXPECT_TRUE(info.isVisible());
    }
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(InfoWindow, ClickingTheLabelsDoesNothing) {
    for (const char* label : {"LName", "LVersion", "LInfo", "Label1"}) {
        SCOPED_TRACE(label);
        QTest::mouseClick(Component<QLabel>(info, label), Qt::LeftButton, {}, QPoint(3, 3));
    }
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(MessageBox::shownCount(), 0);
}

TEST_F(InfoWindow, BeendenHidesAndTheTextsRemainForTheNextShow) {
    QTest::mouseClick(Component<QPushButton>(info, "BtClose"), Qt::LeftButton);
    EXPECT_FALSE(info.isVisible());
    info.show();
    EXPECT_TRUE(info.isVisible());
    EXPECT_EQ(shownText(info, "LVersion"), QStringLiteral("2.0.9"));
    EXPECT_EQ(shownText(info, "LName"), QStringLiteral("Pixtarn in Bilddateien"));
}

TEST_F(InfoWindow, TheWindowTakesTheGivenIcon) {
    QPixmap red(16, 16);
    red.fill(Qt::red);
    info.SetFormIcon(QIcon(red));
    EXPECT_EQ(info.windowIcon().pixmap(16, 16).toImage().pixel(8, 8), qRgb(255, 0, 0));
}

// The logo keeps its proportions in its box and its background is not drawn.
TEST_F(InfoWindow, LogoIsScaledIntoItsBoxWithATransparentBackground) {
    auto* logo = Component<QLabel>(info, "ImPic");
    EXPECT_EQ(logo->size(), QSize(57, 57));
    const QImage drawn = logo->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(drawn.size(), QSize(57, 57));
    EXPECT_EQ(qAlpha(drawn.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(drawn.pixel(56, 56)), 0);
    EXPECT_EQ(qAlpha(drawn.pixel(28, 28)), 255);
    const QSize badge = Component<QPushButton>(info, "Button1")->icon().actualSize(QSize(110, 53));
    EXPECT_EQ(badge, QSize(110, 53));
}

struct AddressCase {
    const char* address;
    bool handedToOpener;
};

TEST(OpenWebAddress, OnlyHttpAndHttpsReachTheOpener) {
    const AddressCase cases[] = {
        {"https://pixtarn.example.org", true},
        {"http://pixtarn.example.org/spenden?x=1", true},
        {"HTTPS://pixtarn.example.org", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://pixtarn.example.org", false},
        {"mailto:someone@example.org", false},
        {"pixtarn.example.org", false},
        {"https://", false},
        {"", false},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.address);
        bool called = false;
        SetWebAddressOpener([&](const QUrl&) { return called = true; });
        EXPECT_EQ(OpenWebAddress(QString::fromLatin1(c.address)), c.handedToOpener);
        EXPECT_EQ(called, c.handedToOpener);
    }
    SetWebAddressOpener([](const QUrl&) { return false; });
    EXPECT_FALSE(OpenWebAddress(QStringLiteral("https://pixtarn.example.org")));
    SetWebAddressOpener({});
}

TEST(ShownWebAddress, DropsOnlyTheScheme) {
    EXPECT_EQ(ShownWebAddress(QStringLiteral("https://pixtarn.example.org/a://b")),
              QStringLiteral("pixtarn.example.org/a://b"));
    EXPECT_EQ(ShownWebAddress(QStringLiteral("http://x.example")), QStringLiteral("x.example"));
    EXPECT_EQ(ShownWebAddress(QStringLiteral("x.example")), QStringLiteral("x.example"));
}

} // namespace
