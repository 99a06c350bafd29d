// A slow, literal transcription of the hiding layout with per-channel bit strings, to check the fast codec.
#pragma once

#include "platform/TBitmap.h"

#include <functional>
#include <string>

namespace ReferenceCodec {

void HideText(TBitmap& picture, const std::string& text, const std::function<void()>& report);
std::string RevealText(const TBitmap& picture, const std::function<void()>& report);

} // namespace ReferenceCodec
