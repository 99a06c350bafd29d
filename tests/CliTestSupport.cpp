#include "tests/CliTestSupport.h"

#include "engine/UKManage.h"
#include "platform/BmpCodec.h"
#include "tests/RandomPicture.h"

#include <cstdlib>
#include <span>
#include <stdexcept>

ScratchFolder::ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pixtarn-cli-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("no scratch folder");
    FFolder = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(FFolder, ignored);
}

std::vector<std::string> ScratchFolder::Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FFolder))
        names.push_back(entry.path().filename().string());
    return names;
}

TBitmap PatternPicture(std::int32_t width, std::int32_t height, TPixelFormat format) {
    TBitmap picture = RandomPicture(width, height, format, static_cast<unsigned>(width * 31 + height));
    picture.SetHasAlpha(false);
    return picture;
}

std::string BmpBytes(const TBitmap& picture) {
    const std::vector<std::uint8_t> bytes = EncodeBmp(picture);
    return {bytes.begin(), bytes.end()};
}

TBitmap DecodeBytes(const std::string& bytes) {
    return DecodeBmp(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

TBitmap EnginePicture(const std::function<void(KManage&)>& operation) {
    KManage manage;
    TBitmap kept;
    manage.FOnResult = [&kept](const TBitmap* bitmap, const std::string&, bool) { kept = *bitmap; };
    operation(manage);
    return kept;
}

std::string EngineText(const std::function<void(KManage&)>& operation) {
    KManage manage;
    std::string kept;
    manage.FOnResult = [&kept](const TBitmap*, const std::string& text, bool) { kept = text; };
    operation(manage);
    return kept;
}
