// A picture of the lowest bits: a hidden text shows as a band of noise where the picture's own low bits
// still follow its shapes.
#pragma once

#include "platform/TBitmap.h"

namespace LowBitView {

enum class BitPlanes { All, Red, Green, Blue };

// All: each channel's low bit as that channel at 0 or 255; one channel: black or white per pixel.
TBitmap Make(const TBitmap& picture, BitPlanes planes = BitPlanes::All);

} // namespace LowBitView
