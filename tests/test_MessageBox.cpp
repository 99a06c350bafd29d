#include "dialogs/MessageBox.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(MessageBox, APresetAnswerIsReturnedOnceWithoutShowingAndTheBoxIsRecorded) {
    MessageBox::resetRecord();
    MessageBox::setNextAnswer(QMessageBox::No);
    EXPECT_EQ(MessageBox::question(nullptr, QStringLiteral("Pixtarn"), QStringLiteral("Speichern?")), QMessageBox::No);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    const auto box = MessageBox::lastShown();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->title, QStringLiteral("Pixtarn"));
    EXPECT_EQ(box->text, QStringLiteral("Speichern?"));
    EXPECT_EQ(box->icon, QMessageBox::Question);
    EXPECT_EQ(box->buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(MessageBox::shownCount(), 1);

    // Used up: the next box is shown and answered by the user.
    bool shown = false;
    QTimer user;
    user.setSingleShot(true);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shown = true;
        QTest::keyClick(box, Qt::Key_Return);
    });
    user.start(0);
    EXPECT_EQ(MessageBox::question(nullptr, QStringLiteral("Pixtarn"), QStringLiteral("Speichern?"),
                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes),
              QMessageBox::Yes);
    EXPECT_TRUE(shown);
    EXPECT_EQ(MessageBox::shownCount(), 2);
    MessageBox::resetRecord();
}

// Without a preset answer the box really appears in the middle of the screen, and the user closes it with Enter.
TEST(MessageBox, AnErrorBoxShowsCentredWithItsTextAndIconAndClosesWithEnter) {
    MessageBox::resetRecord();
    QString seenText;
    QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
    QTimer::singleShot(0, [&] {
        auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(shown, nullptr);
        seenText = shown->text();
        seenIcon = shown->icon();
        const QPoint offCentre = shown->frameGeometry().center() - shown->screen()->availableGeometry().center();
        EXPECT_LE(offCentre.manhattanLength(), 2) << offCentre.x() << "," << offCentre.y();
        QTest::keyClick(shown, Qt::Key_Return);
    });
    EXPECT_EQ(MessageBox::error(nullptr, QStringLiteral("Fehler"), QStringLiteral("Kaputt.")), QMessageBox::Ok);
    EXPECT_EQ(seenText, QStringLiteral("Kaputt."));
    EXPECT_EQ(seenIcon, QMessageBox::Critical);
    MessageBox::resetRecord();
}

// Error boxes stay in the middle of the screen; questions and notices open over the window that asks.
TEST(MessageBox, QuestionsAndNoticesOpenOverTheirWindowAndErrorsInTheScreensMiddle) {
    QWidget window;
    window.setGeometry(40, 60, 300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const struct {
        const char* label;
        QMessageBox::Icon icon;
        bool overTheWindow;
    } rows[] = {
        {"question", QMessageBox::Question, true},
        {"notice", QMessageBox::Information, true},
        {"error", QMessageBox::Critical, false},
        {"plain", QMessageBox::NoIcon, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        MessageBox::resetRecord();
        QPoint centre;
        QTimer::singleShot(0, [&] {
            auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(shown, nullptr);
            centre = shown->frameGeometry().center();
            QTest::keyClick(shown, Qt::Key_Escape);
        });
        MessageBox::show(&window, row.icon, QStringLiteral("Pixtarn"), QStringLiteral("Text"));
        const QPoint expected =
            row.overTheWindow ? window.frameGeometry().center() : window.screen()->availableGeometry().center();
        EXPECT_LE((centre - expected).manhattanLength(), 2) << centre.x() << "," << centre.y();
    }
    MessageBox::resetRecord();
}

} // namespace
