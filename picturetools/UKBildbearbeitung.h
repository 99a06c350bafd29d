// Makers of new 24-bit pictures: horizontal gradient, random colours, greyscale copy.
#pragma once

#include "TBitmap.h"
#include "TColor.h"
#include "TRect.h"

#include <cstdint>

class KBildbearbeitung {
public:
    static TBitmap MakeGradient(TColor from, TColor to, const TRect& rect);
    static TBitmap MakeRandomPicture(std::int32_t width, std::int32_t height);
    static TBitmap MakeGreyScale(const TBitmap& source);
};
