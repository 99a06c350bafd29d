#include "dialogs/UFmKey.h"
#include "tests/DialogTestSupport.h"

#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

// Types into whatever has the focus when the dialog opens, then ends the run as given.
int typeAndFinish(TFmKey& dialog, const QString& typed, DialogEnd how) {
    return RunModal(dialog, [&] {
        TypeIntoFocus(typed);
        EndDialog(dialog, how);
    });
}

QLineEdit* edKey(const TFmKey& dialog) {
    return Component<QLineEdit>(dialog, "EdKey");
}

struct KeyRunCase {
    const char* label;
    QString typed;
    DialogEnd how;
    int expectedCode;
};

TEST(TFmKey, ResultCodesForEachWayOfClosing) {
    const KeyRunCase cases[] = {
        {"OK with a key", QStringLiteral("geheim"), DialogEnd::ClickOk, 500},
        {"Enter with a key", QStringLiteral("geheim"), DialogEnd::Return, 500},
        {"OK with blanks only", QStringLiteral("   "), DialogEnd::ClickOk, 500},
        {"OK with nothing typed", QString(), DialogEnd::ClickOk, 1},
        {"Enter with nothing typed", QString(), DialogEnd::Return, 1},
        {"Abbrechen", QStringLiteral("geheim"), DialogEnd::ClickCancel, 2},
        {"Escape", QStringLiteral("geheim"), DialogEnd::Escape, 2},
        {"close button", QStringLiteral("geheim"), DialogEnd::CloseButton, 2},
    };
    for (const KeyRunCase& c : cases) {
        SCOPED_TRACE(c.label);
        TFmKey dialog;
        EXPECT_EQ(typeAndFinish(dialog, c.typed, c.how), c.expectedCode);
        if (c.expectedCode == TFmKey::kKeyAccepted)
            EXPECT_EQ(dialog.GetKey(), c.typed);
        else
            EXPECT_EQ(dialog.GetKey(), QString());
    }
}

TEST(TFmKey, EnterInTheEditClicksOkExactlyOnce) {
    TFmKey dialog;
    QSignalSpy clicks(Component<QPushButton>(dialog, "BtBOk"), &QPushButton::clicked);
    EXPECT_EQ(typeAndFinish(dialog, QStringLiteral("k"), DialogEnd::Return), 500);
    EXPECT_EQ(clicks.count(), 1);
}

TEST(TFmKey, KeepsTheAcceptedKeyAndEmptiesTheEditOnlyThroughGetKey) {
    TFmKey dialog;
    ASSERT_EQ(typeAndFinish(dialog, QStringLiteral("erster Key"), DialogEnd::Return), 500);
    EXPECT_EQ(dialog.GetKey(), QStringLiteral("erster Key"));
    EXPECT_EQ(dialog.GetKey(), QStringLiteral("erster Key"));

    QString shownAtNextOpen = QStringLiteral("unset");
    EXPECT_EQ(RunModal(dialog,
                       [&] {
                           shownAtNextOpen = edKey(dialog)->text();
                           EndDialog(dialog, DialogEnd::ClickOk);
                       }),
              1);
    EXPECT_EQ(shownAtNextOpen, QString());
    EXPECT_EQ(dialog.GetKey(), QStringLiteral("erster Key"));
}

TEST(TFmKey, AfterCancelTheTypedTextWaitsInTheEditSelected) {
    TFmKey dialog;
    ASSERT_EQ(typeAndFinish(dialog, QStringLiteral("halb"), DialogEnd::Escape), 2);
    QString shownAtNextOpen;
    EXPECT_EQ(RunModal(dialog,
                       [&] {
                           shownAtNextOpen = edKey(dialog)->text();
                           EndDialog(dialog, DialogEnd::Return);
                       }),
              500);
    EXPECT_EQ(shownAtNextOpen, QStringLiteral("halb"));
    EXPECT_EQ(dialog.GetKey(), QStringLiteral("halb"));

    // The kept text is selected, so typing replaces it.
    ASSERT_EQ(typeAndFinish(dialog, QStringLiteral("alt"), DialogEnd::Escape), 2);
    EXPECT_EQ(typeAndFinish(dialog, QStringLiteral("neu"), DialogEnd::Return), 500);
    EXPECT_EQ(dialog.GetKey(), QStringLiteral("neu"));
}

TEST(TFmKey, LettersStartHiddenAndTheChoiceHoldsAcrossUses) {
    TFmKey dialog;
    auto* ja = Component<QAction>(dialog, "Ja1");
    auto* nein = Component<QAction>(dialog, "Nein1");
    EXPECT_TRUE(ja->isChecked());
    EXPECT_FALSE(nein->isChecked());

    QString shown;
    auto typeAndLook = [&](const QString& typed) {
        return RunModal(dialog, [&] {
            PressKey(Qt::Key_End);
            TypeIntoFocus(typed);
            shown = edKey(dialog)->displayText();
            EndDialog(dialog, DialogEnd::Escape);
        });
    };
    typeAndLook(QStringLiteral("ab c"));
    EXPECT_EQ(shown, QStringLiteral("****"));

    nein->trigger();
    EXPECT_TRUE(nein->isChecked());
    EXPECT_FALSE(ja->isChecked());
    typeAndLook(QStringLiteral("d"));
    EXPECT_EQ(shown, QStringLiteral("ab cd"));

    ja->trigger();
    EXPECT_FALSE(nein->isChecked());
    typeAndLook(QString());
    EXPECT_EQ(shown, QStringLiteral("*****"));
    EXPECT_EQ(edKey(dialog)->text(), QStringLiteral("ab cd"));
}

TEST(TFmKey, ShowsItsPromptCaptionAndButtons) {
    TFmKey dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Key"));
    EXPECT_EQ(
        Component<QLabel>(dialog, "LbKey")->text(),
        QStringLiteral("Bitte geben Sie den Key ein, mittels welcher\r\nder Text ver-/entschlüsselt werden soll."));
    EXPECT_EQ(Component<QPushButton>(dialog, "BtBOk")->text(), QStringLiteral("OK"));
    EXPECT_EQ(Component<QPushButton>(dialog, "BtBCancel")->text(), QStringLiteral("Abbrechen"));
}

// A key is used as code page 1252 bytes, so what the code page lacks is refused as it is typed,
// with a hint, and never silently becomes "?".
TEST(TFmKey, RefusesCharactersTheCodePageLacks) {
    TFmKey dialog;
    const CharacterEntry cases[] = {
        {"Greek letters", QStringLiteral("Ωπ"), false, QString()},
        {"Latin letters with and without marks", QStringLiteral("äß€Šx?"), false, QStringLiteral("äß€Šx?")},
        {"a letter the code page lacks between others", QStringLiteral("aŁb"), false, QStringLiteral("ab")},
        {"pasted text with a Greek letter", QStringLiteral("aΩ"), true, QString()},
        {"pasted text within the code page", QStringLiteral("Grüße"), true, QStringLiteral("Grüße")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QString kept;
        QString hint;
        RunModal(dialog, [&] {
            hint = EnterCharacters(c);
            kept = edKey(dialog)->text();
            EndDialog(dialog, DialogEnd::ClickOk);
        });
        EXPECT_EQ(kept, c.kept);
        if (!c.kept.isEmpty()) {
            EXPECT_EQ(dialog.GetKey(), c.kept);
        }
        const bool refused = c.kept != c.typed;
        EXPECT_EQ(hint, refused ? QString::fromUtf8(TFmKey::kRefusedCharacterHint) : QString());
    }
}

TEST(TFmKey, TabRunsFromTheEditToOkToCancel) {
    TFmKey dialog;
    QStringList visited;
    RunModal(dialog, [&] {
        for (int step = 0; step < 3; ++step) {
            visited << FocusedWidget()->objectName();
            PressKey(Qt::Key_Tab);
        }
        EndDialog(dialog, DialogEnd::Escape);
    });
    EXPECT_EQ(visited, (QStringList{"EdKey", "BtBOk", "BtBCancel"}));
}

} // namespace
