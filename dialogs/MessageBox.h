// The program's modal message boxes, answerable in advance so tests never block on them.
#pragma once

#include <QMessageBox>
#include <QString>

#include <optional>

class QWidget;

class MessageBox {
public:
    using Button = QMessageBox::StandardButton;
    using Buttons = QMessageBox::StandardButtons;

    // What the last box showed, so tests can check the user's view of it.
    struct Shown {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        Buttons buttons = QMessageBox::NoButton;
    };

    // Error icon, one OK button.
    static Button error(QWidget* parent, const QString& title, const QString& text);
    // Information icon, one OK button.
    static Button information(QWidget* parent, const QString& title, const QString& text);
    // No icon, one OK button.
    static Button plain(QWidget* parent, const QString& title, const QString& text);
    // Question icon with the given buttons.
    static Button question(QWidget* parent, const QString& title, const QString& text,
                           Buttons buttons = QMessageBox::Yes | QMessageBox::No,
                           Button defaultButton = QMessageBox::NoButton);
    // Any icon and buttons; the others are shorthands for this one.
    static Button show(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                       Buttons buttons = QMessageBox::Ok, Button defaultButton = QMessageBox::NoButton);

    // Test hooks: the next box is not shown but answered with this button (NoButton clears it).
    static void setNextAnswer(Button answer);
    static std::optional<Shown> lastShown();
    static int shownCount();
    static void resetRecord();
};
