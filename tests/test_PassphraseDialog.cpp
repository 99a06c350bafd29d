#include "dialogs/PassphraseDialog.h"
#include "tests/DialogTestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

QLineEdit* edit(const PassphraseDialog& dialog, const char* name) {
    return Component<QLineEdit>(dialog, name);
}

struct SealingRun {
    const char* label;
    QString first;
    QString repeated;
    bool accepted;
};

// Types the passphrase, Tab, the repetition, then Enter; a refused input leaves the dialog open, so Escape follows.
TEST(PassphraseDialog, SealingTakesThePassphraseOnlyWhenBothEntriesMatch) {
    const SealingRun runs[] = {
        {"matching", QStringLiteral("Kühle Brise über dem Hafen"), QStringLiteral("Kühle Brise über dem Hafen"), true},
        {"short but matching", QStringLiteral("abc"), QStringLiteral("abc"), true},
        {"repetition one letter short", QStringLiteral("Sommerregen"), QStringLiteral("Sommerrege"), false},
        {"repetition in other case", QStringLiteral("Sommerregen"), QStringLiteral("sommerregen"), false},
        {"repetition missing", QStringLiteral("Sommerregen"), QString(), false},
        {"nothing typed", QString(), QString(), false},
    };
    for (const SealingRun& run : runs) {
        SCOPED_TRACE(run.label);
        PassphraseDialog dialog;
        dialog.SetSealing(true);
        bool stayedOpen = false;
        const int code = RunModal(dialog, [&] {
            TypeIntoFocus(run.first);
            PressKey(Qt::Key_Tab);
            TypeIntoFocus(run.repeated);
            PressKey(Qt::Key_Return);
            stayedOpen = dialog.isVisible();
            if (stayedOpen) {
                EXPECT_FALSE(Component<QPushButton>(dialog, "BtBOk")->isEnabled());
                PressKey(Qt::Key_Escape);
            }
        });
        EXPECT_EQ(code, run.accepted ? static_cast<int>(QDialog::Accepted) : 2);
        EXPECT_EQ(stayedOpen, !run.accepted);
        EXPECT_EQ(dialog.TakePassphrase(), run.accepted ? run.first : QString());
        // Nothing of the passphrase stays in the dialog.
        EXPECT_EQ(dialog.TakePassphrase(), QString());
        EXPECT_EQ(edit(dialog, "EdPassphrase")->text(), QString());
        EXPECT_EQ(edit(dialog, "EdRepeat")->text(), QString());
    }
}

TEST(PassphraseDialog, UnsealingAsksOnce) {
    PassphraseDialog dialog;
    dialog.SetSealing(false);
    bool repeatShown = true;
    const int code = RunModal(dialog, [&] {
        repeatShown = edit(dialog, "EdRepeat")->isVisible();
        TypeIntoFocus(QStringLiteral("Sommerregen"));
        PressKey(Qt::Key_Return);
    });
    EXPECT_EQ(code, QDialog::Accepted);
    EXPECT_FALSE(repeatShown);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Sicher entschlüsseln"));
    EXPECT_EQ(dialog.TakePassphrase(), QStringLiteral("Sommerregen"));
}

TEST(PassphraseDialog, ShowsStrengthAndMismatchWhileTyping) {
    struct Row {
        QString first, repeated, strength;
        bool mismatchShown;
    };
    const Row rows[] = {
        {QStringLiteral("abc"), QString(),
         QStringLiteral("Stärke: schwach – unter 10 Zeichen ist eine Passphrase leicht zu erraten."), false},
        {QStringLiteral("abcdefghijk"), QStringLiteral("abcdefghijk"),
         QStringLiteral("Stärke: schwach – Groß- und Kleinbuchstaben, Ziffern oder Zeichen mischen."), false},
        {QStringLiteral("Sommerregen7"), QStringLiteral("Sommer"), QStringLiteral("Stärke: mittel"), true},
        {QStringLiteral("Kühle Brise über dem Hafen"), QStringLiteral("x"), QStringLiteral("Stärke: stark"), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.first.toStdString());
        PassphraseDialog dialog;
        dialog.SetSealing(true);
        QString strength;
        bool mismatchShown = false;
        RunModal(dialog, [&] {
            TypeIntoFocus(row.first);
            PressKey(Qt::Key_Tab);
            TypeIntoFocus(row.repeated);
            strength = Component<QLabel>(dialog, "LbStrength")->text();
            mismatchShown = Component<QLabel>(dialog, "LbMismatch")->isVisible();
            PressKey(Qt::Key_Escape);
        });
        EXPECT_EQ(strength, row.strength);
        EXPECT_EQ(mismatchShown, row.mismatchShown);
    }
}

TEST(PassphraseDialog, LettersStartHiddenInBothEntriesAndTheCheckBoxShowsThem) {
    PassphraseDialog dialog;
    dialog.SetSealing(true);
    auto* show = Component<QCheckBox>(dialog, "CbShowLetters");
    EXPECT_EQ(show->text(), QStringLiteral("Zeichen anzeigen"));
    EXPECT_FALSE(show->isChecked());
    EXPECT_EQ(dialog.findChild<QMenuBar*>(), nullptr) << "no menu bar";
    QStringList shown;
    auto typeAndLook = [&] {
        RunModal(dialog, [&] {
            TypeIntoFocus(QStringLiteral("ab"));
            PressKey(Qt::Key_Tab);
            TypeIntoFocus(QStringLiteral("cd"));
            shown = {edit(dialog, "EdPassphrase")->displayText(), edit(dialog, "EdRepeat")->displayText()};
            PressKey(Qt::Key_Escape);
        });
    };
    typeAndLook();
    EXPECT_EQ(shown, (QStringList{"**", "**"}));
    show->click();
    typeAndLook();
    EXPECT_EQ(shown, (QStringList{"ab", "cd"}));
}

// Each mode shows its rows one below the other without an empty stretch (the line kept for the mismatch message
// is the largest), and the dialog ends below the buttons.
TEST(PassphraseDialog, RowsFollowEachOtherWithoutAGapInBothModes) {
    for (const bool sealing : {true, false}) {
        SCOPED_TRACE(sealing ? "sealing" : "unsealing");
        PassphraseDialog dialog;
        dialog.SetSealing(sealing);
        dialog.show();
        QList<QRect> shown;
        for (const QWidget* component : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (component->isVisible() && !component->isWindow())
                shown << component->geometry();
        std::sort(shown.begin(), shown.end(), [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
        int lowest = 0;
        int rowTop = -1;
        int rowLowest = 0;
        for (const QRect& place : shown) {
            if (place.top() != rowTop) {
                rowTop = place.top();
                lowest = rowLowest;
                EXPECT_LE(place.top() - lowest, 26) << "gap above the row at " << place.top();
                EXPECT_GE(place.top(), lowest) << "rows overlap at " << place.top();
            }
            rowLowest = std::max(rowLowest, place.bottom() + 1);
        }
        lowest = rowLowest;
        EXPECT_LE(dialog.height() - lowest, 12);
        EXPECT_GE(dialog.height(), lowest);
    }
}

// The passphrase is used as code page 1252 bytes: what the code page lacks is refused in both edits as it is
// typed or pasted, with a hint, and never silently becomes "?".
TEST(PassphraseDialog, RefusesCharactersTheCodePageLacks) {
    const CharacterEntry cases[] = {
        {"a Greek letter between others", QStringLiteral("aΩb"), false, QStringLiteral("ab")},
        {"western letters and signs", QStringLiteral("Grüße €"), false, QStringLiteral("Grüße €")},
        {"pasted text with a letter the code page lacks", QStringLiteral("Łódź"), true, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PassphraseDialog dialog;
        dialog.SetSealing(true);
        QStringList kept;
        QStringList hints;
        RunModal(dialog, [&] {
            for (const char* name : {"EdPassphrase", "EdRepeat"}) {
                hints << EnterCharacters(c);
                kept << edit(dialog, name)->text();
                PressKey(Qt::Key_Tab);
            }
            PressKey(Qt::Key_Escape);
        });
        EXPECT_EQ(kept, (QStringList{c.kept, c.kept}));
        const QString hint = c.kept != c.typed ? QString::fromUtf8(PassphraseDialog::kRefusedCharacterHint) : QString();
        EXPECT_EQ(hints, (QStringList{hint, hint}));
    }
}

// The dialog lives for the whole run; Ctrl+Z in its edits gives nothing of the passphrase typed the last time,
// whether it was accepted or the dialog cancelled, even with the letters shown.
TEST(PassphraseDialog, UndoInTheNextRunGivesNothingOfTheLastPassphrase) {
    const struct {
        const char* label;
        Qt::Key ending;
    } rows[] = {{"accepted", Qt::Key_Return}, {"cancelled", Qt::Key_Escape}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        PassphraseDialog dialog;
        dialog.SetSealing(true);
        RunModal(dialog, [&] {
            TypeIntoFocus(QStringLiteral("Sommerregen7"));
            PressKey(Qt::Key_Tab);
            TypeIntoFocus(QStringLiteral("Sommerregen7"));
            PressKey(row.ending);
        });
        (void)dialog.TakePassphrase();
        Component<QCheckBox>(dialog, "CbShowLetters")->click();
        dialog.SetSealing(true);
        QStringList afterUndo;
        RunModal(dialog, [&] {
            for (const char* name : {"EdPassphrase", "EdRepeat"}) {
                QTest::keyClick(edit(dialog, name), Qt::Key_Z, Qt::ControlModifier);
                afterUndo << edit(dialog, name)->text();
            }
            PressKey(Qt::Key_Escape);
        });
        EXPECT_EQ(afterUndo, (QStringList{QString(), QString()}));
    }
}

} // namespace
