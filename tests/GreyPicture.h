// Whether a picture is grey stored in colour: red, green and blue alike in every pixel.
#pragma once

#include "platform/TBitmap.h"

bool IsGrey(const TBitmap& picture);
