// Reads the shared natural photographs (PNG or JPEG) into pictures, for tests whose checks mean
// something only on real picture content.
#pragma once

#include "platform/TBitmap.h"

#include <string>
#include <vector>

TBitmap ReadPhoto(const std::string& path);
// A crop of a photo kept in tests/data/photos, for the tests that are no corpus sweeps.
TBitmap FixturePhoto(const std::string& name);

// The square of side pixels from left, top; turned by a quarter when asked.
TBitmap CutSquare(const TBitmap& photo, std::int32_t left, std::int32_t top, std::int32_t side, bool turned);

struct PhotoTile {
    std::string Name; // photo, tile position and orientation, for messages
    TBitmap Picture;
};

// Every photo of the corpus (a sweep calls SKIP_WITHOUT_CORPUS("photos") first) cut into tiles of size x size (whole
// tiles only), each also turned by a quarter when asked.
std::vector<PhotoTile> PhotoTiles(std::int32_t size, bool alsoTurned);
