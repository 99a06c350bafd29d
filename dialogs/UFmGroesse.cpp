/*
 * The caller presets the two fields, runs the dialog and compares the result with kSizeAccepted
 * before reading the size. The setters write only to the edit fields and the getters read only the
 * stored numbers; a click on OK carries values from one to the other when both texts are valid.
 * Labels are measured during construction, and the dialog widens if they need more room.
 */
#include "dialogs/UFmGroesse.h"

#include "dialogs/FormLook.h"
#include "dialogs/TryStrToInt32.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {

// The design's gap between the two columns and its margin right of the height column.
constexpr int kColumnGap = 14;
constexpr int kRightMargin = 9;

std::optional<std::int32_t> numberIn(const QLineEdit* edit) {
    if (edit->text().isEmpty())
        return std::nullopt;
    return TryStrToInt32(edit->text().toStdString());
}

} // namespace

TFmGroesse::TFmGroesse(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FmGroesse"));
    SetUpDialog(this, QStringLiteral("Bildgröße"), 298, 115);
    EdWidth = new QLineEdit(this);
    PlaceComponent(EdWidth, "EdWidth", 16, 24, 121, 21);
    // font() is already the form's 11-pixel font because SetUpDialog ran before; the label's
    // measured width depends on it.
    LWidth = MakeAutoSizeLabel(this, "LWidth", QStringLiteral("Breite des Bildes (in Pixel)"), 16, 8, font());
    EdHeight = new QLineEdit(this);
    PlaceComponent(EdHeight, "EdHeight", 152, 24, 121, 21);
    LHeight = MakeAutoSizeLabel(this, "LHeight", QStringLiteral("Höhe des Bildes (in Pixel)"), 152, 8, font());
    BtBCancel = MakeGlyphButton(this, "BtBCancel", QStringLiteral("Abbrechen"), QStyle::SP_DialogCancelButton, 8, 48);
    BtBOk = MakeGlyphButton(this, "BtBOk", QStringLiteral("OK"), QStyle::SP_DialogOkButton, 192, 48);
    BtBOk->setDefault(true);
    connect(BtBOk, &QPushButton::clicked, this, &TFmGroesse::BtBOkClick);
    connect(BtBCancel, &QPushButton::clicked, this, &TFmGroesse::reject);
    // Needs all components in place, since it moves some and measures the rest.
    keepLabelsApart();
    setTabOrder(EdWidth, EdHeight);
    setTabOrder(EdHeight, BtBOk);
    setTabOrder(BtBOk, BtBCancel);
}

// A wider face than the layout was made for moves the height column right and widens the dialog.
void TFmGroesse::keepLabelsApart() {
    // QRect::right() is the last pixel inside, hence the 1. A width label of 140 pixels at x 16
    // ends at 155, so the height column moves from 152 to 170. Labels up to 122 pixels leave the
    // layout as it is.
    const int heightColumn = std::max(EdHeight->x(), LWidth->geometry().right() + 1 + kColumnGap);
    const int shift = heightColumn - EdHeight->x();
    for (QWidget* component :
         {static_cast<QWidget*>(LHeight), static_cast<QWidget*>(EdHeight), static_cast<QWidget*>(BtBOk)})
        component->move(component->x() + shift, component->y());
    // With that shift of 18 the height field ends at 291, and the margin of 9 makes the client
    // area 300 wide instead of 282.
    resize(SizeToHoldComponents(this, kRightMargin, 0));
}

void TFmGroesse::SetPicWidth(std::int32_t value) {
    EdWidth->setText(QString::number(value));
}

void TFmGroesse::SetPicHeight(std::int32_t value) {
    EdHeight->setText(QString::number(value));
}

void TFmGroesse::reject() {
    // QDialog's own reject() would end with 0 instead of this code.
    done(kResultCancel);
}

void TFmGroesse::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    EdWidth->setFocus();
}

void TFmGroesse::BtBOkClick() {
    // Set first as the result for texts that are no numbers: the dialog still closes, but with
    // this code and the stored size unchanged.
    setResult(kResultOk);
    const auto width = numberIn(EdWidth);
    const auto height = width ? numberIn(EdHeight) : std::nullopt;
    // Both numbers are stored together or not at all, so the getters never mix an old and a new
    // value.
    if (width && height) {
        FPicWidth = *width;
        FPicHeight = *height;
        setResult(kSizeAccepted);
    }
    done(result());
}
