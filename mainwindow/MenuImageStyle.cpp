#include "mainwindow/MenuImageStyle.h"

MenuImageStyle::MenuImageStyle(int side) : FSide(side) {}

int MenuImageStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    if (metric == PM_SmallIconSize)
        return FSide;
    return QProxyStyle::pixelMetric(metric, option, widget);
}
