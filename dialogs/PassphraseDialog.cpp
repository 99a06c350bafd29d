#include "dialogs/PassphraseDialog.h"

#include "cipher/PassphraseStrength.h"
#include "dialogs/CodePage1252Validator.h"
#include "dialogs/FormLook.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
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
    buildComponents();
    // A passphrase is a secret, so its letters start hidden.
    hideLetters(true);
    SetSealing(true);
}

void PassphraseDialog::buildComponents() {
    LbPassphrase = MakeLabel(this, "LbPassphrase", QStringLiteral("Passphrase:"), 8, 8, 313, 16);
    EdPassphrase = new QLineEdit(this);
    PlaceComponent(EdPassphrase, "EdPassphrase", 8, 26, 313, 21);
    LbRepeat = MakeLabel(this, "LbRepeat", QStringLiteral("Passphrase wiederholen:"), 8, 56, 313, 16);
    EdRepeat = new QLineEdit(this);
    PlaceComponent(EdRepeat, "EdRepeat", 8, 74, 313, 21);
    LbStrength = MakeLabel(this, "LbStrength", QString(), 8, 102, 313, 30);
    LbStrength->setWordWrap(true);
    LbMismatch =
        MakeLabel(this, "LbMismatch", QStringLiteral("Die beiden Eingaben stimmen nicht überein."), 8, 134, 313, 16);
    CbShowLetters = new QCheckBox(QStringLiteral("Zeichen anzeigen"), this);
    PlaceComponent(CbShowLetters, "CbShowLetters", 8, 156, 313, 20);
    connect(CbShowLetters, &QCheckBox::toggled, this, [this](bool shown) { hideLetters(!shown); });
    BtBOk = MakeGlyphButton(this, "BtBOk", QStringLiteral("OK"), QStyle::SP_DialogOkButton, 240, 184);
    BtBOk->setDefault(true);
    BtBCancel = MakeGlyphButton(this, "BtBCancel", QStringLiteral("Abbrechen"), QStyle::SP_DialogCancelButton, 8, 184);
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
    setTabOrder(EdRepeat, CbShowLetters);
    setTabOrder(CbShowLetters, BtBOk);
    setTabOrder(BtBOk, BtBCancel);
}

void PassphraseDialog::layOut() {
    int top = 8;
    const auto place = [&top](QWidget* component, int height, int gap) {
        component->move(component->x(), top);
        component->resize(component->width(), height);
        top += height + gap;
    };
    place(LbPassphrase, 16, 2);
    place(EdPassphrase, 21, 9);
    if (FSealing) {
        place(LbRepeat, 16, 2);
        place(EdRepeat, 21, 7);
        place(LbStrength, 30, 2);
        place(LbMismatch, 16, 6);
    }
    place(CbShowLetters, 20, 8);
    BtBOk->move(BtBOk->x(), top);
    BtBCancel->move(BtBCancel->x(), top);
    setFixedHeight(top + BtBOk->height() + 8);
}

void PassphraseDialog::SetSealing(bool sealing) {
    FSealing = sealing;
    setWindowTitle(sealing ? QStringLiteral("Sicher verschlüsseln") : QStringLiteral("Sicher entschlüsseln"));
    for (QWidget* sealingOnly :
         {static_cast<QWidget*>(LbRepeat), static_cast<QWidget*>(EdRepeat), static_cast<QWidget*>(LbStrength)})
        sealingOnly->setVisible(sealing);
    layOut();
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

// clear() is a step of the edit's history, which Ctrl+Z in the next run would take back, passphrase and all;
// setting the text lets go of the history.
void PassphraseDialog::clearEdits() {
    for (QLineEdit* edit : {EdPassphrase, EdRepeat})
        edit->setText(QString());
}

void PassphraseDialog::reject() {
    clearEdits();
    done(kResultCancel);
}

void PassphraseDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    EdPassphrase->setFocus();
}
