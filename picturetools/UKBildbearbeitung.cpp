#include "UKBildbearbeitung.h"

TBitmap KBildbearbeitung::MakeGradient(TColor, TColor, const TRect& rect) { return TBitmap(rect.Right, rect.Bottom); }
TBitmap KBildbearbeitung::MakeRandomPicture(std::int32_t width, std::int32_t height) { return TBitmap(width, height); }
TBitmap KBildbearbeitung::MakeGreyScale(const TBitmap& source) { return source; }
