#include "fuzz/FuzzChecks.h"

#include "engine/UKManage.h"
#include "fuzz/FuzzCheck.h"
#include "platform/RandomGenerator.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

struct Shape {
    std::int32_t width;
    std::int32_t height;
    TPixelFormat format;
};

// Small pictures mostly; now and then one or two rows, where a character spans several columns.
Shape shapeFrom(const std::uint8_t* data) {
    const std::int32_t width = data[0] % 64;
    std::int32_t height = data[1] % 48;
    if (data[1] >= 240)
        height = 1 + data[1] % 2;
    return {width, height, data[2] % 2 ? TPixelFormat::pf32bit : TPixelFormat::pf24bit};
}

TBitmap randomPicture(const Shape& shape, std::uint64_t seed) {
    TBitmap picture(shape.width, shape.height, shape.format);
    RandomGenerator::Seed(seed);
    for (std::int32_t y = 0; y < shape.height; ++y)
        for (std::size_t i = 0; i < picture.Stride(); ++i)
            picture.Row(y)[i] = RandomGenerator::NextByte();
    return picture;
}

// Bit 0 of red, green and blue that walk position p must carry, or -1 where it carries nothing.
int carriedBit(const std::string& text, std::int64_t p, int channel) {
    const std::int64_t bit = 7 - (p % 3) * 3 - channel; // channel 0 red, 1 green, 2 blue
    if (bit < 0)
        return -1;
    return (static_cast<std::uint8_t>(text[static_cast<std::size_t>(p / 3)]) >> bit) & 1;
}

void checkPixels(const TBitmap& before, const TBitmap& after, const std::string& text) {
    FUZZ_CHECK(after.Width() == before.Width() && after.Height() == before.Height());
    FUZZ_CHECK(after.PixelFormat() == before.PixelFormat());
    const std::int64_t height = before.Height();
    const std::int64_t touched =
        std::min<std::int64_t>(3 * static_cast<std::int64_t>(text.size()), std::int64_t{before.Width()} * height);
    for (std::int64_t x = 0; x < before.Width(); ++x) {
        for (std::int64_t y = 0; y < height; ++y) {
            const std::int64_t p = x * height + y;
            const std::uint8_t* was = before.Row(static_cast<std::int32_t>(y)) + x * before.BytesPerPixel();
            const std::uint8_t* is = after.Row(static_cast<std::int32_t>(y)) + x * after.BytesPerPixel();
            for (int channel = 0; channel < before.BytesPerPixel(); ++channel) {
                const int byte = channel < 3 ? 2 - channel : channel; // memory order is blue, green, red
                const int bit = channel < 3 && p < touched ? carriedBit(text, p, channel) : -1;
                if (bit < 0)
                    FUZZ_CHECK(is[byte] == was[byte]);
                else
                    FUZZ_CHECK(is[byte] == ((was[byte] & 0xFE) | bit));
            }
        }
    }
}

} // namespace

void CheckHidingCodec(FuzzInput input) {
    const std::uint8_t* data = input.data();
    const std::size_t size = input.size();
    if (size < 11)
        return;
    const Shape shape = shapeFrom(data);
    std::uint64_t seed = 0;
    std::memcpy(&seed, data + 3, sizeof seed);
    const TBitmap original = randomPicture(shape, seed);
    const std::string text(reinterpret_cast<const char*>(data + 11), size - 11);

    KManage manage;
    manage.SetShowProgress(true);
    int reports = 0;
    manage.FOnProgress = [&](std::uint8_t) { ++reports; };
    TBitmap hidden;
    int results = 0;
    manage.FOnResult = [&](const TBitmap* bitmap, const std::string&, bool isText) {
        FUZZ_CHECK(!isText && bitmap != nullptr);
        hidden = *bitmap;
        ++results;
    };
    manage.TextToPicture(text, &original);
    FUZZ_CHECK(results == 1);
    checkPixels(original, hidden, text);

    const std::int64_t capacity = std::int64_t{shape.width} * shape.height / 3;
    const std::int64_t written = std::min<std::int64_t>(capacity, static_cast<std::int64_t>(text.size()));
    // Reports follow characters 9, 19, 29, ... as long as more text follows.
    std::int64_t expectedReports = 0;
    for (std::int64_t n = 9; n <= written && n < static_cast<std::int64_t>(text.size()); n += 10)
        ++expectedReports;
    FUZZ_CHECK(reports == expectedReports);

    std::string revealed;
    reports = 0;
    manage.FOnResult = [&](const TBitmap* bitmap, const std::string& result, bool isText) {
        FUZZ_CHECK(isText && bitmap == nullptr);
        revealed = result;
    };
    manage.PictureToText(&hidden);
    if (shape.height > 0) // a picture without rows has no bottom pixel to end a column at
        FUZZ_CHECK(reports == shape.width);
    FUZZ_CHECK(static_cast<std::int64_t>(revealed.size()) == capacity);
    FUZZ_CHECK(revealed.compare(0, static_cast<std::size_t>(written), text, 0, static_cast<std::size_t>(written)) == 0);
}
