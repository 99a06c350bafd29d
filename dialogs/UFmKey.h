// The modal dialog that asks for the key with which the text is encrypted or decrypted.
#pragma once

#include <QDialog>
#include <QString>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;

class TFmKey : public QDialog {
    Q_OBJECT
public:
    static constexpr int kKeyAccepted = 500;
    // Shown under the edit when a typed or pasted character cannot be part of a key.
    static constexpr const char* kRefusedCharacterHint =
        "Dieses Zeichen kann ein Key nicht enthalten (nur westeuropäische Zeichen, Codepage 1252).";

    explicit TFmKey(QWidget* parent = nullptr);

    // The last accepted key; empties the edit so the next use starts blank.
    QString GetKey();

    // Escape, "Abbrechen" and the close button all end the run with the cancel code.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void BtBOkClick();
    void Ja1Click();
    void Nein1Click();
    void explainRefusedCharacter();
    void buildMenu();
    void buildClientArea(QWidget* client);

    QLineEdit* EdKey = nullptr;
    QMenuBar* MainMenu1 = nullptr;
    QMenu* Eigenschaften1 = nullptr;
    QMenu* Buchstabenverstecken1 = nullptr;
    QAction* Ja1 = nullptr;
    QAction* Nein1 = nullptr;
    QLabel* LbKey = nullptr;
    QPushButton* BtBOk = nullptr;
    QPushButton* BtBCancel = nullptr;

    QString FKey;
};
