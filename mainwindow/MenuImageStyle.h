// Lets a menu show its images at their own size instead of the desktop's small icon size.
#pragma once

#include <QProxyStyle>

class MenuImageStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Menus draw square icons; side is the longer side of the images, so they show unscaled.
    explicit MenuImageStyle(int side);

    // Qt asks for the icon size with and without the menu at hand, so the answer cannot depend on it.
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;

private:
    int FSide;
};
