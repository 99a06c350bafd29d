// Shared pieces of the command-line tests: a scratch folder, file bytes, pictures and the engine's own results.
#pragma once

#include "platform/TBitmap.h"
#include "tests/CorpusCatalog.h"
#include "tests/FileTestSupport.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class KManage;

class ScratchFolder {
public:
    ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder();

    std::string Path(const std::string& name) const { return (FFolder / name).string(); }
    // Names of everything in the folder, to see that no temporary file was left behind.
    std::vector<std::string> Entries() const;

private:
    std::filesystem::path FFolder;
};

// Every byte varied, so a hidden bit that lands wrong shows: the noise of RandomPicture, seeded by the size, and
// a 32-bit picture's fourth byte no alpha, as in a plain 32-bit BMP.
TBitmap PatternPicture(std::int32_t width, std::int32_t height, TPixelFormat format = TPixelFormat::pf24bit);
std::string BmpBytes(const TBitmap& picture);
TBitmap DecodeBytes(const std::string& bytes);

// What the engine delivers when driven directly: the picture copied out, or the text.
TBitmap EnginePicture(const std::function<void(KManage&)>& operation);
std::string EngineText(const std::function<void(KManage&)>& operation);
