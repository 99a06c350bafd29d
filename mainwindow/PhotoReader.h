// Photos (JPEG, WebP, GIF, TIFF) as starting pictures, read through Qt's image readers.
#pragma once

#include "platform/TBitmap.h"

#include <QString>

namespace PhotoReader {

// True when the file's content, whatever its name, is one of the photo formats and Qt can read it.
bool IsPhoto(const QString& path);

// A 24-bit picture, or a 32-bit one whose fourth byte is the alpha when the photo has transparency.
// The pixels never pass through a premultiplied format, which would change colours where alpha < 255.
// Throws PixtarnError.
TBitmap Read(const QString& path);

} // namespace PhotoReader
