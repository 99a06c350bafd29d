#include "dialogs/UFmColourGradient.h"

#include "dialogs/ColourBox.h"
#include "dialogs/FormLook.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

TFmColGrad::TFmColGrad(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FmColGrad"));
    // Eight pixels more than the design's 144, so OK does not touch the bottom edge.
    SetUpDialog(this, QStringLiteral("Farbverlauf"), 179, 152);
    BtOk = new QPushButton(QStringLiteral("OK"), this);
    PlaceComponent(BtOk, "BtOk", 40, 80, 75, 25);
    // Enter must not close the dialog: OK is no default button, not even while it has the focus.
    BtOk->setAutoDefault(false);
    LVon = MakeAutoSizeLabel(this, "LVon", QStringLiteral("Von:"), 8, 0, FormFont(13, true));
    LNach = MakeAutoSizeLabel(this, "LNach", QStringLiteral("Nach:"), 8, 40, FormFont(13, true));
    CoBoFrom = new ColourBox(this);
    PlaceComponent(CoBoFrom, "CoBoFrom", 8, 16, 145, 22);
    CoBoTo = new ColourBox(this);
    PlaceComponent(CoBoTo, "CoBoTo", 8, 56, 145, 22);
    connect(BtOk, &QPushButton::clicked, this, &TFmColGrad::BtOkClick);
    setTabOrder(BtOk, CoBoFrom);
    setTabOrder(CoBoFrom, CoBoTo);
}

void TFmColGrad::reject() {
    done(kResultCancel);
}

void TFmColGrad::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CoBoFrom->setFocus();
}

void TFmColGrad::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFmColGrad::BtOkClick() {
    FColourFrom = CoBoFrom->Selected();
    FColourTo = CoBoTo->Selected();
    done(kColoursAccepted);
}
