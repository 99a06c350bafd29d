// Pictures of seeded noise for codec tests: every byte differs from its neighbours, so a misplaced one shows.
#pragma once

#include "platform/TBitmap.h"

// A 32-bit picture has alpha (TBitmap::HasAlpha).
TBitmap RandomPicture(std::int32_t width, std::int32_t height, TPixelFormat format, unsigned seed);
