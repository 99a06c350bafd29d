// The modal dialog that asks for the passphrase of the secure encryption: twice, with a strength hint, when sealing.
#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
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
    void buildComponents();
    // Places the rows that the mode shows one below the other and fits the dialog's height to them.
    void layOut();
    void EdChange();
    void BtBOkClick();
    void hideLetters(bool hidden);
    void clearEdits();

    QLabel* LbPassphrase = nullptr;
    QLineEdit* EdPassphrase = nullptr;
    QLabel* LbRepeat = nullptr;
    QLineEdit* EdRepeat = nullptr;
    QLabel* LbStrength = nullptr;
    QLabel* LbMismatch = nullptr;
    QCheckBox* CbShowLetters = nullptr;
    QPushButton* BtBOk = nullptr;
    QPushButton* BtBCancel = nullptr;

    bool FSealing = true;
    QString FPassphrase;
};

// The hint shown under the edits while sealing, for the passphrase typed so far.
QString PassphraseStrengthText(const QString& passphrase);
