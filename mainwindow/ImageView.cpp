#include "mainwindow/ImageView.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>

namespace {

// Only the exposed part is converted, so a huge picture never needs a second full copy.
QImage exposedPart(const TBitmap& picture, const QRect& part) {
    QImage image(part.size(), QImage::Format_RGB32);
    const int bytesPerPixel = picture.BytesPerPixel();
    for (int y = 0; y < part.height(); ++y) {
        const std::uint8_t* source =
            picture.Row(part.top() + y) + static_cast<std::size_t>(part.left()) * bytesPerPixel;
        auto* target = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < part.width(); ++x, source += bytesPerPixel)
            target[x] = qRgb(source[2], source[1], source[0]);
    }
    return image;
}

} // namespace

ImageView::ImageView(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
}

const TBitmap& ImageView::CurrentPicture() {
    if (!FPicture)
        FPicture.emplace();
    return *FPicture;
}

void ImageView::SetPicture(const TBitmap& picture) {
    FPicture.emplace(picture);
    update();
    emit PictureChanged();
}

void ImageView::ClearPicture() {
    FPicture.reset();
    update();
    emit PictureChanged();
}

void ImageView::ResizePicture(std::int32_t width, std::int32_t height) {
    if (!FPicture)
        FPicture.emplace();
    FPicture->SetSize(width, height);
    update();
    emit PictureChanged();
}

void ImageView::paintEvent(QPaintEvent* event) {
    if (!FPicture || FPicture->Empty())
        return;
    const QRect part = event->rect() & QRect(0, 0, FPicture->Width(), FPicture->Height());
    if (part.isEmpty())
        return;
    QPainter painter(this);
    painter.drawImage(part.topLeft(), exposedPart(*FPicture, part));
}
