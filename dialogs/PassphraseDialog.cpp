#include "dialogs/PassphraseDialog.h"

#include "cipher/PassphraseStrength.h"
#include "dialogs/CodePage1252Validator.h"
#include "dialogs/FormLook.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolTip>

namespace {

int characterKinds(const QString& text) {
    bool lower = false, upper = false, digit = false, other = false;
    for (const QChar c : text) {
        lower |= c.isLower();
        upper |= c.isUpper();
        digit |= c.isDigit();
        other |= !c.isLower() && !c.isUpper() && !c.isDigit();
    }
    return int{lower} + int{upper} + int{digit} + int{other};
}

} // namespace

QString PassphraseStrengthText(const QString& passphrase) {
    const auto length = static_cast<std::size_t>(passphrase.size());
    switch (RatePassphrase(length, characterKinds(passphrase))) {
    case PassphraseStrength::Strong:
        return QStringLiteral("Stärke: stark");
    case PassphraseStrength::Medium:
        return QStringLiteral("Stärke: mittel");
    case PassphraseStrength::Weak:
        break;
    }
    if (length < kWeakPassphraseBelow)
        return QStringLiteral("Stärke: schwach – unter %1 Zeichen ist eine Passphrase leicht zu erraten.")
            .arg(kWeakPassphraseBelow);
    return QStringLiteral("Stärke: schwach – Groß- und Kleinbuchstaben, Ziffern oder Zeichen mischen.");
}

PassphraseDialog::PassphraseDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FmPassphrase"));
    SetUpDialog(this, QStringLiteral("Sicher verschlüsseln"), 345, 255);
    buildMenu();
    buildClientArea(AddClientBelowMenuBar(this, MainMenu1));
    // A passphrase is a secret, so its letters start hidden.
    Ja1->setChecked(true);
    hideLetters(true);
    SetSealing(true);
}

void PassphraseDialog::buildMenu() {
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* properties = MainMenu1->addMenu(QStringLiteral("Eigenschaften"));
    properties->setObjectName(QStringLiteral("Eigenschaften1"));
    QMenu* hide = properties->addMenu(QStringLiteral("Buchstaben verstecken?"));
    hide->setObjectName(QStringLiteral("Buchstabenverstecken1"));
    auto* group = new QActionGroup(this);
    Ja1 = hide->addAction(QStringLiteral("Ja"), this, [this] { hideLetters(true); });
    Nein1 = hide->addAction(QStringLiteral("Nein"), this, [this] { hideLetters(false); });
    Ja1->setObjectName(QStringLiteral("Ja1"));
    Nein1->setObjectName(QStringLiteral("Nein1"));
    for (QAction* item : {Ja1, Nein1}) {
        item->setCheckable(true);
        group->addAction(item);
    }
}

void PassphraseDialog::buildClientArea(QWidget* client) {
    LbPassphrase = MakeLabel(client, "LbPassphrase", QStringLiteral("Passphrase:"), 8, 8, 313, 16);
    EdPassphrase = new QLineEdit(client);
    PlaceComponent(EdPassphrase, "EdPassphrase", 8, 26, 313, 21);
    LbRepeat = MakeLabel(client, "LbRepeat", QStringLiteral("Passphrase wiederholen:"), 8, 56, 313, 16);
    EdRepeat = new QLineEdit(client);
    PlaceComponent(EdRepeat, "EdRepeat", 8, 74, 313, 21);
    LbStrength = MakeLabel(client, "LbStrength", QString(), 8, 102, 313, 30);
    LbStrength->setWordWrap(true);
    LbMismatch =
        MakeLabel(client, "LbMismatch", QStringLiteral("Die beiden Eingaben stimmen nicht überein."), 8, 134, 313, 16);
    BtBOk = MakeGlyphButton(client, "BtBOk", QStringLiteral("OK"), QStyle::SP_DialogOkButton, 240, 160);
    BtBOk->setDefault(true);
    BtBCancel =
        MakeGlyphButton(client, "BtBCancel", QStringLiteral("Abbrechen"), QStyle::SP_DialogCancelButton, 8, 160);
    for (QLineEdit* edit : {EdPassphrase, EdRepeat}) {
        // Hidden letters show one asterisk each, as in the key dialog.
        edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
        connect(edit, &QLineEdit::textChanged, this, &PassphraseDialog::EdChange);
        edit->setValidator(new CodePage1252Validator(edit));
        connect(edit, &QLineEdit::inputRejected, this, [edit] {
            QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), QString::fromUtf8(kRefusedCharacterHint),
                               edit);
        });
    }
    connect(BtBOk, &QPushButton::clicked, this, &PassphraseDialog::BtBOkClick);
    connect(BtBCancel, &QPushButton::clicked, this, &PassphraseDialog::reject);
    setTabOrder(EdPassphrase, EdRepeat);
    setTabOrder(EdRepeat, BtBOk);
    setTabOrder(BtBOk, BtBCancel);
}

void PassphraseDialog::SetSealing(bool sealing) {
    FSealing = sealing;
    setWindowTitle(sealing ? QStringLiteral("Sicher verschlüsseln") : QStringLiteral("Sicher entschlüsseln"));
    for (QWidget* sealingOnly :
         {static_cast<QWidget*>(LbRepeat), static_cast<QWidget*>(EdRepeat), static_cast<QWidget*>(LbStrength)})
        sealingOnly->setVisible(sealing);
    clearEdits();
    EdChange();
}

void PassphraseDialog::hideLetters(bool hidden) {
    for (QLineEdit* edit : {EdPassphrase, EdRepeat})
        edit->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
}

void PassphraseDialog::EdChange() {
    const QString typed = EdPassphrase->text();
    const bool mismatch = FSealing && !EdRepeat->text().isEmpty() && EdRepeat->text() != typed;
    LbStrength->setText(typed.isEmpty() ? QString() : PassphraseStrengthText(typed));
    LbMismatch->setVisible(mismatch);
    BtBOk->setEnabled(!typed.isEmpty() && (!FSealing || EdRepeat->text() == typed));
}

void PassphraseDialog::BtBOkClick() {
    if (!BtBOk->isEnabled())
        return;
    FPassphrase = EdPassphrase->text();
    clearEdits();
    accept();
}

QString PassphraseDialog::TakePassphrase() {
    QString taken;
    taken.swap(FPassphrase);
    return taken;
}

void PassphraseDialog::clearEdits() {
    for (QLineEdit* edit : {EdPassphrase, EdRepeat})
        edit->clear();
}

void PassphraseDialog::reject() {
    clearEdits();
    done(kResultCancel);
}

void PassphraseDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    EdPassphrase->setFocus();
}
