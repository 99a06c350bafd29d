// The modal dialog that asks for the passphrase of the secure encryption: twice, with a strength hint, when sealing.
#pragma once

#include <QDialog>
#include <QString>

class QAction;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;

class PassphraseDialog : public QDialog {
    Q_OBJECT
public:
    // Shown under an edit when a typed or pasted character cannot be part of a passphrase.
    static constexpr const char* kRefusedCharacterHint =
        "Dieses Zeichen kann eine Passphrase nicht enthalten (nur westeuropäische Zeichen, Codepage 1252).";

    explicit PassphraseDialog(QWidget* parent = nullptr);

    // Sealing asks twice and rates the passphrase; unsealing asks once.
    void SetSealing(bool sealing);
    // The accepted passphrase; it is kept nowhere else once taken.
    QString TakePassphrase();

    // Escape, "Abbrechen" and the close button all end the run with the cancel code and empty the edits.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildMenu();
    void buildClientArea(QWidget* client);
    void EdChange();
    void BtBOkClick();
    void hideLetters(bool hidden);
    void clearEdits();

    QMenuBar* MainMenu1 = nullptr;
    QAction* Ja1 = nullptr;
    QAction* Nein1 = nullptr;
    QLabel* LbPassphrase = nullptr;
    QLineEdit* EdPassphrase = nullptr;
    QLabel* LbRepeat = nullptr;
    QLineEdit* EdRepeat = nullptr;
    QLabel* LbStrength = nullptr;
    QLabel* LbMismatch = nullptr;
    QPushButton* BtBOk = nullptr;
    QPushButton* BtBCancel = nullptr;

    bool FSealing = true;
    QString FPassphrase;
};

// The hint shown under the edits while sealing, for the passphrase typed so far.
QString PassphraseStrengthText(const QString& passphrase);
