// Lets a menu show its images at their own size instead of the desktop's small icon size.
#pragma once

#include <QIcon>
#include <QProxyStyle>

class MenuImageStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Menus draw square icons of the images' longer side, so the images show unscaled.
    explicit MenuImageStyle(QSize imageSize);

    // Qt asks for the icon size with and without the menu at hand, so the answer cannot depend on it.
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;

    // An item without an image gets the row height of one with an image, so a menu's rows are even.
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;

private:
    int FSide;
    QIcon FBlank;
};
