#include "tests/PhotoFile.h"
#include "tests/Corpus.h"

#include <jpeglib.h>
#include <spng.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace {

TBitmap fromRgb(const std::vector<unsigned char>& rgb, std::int32_t width, std::int32_t height) {
    TBitmap picture(width, height);
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* to = picture.Row(y);
        const unsigned char* from = rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3;
        for (std::int32_t x = 0; x < width; ++x, to += 3, from += 3) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
        }
    }
    return picture;
}

TBitmap readPng(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> context(spng_ctx_new(0), spng_ctx_free);
    spng_ihdr header{};
    std::size_t size = 0;
    if (spng_set_png_buffer(context.get(), bytes.data(), bytes.size()) || spng_get_ihdr(context.get(), &header) ||
        spng_decoded_image_size(context.get(), SPNG_FMT_RGB8, &size))
        throw std::runtime_error("unreadable PNG " + path);
    std::vector<unsigned char> rgb(size);
    if (spng_decode_image(context.get(), rgb.data(), size, SPNG_FMT_RGB8, 0))
        throw std::runtime_error("undecodable PNG " + path);
    return fromRgb(rgb, static_cast<std::int32_t>(header.width), static_cast<std::int32_t>(header.height));
}

TBitmap readJpeg(const std::string& path) {
    const std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file)
        throw std::runtime_error("cannot open " + path);
    jpeg_decompress_struct decoder{};
    jpeg_error_mgr errors{};
    decoder.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&decoder);
    jpeg_stdio_src(&decoder, file.get());
    jpeg_read_header(&decoder, TRUE);
    decoder.out_color_space = JCS_RGB;
    jpeg_start_decompress(&decoder);
    const auto width = static_cast<std::int32_t>(decoder.output_width);
    const auto height = static_cast<std::int32_t>(decoder.output_height);
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    while (decoder.output_scanline < decoder.output_height) {
        JSAMPROW row =
            rgb.data() + static_cast<std::size_t>(decoder.output_scanline) * static_cast<std::size_t>(width) * 3;
        jpeg_read_scanlines(&decoder, &row, 1);
    }
    jpeg_finish_decompress(&decoder);
    jpeg_destroy_decompress(&decoder);
    return fromRgb(rgb, width, height);
}

} // namespace

TBitmap CutSquare(const TBitmap& photo, std::int32_t left, std::int32_t top, std::int32_t size, bool turned) {
    TBitmap tile(size, size);
    for (std::int32_t y = 0; y < size; ++y)
        for (std::int32_t x = 0; x < size; ++x)
            tile.SetPixel(x, y, turned ? photo.Pixel(left + y, top + size - 1 - x) : photo.Pixel(left + x, top + y));
    return tile;
}

TBitmap ReadPhoto(const std::string& path) {
    return path.ends_with(".jpg") ? readJpeg(path) : readPng(path);
}

TBitmap FixturePhoto(const std::string& name) {
    return ReadPhoto(std::string(PIXTARN_TEST_DATA) + "/photos/" + name);
}

std::vector<PhotoTile> PhotoTiles(std::int32_t size, bool alsoTurned) {
    std::vector<PhotoTile> tiles;
    for (const char* name : {"astronaut.png", "chelsea.png", "coffee.png", "hubble_deep_field.jpg"}) {
        const TBitmap photo = ReadPhoto((CorpusPath("photos") / name).string());
        for (std::int32_t top = 0; top + size <= photo.Height(); top += size)
            for (std::int32_t left = 0; left + size <= photo.Width(); left += size)
                for (int turns = 0; turns < (alsoTurned ? 2 : 1); ++turns)
                    tiles.push_back({std::string(name) + " " + std::to_string(left) + "," + std::to_string(top) +
                                         (turns ? " gedreht" : ""),
                                     CutSquare(photo, left, top, size, turns == 1)});
    }
    return tiles;
}
