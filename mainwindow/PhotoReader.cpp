#include "mainwindow/PhotoReader.h"

#include "platform/PixtarnError.h"

#include <QByteArray>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <cstddef>
#include <cstring>

namespace PhotoReader {

namespace {

// Qt's names for the formats the open dialog offers as photos.
bool isPhotoFormat(const QByteArray& format) {
    for (const char* photo : {"jpeg", "jpg", "webp", "gif", "tiff", "tif"})
        if (format == photo)
            return true;
    return false;
}

[[noreturn]] void refuse(const QString& path) {
    throw PixtarnError("Das Foto „" + QFileInfo(path).fileName().toStdString() + "“ kann nicht gelesen werden");
}

} // namespace

bool IsPhoto(const QString& path) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return isPhotoFormat(reader.format().toLower());
}

TBitmap Read(const QString& path) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    // A photo taken sideways shows upright, as every viewer shows it.
    reader.setAutoTransform(true);
    if (const QSize size = reader.size(); size.isValid())
        TBitmap::CheckSize(size.width(), size.height());
    QImage image;
    if (!reader.read(&image) || image.isNull())
        refuse(path);
    TBitmap::CheckSize(image.width(), image.height());
    const bool alpha = image.hasAlphaChannel();
    // Straight from the reader's format to unpremultiplied bytes in the picture's order: blue, green, red(, alpha).
    if (alpha) {
        image.convertTo(QImage::Format_RGBA8888);
        image.rgbSwap();
    } else {
        image.convertTo(QImage::Format_BGR888);
    }
    if (image.isNull())
        refuse(path);
    TBitmap picture =
        TBitmap::Uninitialised(image.width(), image.height(), alpha ? TPixelFormat::pf32bit : TPixelFormat::pf24bit);
    picture.SetHasAlpha(alpha);
    const std::size_t rowBytes =
        static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(picture.BytesPerPixel());
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(picture.Row(y), image.constScanLine(y), rowBytes);
    return picture;
}

} // namespace PhotoReader
