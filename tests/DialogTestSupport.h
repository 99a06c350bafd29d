// Drives a modal dialog from inside its own event loop, the way a user would, so no test blocks.
#pragma once

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

// Runs the dialog modally; `whileShown` acts once it is active. A dialog still open afterwards is a failure.
inline int RunModal(QDialog& dialog, const std::function<void()>& whileShown) {
    bool acted = false;
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        whileShown();
        acted = true;
        if (dialog.isVisible()) {
            ADD_FAILURE() << "the dialog did not close";
            dialog.done(-1);
        }
    });
    const int code = dialog.exec();
    EXPECT_TRUE(acted);
    return code;
}

// Key presses go where the keyboard focus is, as they would for a user.
inline QWidget* FocusedWidget() {
    QWidget* focused = QApplication::focusWidget();
    EXPECT_NE(focused, nullptr);
    return focused;
}

// Letters outside ASCII go in with their text, as a keyboard layout that has them would send them.
inline void TypeText(QWidget* target, const QString& text) {
    for (const QChar character : text) {
        if (character.unicode() < 0x80 && character.isPrint())
            QTest::keyClick(target, character.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(character), Qt::NoModifier);
    }
}

inline void TypeIntoFocus(const QString& text) {
    if (QWidget* focused = FocusedWidget())
        TypeText(focused, text);
}

inline void PressKey(Qt::Key key) {
    if (QWidget* focused = FocusedWidget())
        QTest::keyClick(focused, key);
}

template <typename T> T* Component(const QWidget& form, const char* name) {
    T* found = form.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// The ways a user ends a dialog: a click on its OK or Cancel button (BtBOk, BtBCancel), Return or the keypad's
// Enter, Escape, or the window's close button.
enum class DialogEnd { ClickOk, Return, KeypadEnter, ClickCancel, Escape, CloseButton };

// Keys go to keysTo when given, else where the keyboard focus is.
inline void EndDialog(QDialog& dialog, DialogEnd how, QWidget* keysTo = nullptr) {
    const auto press = [&](Qt::Key key) {
        if (keysTo != nullptr)
            QTest::keyClick(keysTo, key);
        else
            PressKey(key);
    };
    switch (how) {
    case DialogEnd::ClickOk:
        QTest::mouseClick(Component<QPushButton>(dialog, "BtBOk"), Qt::LeftButton);
        break;
    case DialogEnd::Return:
        press(Qt::Key_Return);
        break;
    case DialogEnd::KeypadEnter:
        press(Qt::Key_Enter);
        break;
    case DialogEnd::ClickCancel:
        QTest::mouseClick(Component<QPushButton>(dialog, "BtBCancel"), Qt::LeftButton);
        break;
    case DialogEnd::Escape:
        press(Qt::Key_Escape);
        break;
    case DialogEnd::CloseButton:
        dialog.close();
        break;
    }
}

// A row of the tests that type or paste characters into an edit that takes code page 1252 only.
struct CharacterEntry {
    const char* label;
    QString typed;
    bool pasted;
    QString kept; // what the edit holds afterwards
};

// Puts the row's text into the focused edit, typed or pasted with Ctrl+V; returns the hint shown meanwhile.
inline QString EnterCharacters(const CharacterEntry& entry) {
    QToolTip::hideText();
    if (entry.pasted) {
        QApplication::clipboard()->setText(entry.typed);
        if (QWidget* focused = FocusedWidget())
            QTest::keyClick(focused, Qt::Key_V, Qt::ControlModifier);
    } else {
        TypeIntoFocus(entry.typed);
    }
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}
