// Clean pictures for measuring the picture check: crops of the shared photos in several sizes, as they
// are, decoded from a JPEG, as grey stored in colour and downscaled, read from the corpus at run time.
#pragma once

#include "platform/TBitmap.h"

#include <cstdint>
#include <string>
#include <vector>

struct CleanCrop {
    std::string Photo;   // file name of the photo it was cut from
    std::string Variant; // "png", "jpeg90", "jpeg75", "grey", "half"
    std::int32_t Side = 0;
    std::string Name; // photo, variant, size, place, for messages
    TBitmap Picture;
};

// The picture through a JPEG of the given quality and back, as a photo straight from a camera reads.
TBitmap ThroughJpeg(const TBitmap& picture, int quality);

// Each pixel the rounded mean of a square of four, as a picture made smaller.
TBitmap Halved(const TBitmap& picture);

// The folder of the corpus photos: $PIXTARN_CORPUS/photos when set, else the shared corpus beside the repository.
std::string CorpusPhotoFolder();

// The photo files found there, sorted; empty when the folder is missing.
std::vector<std::string> CorpusPhotos();

// Up to perSize crops of each side in sides per variant of the photo (fewer where the photo is smaller).
std::vector<CleanCrop> CleanCrops(const std::string& photo, const std::vector<std::int32_t>& sides,
                                  std::size_t perSize);

// Crops of side x side, step apart, of the photo as it is, each marked with the square of a chessboard of
// regionSide its top left corner lies in: dense enough to catch a large flat area such as a dark sky.
struct DenseCrop {
    CleanCrop Crop;
    bool White = false;
};
std::vector<DenseCrop> DenseCrops(const std::string& photo, std::int32_t side, std::int32_t step,
                                  std::int32_t regionSide);

// The whole photo as it is, through a JPEG, as grey stored in colour, and three times as large (smoothly
// interpolated, then through a JPEG) as a camera's photo of many megapixels reads.
std::vector<CleanCrop> WholePhotos(const std::string& photo);
