#include "mainwindow/MenuImageStyle.h"

#include <QIcon>
#include <QPixmap>
#include <QStyleOptionMenuItem>

#include <algorithm>

MenuImageStyle::MenuImageStyle(QSize imageSize) : FSide(std::max(imageSize.width(), imageSize.height())) {
    QPixmap blank(imageSize);
    blank.fill(Qt::transparent);
    FBlank = QIcon(blank);
}

int MenuImageStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    if (metric == PM_SmallIconSize)
        return FSide;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QSize MenuImageStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                       const QWidget* widget) const {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (type != CT_MenuItem || item == nullptr || item->menuItemType == QStyleOptionMenuItem::Separator ||
        !item->icon.isNull())
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    // Styles take the row's height from the item's image, so a blank one of the images' size stands in.
    QStyleOptionMenuItem withImage(*item);
    withImage.icon = FBlank;
    const QSize measured = QProxyStyle::sizeFromContents(type, &withImage, size, widget);
    return {QProxyStyle::sizeFromContents(type, option, size, widget).width(), measured.height()};
}
