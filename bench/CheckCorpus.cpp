#include "bench/CheckCorpus.h"

#include "tests/Corpus.h"
#include "tests/PhotoFile.h"

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

TBitmap greyAsColour(TBitmap picture) {
    for (std::int32_t y = 0; y < picture.Height(); ++y) {
        std::uint8_t* p = picture.Row(y);
        for (std::int32_t x = 0; x < picture.Width(); ++x, p += 3)
            p[0] = p[1] = p[2] = static_cast<std::uint8_t>((29 * p[0] + 150 * p[1] + 77 * p[2] + 128) >> 8);
    }
    return picture;
}

// Each new pixel interpolated between the four nearest old ones.
TBitmap enlarged(const TBitmap& picture, int factor) {
    TBitmap large(picture.Width() * factor, picture.Height() * factor);
    for (std::int32_t y = 0; y < large.Height(); ++y) {
        const double fy = std::max(0.0, (y + 0.5) / factor - 0.5);
        const auto y0 = std::min(static_cast<std::int32_t>(fy), picture.Height() - 1);
        const std::int32_t y1 = std::min(y0 + 1, picture.Height() - 1);
        const double wy = fy - y0;
        std::uint8_t* to = large.Row(y);
        for (std::int32_t x = 0; x < large.Width(); ++x) {
            const double fx = std::max(0.0, (x + 0.5) / factor - 0.5);
            const auto x0 = std::min(static_cast<std::int32_t>(fx), picture.Width() - 1);
            const std::int32_t x1 = std::min(x0 + 1, picture.Width() - 1);
            const double wx = fx - x0;
            for (int c = 0; c < 3; ++c) {
                const auto at = [&](std::int32_t px, std::int32_t py) { return picture.Row(py)[px * 3 + c]; };
                const double v = (1 - wy) * ((1 - wx) * at(x0, y0) + wx * at(x1, y0)) +
                                 wy * ((1 - wx) * at(x0, y1) + wx * at(x1, y1));
                to[x * 3 + c] = static_cast<std::uint8_t>(std::lround(v));
            }
        }
    }
    return large;
}

} // namespace

TBitmap ThroughJpeg(const TBitmap& picture, int quality) {
    jpeg_compress_struct encoder{};
    jpeg_error_mgr errors{};
    encoder.err = jpeg_std_error(&errors);
    jpeg_create_compress(&encoder);
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&encoder, &bytes, &size);
    encoder.image_width = static_cast<JDIMENSION>(picture.Width());
    encoder.image_height = static_cast<JDIMENSION>(picture.Height());
    encoder.input_components = 3;
    encoder.in_color_space = JCS_RGB;
    jpeg_set_defaults(&encoder);
    jpeg_set_quality(&encoder, quality, TRUE);
    jpeg_start_compress(&encoder, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(picture.Width()) * 3);
    while (encoder.next_scanline < encoder.image_height) {
        const std::uint8_t* from = picture.Row(static_cast<std::int32_t>(encoder.next_scanline));
        for (std::int32_t x = 0; x < picture.Width(); ++x) {
            row[static_cast<std::size_t>(x) * 3] = from[x * 3 + 2];
            row[static_cast<std::size_t>(x) * 3 + 1] = from[x * 3 + 1];
            row[static_cast<std::size_t>(x) * 3 + 2] = from[x * 3];
        }
        JSAMPROW rows = row.data();
        jpeg_write_scanlines(&encoder, &rows, 1);
    }
    jpeg_finish_compress(&encoder);
    jpeg_destroy_compress(&encoder);

    jpeg_decompress_struct decoder{};
    decoder.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&decoder);
    jpeg_mem_src(&decoder, bytes, size);
    jpeg_read_header(&decoder, TRUE);
    decoder.out_color_space = JCS_RGB;
    jpeg_start_decompress(&decoder);
    TBitmap decoded(picture.Width(), picture.Height());
    while (decoder.output_scanline < decoder.output_height) {
        const auto y = static_cast<std::int32_t>(decoder.output_scanline);
        JSAMPROW rows = row.data();
        jpeg_read_scanlines(&decoder, &rows, 1);
        std::uint8_t* to = decoded.Row(y);
        for (std::int32_t x = 0; x < picture.Width(); ++x) {
            to[x * 3] = row[static_cast<std::size_t>(x) * 3 + 2];
            to[x * 3 + 1] = row[static_cast<std::size_t>(x) * 3 + 1];
            to[x * 3 + 2] = row[static_cast<std::size_t>(x) * 3];
        }
    }
    jpeg_finish_decompress(&decoder);
    jpeg_destroy_decompress(&decoder);
    std::free(bytes);
    return decoded;
}

TBitmap Halved(const TBitmap& picture) {
    TBitmap small(picture.Width() / 2, picture.Height() / 2);
    for (std::int32_t y = 0; y < small.Height(); ++y) {
        const std::uint8_t* a = picture.Row(2 * y);
        const std::uint8_t* b = picture.Row(2 * y + 1);
        std::uint8_t* to = small.Row(y);
        for (std::int32_t x = 0; x < small.Width() * 3; ++x) {
            const int at = (x / 3) * 6 + x % 3;
            to[x] = static_cast<std::uint8_t>((a[at] + a[at + 3] + b[at] + b[at + 3] + 2) / 4);
        }
    }
    return small;
}

std::string CorpusPhotoFolder() {
    return CorpusPath("photos").string();
}

std::vector<std::string> CorpusPhotos() {
    std::vector<std::string> photos;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(CorpusPhotoFolder(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".png") || name.ends_with(".jpg"))
            photos.push_back(name);
    }
    std::sort(photos.begin(), photos.end());
    return photos;
}

std::vector<CleanCrop> CleanCrops(const std::string& photo, const std::vector<std::int32_t>& sides,
                                  std::size_t perSize) {
    const TBitmap original = ReadPhoto(CorpusPhotoFolder() + "/" + photo);
    const std::pair<const char*, TBitmap> variants[] = {{"png", original},
                                                        {"jpeg90", ThroughJpeg(original, 90)},
                                                        {"jpeg75", ThroughJpeg(original, 75)},
                                                        {"grey", greyAsColour(original)},
                                                        {"half", Halved(original)}};
    std::vector<CleanCrop> crops;
    for (const auto& [variant, picture] : variants)
        for (const std::int32_t side : sides) {
            const std::int32_t spanX = picture.Width() - side, spanY = picture.Height() - side;
            if (spanX < 0 || spanY < 0)
                continue;
            // Places spread evenly over the photo, every other one turned by a quarter.
            const auto grid = static_cast<std::int32_t>(std::ceil(std::sqrt(static_cast<double>(perSize))));
            std::size_t made = 0;
            for (std::int32_t gy = 0; gy < grid && made < perSize; ++gy)
                for (std::int32_t gx = 0; gx < grid && made < perSize; ++gx, ++made) {
                    const std::int32_t left = grid > 1 ? spanX * gx / (grid - 1) : 0;
                    const std::int32_t top = grid > 1 ? spanY * gy / (grid - 1) : 0;
                    const bool turned = (gx + gy) % 2 == 1;
                    crops.push_back({photo, variant, side,
                                     photo + " " + variant + " " + std::to_string(side) + " @" + std::to_string(left) +
                                         "," + std::to_string(top) + (turned ? " gedreht" : ""),
                                     CutSquare(picture, left, top, side, turned)});
                    if (spanX == 0 && spanY == 0)
                        made = perSize;
                }
        }
    return crops;
}

std::vector<DenseCrop> DenseCrops(const std::string& photo, std::int32_t side, std::int32_t step,
                                  std::int32_t regionSide) {
    const TBitmap picture = ReadPhoto(CorpusPhotoFolder() + "/" + photo);
    std::vector<DenseCrop> crops;
    for (std::int32_t top = 0; top + side <= picture.Height(); top += step)
        for (std::int32_t left = 0; left + side <= picture.Width(); left += step)
            crops.push_back(
                {{photo, "png", side,
                  photo + " png " + std::to_string(side) + " @" + std::to_string(left) + "," + std::to_string(top),
                  CutSquare(picture, left, top, side, false)},
                 (left / regionSide + top / regionSide) % 2 == 0});
    return crops;
}

std::vector<CleanCrop> WholePhotos(const std::string& photo) {
    const TBitmap original = ReadPhoto(CorpusPhotoFolder() + "/" + photo);
    std::vector<CleanCrop> photos;
    const auto add = [&](const char* variant, TBitmap picture) {
        const std::int32_t side = std::min(picture.Width(), picture.Height());
        photos.push_back({photo, variant, side, photo + " " + variant + " ganz", std::move(picture)});
    };
    add("png", original);
    add("jpeg75", ThroughJpeg(original, 75));
    add("grey", greyAsColour(original));
    add("large", ThroughJpeg(enlarged(original, 3), 90));
    return photos;
}
