#include "mainwindow/PhotoReader.h"

#include "platform/PixtarnError.h"

#include <QByteArray>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <cstdint>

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
    // Straight from the reader's format to unpremultiplied bytes in R, G, B(, A) order.
    image.convertTo(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (image.isNull())
        refuse(path);
    const int channels = alpha ? 4 : 3;
    TBitmap picture =
        TBitmap::Uninitialised(image.width(), image.height(), alpha ? TPixelFormat::pf32bit : TPixelFormat::pf24bit);
    for (int y = 0; y < image.height(); ++y) {
        const uchar* from = image.constScanLine(y);
        std::uint8_t* to = picture.Row(y);
        for (int x = 0; x < image.width(); ++x, from += channels, to += channels) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            if (alpha)
                to[3] = from[3];
        }
    }
    return picture;
}

} // namespace PhotoReader
