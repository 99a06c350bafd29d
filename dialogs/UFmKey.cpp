#include "dialogs/UFmKey.h"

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

// The prompt keeps the distance from the right edge that it has from the left one.
constexpr int kPromptMargin = 8;

} // namespace

TFmKey::TFmKey(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FmKey"));
    SetUpDialog(this, QStringLiteral("Key"), 289, 152);
    buildMenu();
    buildClientArea(AddClientBelowMenuBar(this, MainMenu1));
    FormCreate();
}

void TFmKey::buildMenu() {
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    Eigenschaften1 = MainMenu1->addMenu(QStringLiteral("Eigenschaften"));
    Eigenschaften1->setObjectName(QStringLiteral("Eigenschaften1"));
    Buchstabenverstecken1 = Eigenschaften1->addMenu(QStringLiteral("Buchstaben verstecken?"));
    Buchstabenverstecken1->setObjectName(QStringLiteral("Buchstabenverstecken1"));
    auto* group = new QActionGroup(this);
    Ja1 = Buchstabenverstecken1->addAction(QStringLiteral("Ja"), this, &TFmKey::Ja1Click);
    Nein1 = Buchstabenverstecken1->addAction(QStringLiteral("Nein"), this, &TFmKey::Nein1Click);
    for (QAction* item : {Ja1, Nein1}) {
        item->setCheckable(true);
        group->addAction(item);
    }
    Ja1->setObjectName(QStringLiteral("Ja1"));
    Nein1->setObjectName(QStringLiteral("Nein1"));
}

void TFmKey::buildClientArea(QWidget* client) {
    EdKey = new QLineEdit(client);
    PlaceComponent(EdKey, "EdKey", 72, 40, 121, 21);
    EdKey->setValidator(new CodePage1252Validator(EdKey));
    connect(EdKey, &QLineEdit::inputRejected, this, &TFmKey::explainRefusedCharacter);
    // Hidden letters show one asterisk each, whatever the style's own mask character is.
    EdKey->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    LbKey = MakeAutoSizeLabel(client, "LbKey", QStringLiteral("Text bei create"), 8, 0, FormFont(13));
    BtBOk = MakeGlyphButton(client, "BtBOk", QStringLiteral("OK"), QStyle::SP_DialogOkButton, 184, 64);
    BtBOk->setDefault(true);
    BtBCancel = MakeGlyphButton(client, "BtBCancel", QStringLiteral("Abbrechen"), QStyle::SP_DialogCancelButton, 8, 64);
    connect(BtBOk, &QPushButton::clicked, this, &TFmKey::BtBOkClick);
    connect(BtBCancel, &QPushButton::clicked, this, &TFmKey::reject);
    setTabOrder(EdKey, BtBOk);
    setTabOrder(BtBOk, BtBCancel);
}

void TFmKey::FormCreate() {
    LbKey->setText(QStringLiteral("Bitte geben Sie den Key ein, mittels welcher\r\n"
                                  "der Text ver-/entschlüsselt werden soll."));
    FitLabel(LbKey);
    // A wider face than the layout was made for widens the dialog, so the prompt is never cut.
    LbKey->parentWidget()->setMinimumSize(SizeToHoldComponents(LbKey->parentWidget(), kPromptMargin, 0));
    // A key is a secret, so its letters start hidden.
    Ja1->setChecked(true);
    Ja1Click();
}

QString TFmKey::GetKey() {
    EdKey->clear();
    return FKey;
}

void TFmKey::reject() {
    done(kResultCancel);
}

void TFmKey::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    EdKey->setFocus();
}

void TFmKey::BtBOkClick() {
    setResult(kResultOk);
    if (!EdKey->text().isEmpty()) {
        FKey = EdKey->text();
        setResult(kKeyAccepted);
    }
    done(result());
}

void TFmKey::explainRefusedCharacter() {
    QToolTip::showText(EdKey->mapToGlobal(QPoint(0, EdKey->height())), QString::fromUtf8(kRefusedCharacterHint), EdKey);
}

void TFmKey::Ja1Click() {
    EdKey->setEchoMode(QLineEdit::Password);
}

void TFmKey::Nein1Click() {
    EdKey->setEchoMode(QLineEdit::Normal);
}
