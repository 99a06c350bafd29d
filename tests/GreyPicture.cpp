#include "tests/GreyPicture.h"

bool IsGrey(const TBitmap& picture) {
    for (std::int32_t y = 0; y < picture.Height(); ++y)
        for (std::int32_t x = 0; x < picture.Width(); ++x) {
            const std::uint8_t* at = picture.Row(y) + x * picture.BytesPerPixel();
            if (at[0] != at[1] || at[1] != at[2])
                return false;
        }
    return true;
}
