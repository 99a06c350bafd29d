/*
 * Fills a combo box with the named colours, keeping each value as item data and deriving the
 * swatch icon from it. The swatches are repainted on showing and on palette changes, since a
 * system-colour value can resolve differently each time. Painting is taken over only to put the
 * shortened name from ShownText into the closed box.
 */
#include "dialogs/ColourBox.h"

#include "platform/ColourNames.h"

#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>

namespace {

constexpr int kEntryHeight = 16;
constexpr int kSwatchSide = 12;
// The style draws the name this far right of the swatch, and keeps a pixel free on either side of it.
constexpr int kSwatchToText = 4;
constexpr int kTextPadding = 2;

class EntryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The width stays the style's own; only the row height is fixed.
        return {QStyledItemDelegate::sizeHint(option, index).width(), kEntryHeight};
    }
};

QPixmap swatch(TColor value) {
    const TColor rgb = ColorToRGB(value);
    QPixmap pixmap(kSwatchSide, kSwatchSide);
    pixmap.fill(QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)));
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    // A cosmetic pen outlines one pixel more than the size given, so 11 covers the swatch's 12
    // pixels.
    painter.drawRect(0, 0, kSwatchSide - 1, kSwatchSide - 1);
    return pixmap;
}

} // namespace

ColourBox::ColourBox(QWidget* parent) : QComboBox(parent) {
    setItemDelegate(new EntryDelegate(this));
    setIconSize(QSize(kSwatchSide, kSwatchSide));
    for (const NamedColour& entry : ColourNames())
        addItem(QString::fromLatin1(entry.Name.data(), static_cast<qsizetype>(entry.Name.size())),
                QVariant::fromValue(static_cast<quint32>(entry.Value)));
    paintSwatches();
}

TColor ColourBox::Selected() const {
    // With no entry selected the data is empty and this gives 0.
    return currentData().value<quint32>();
}

QString ColourBox::ShownText() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // Of a field 120 pixels wide, 120 - 12 - 4 - 2 = 102 remain for the name.
    const int room = field.width() - iconSize().width() - kSwatchToText - kTextPadding;
    return fontMetrics().elidedText(currentText(), Qt::ElideRight, room);
}

void ColourBox::paintEvent(QPaintEvent* /*event*/) {
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // Has to follow initStyleOption, which fills in the full name.
    option.currentText = ShownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void ColourBox::showEvent(QShowEvent* event) {
    paintSwatches();
    QComboBox::showEvent(event);
}

void ColourBox::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        paintSwatches();
    QComboBox::changeEvent(event);
}

void ColourBox::paintSwatches() {
    for (int index = 0; index < count(); ++index)
        setItemIcon(index, swatch(itemData(index).value<quint32>()));
}
