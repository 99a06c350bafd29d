// A copy of a picture with pixels of its own, for checking later that the original was not written to.
#pragma once

#include "platform/TBitmap.h"

// A plain copy shares the pixels until one side writes, so it would see any write into the original too.
inline TBitmap deepCopy(const TBitmap& picture) {
    TBitmap copy(picture);
    copy.Bits(); // writable access takes the pixels apart
    return copy;
}
