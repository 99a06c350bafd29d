// PNG load and save of a 12-megapixel photo-like picture against Qt's own PNG reader and writer (libpng).
#include "bench/BenchRatio.h"
#include "platform/PngCodec.h"
#include "tests/Corpus.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr std::int32_t kWidth = 4000;
constexpr std::int32_t kHeight = 3000;

std::filesystem::path photoPath() {
    return CorpusPath("photos") / "astronaut.png";
}

// Without the corpus there is no photo to measure on: the benchmark says so instead of measuring nothing.
bool skippedWithoutPhoto(benchmark::State& state) {
    std::error_code error;
    if (std::filesystem::is_regular_file(photoPath(), error))
        return false;
    state.SkipWithError(("no photograph " + photoPath().string() + " (PIXTARN_CORPUS names the corpus)").c_str());
    return true;
}

// A real photograph mirrored tile by tile up to 12 megapixels, so the compressor meets photo detail everywhere.
TBitmap photoLike(TPixelFormat format) {
    const TBitmap photo = LoadPngFile(photoPath().string()).Picture;
    TBitmap picture = TBitmap::Uninitialised(kWidth, kHeight, format);
    for (std::int32_t y = 0; y < kHeight; ++y) {
        const std::int32_t tileRow = y / photo.Height();
        const std::int32_t sourceY = tileRow % 2 ? photo.Height() - 1 - y % photo.Height() : y % photo.Height();
        for (std::int32_t x = 0; x < kWidth; ++x) {
            const std::int32_t tileColumn = x / photo.Width();
            const std::int32_t sourceX = tileColumn % 2 ? photo.Width() - 1 - x % photo.Width() : x % photo.Width();
            picture.SetPixel(x, y, photo.Pixel(sourceX, sourceY));
            if (format == TPixelFormat::pf32bit)
                picture.Row(y)[x * 4 + 3] = static_cast<std::uint8_t>(255 - (x + y) % 64);
        }
    }
    return picture;
}

QImage asQImage(const TBitmap& picture) {
    const bool alpha = picture.PixelFormat() == TPixelFormat::pf32bit;
    QImage image(picture.Width(), picture.Height(), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (std::int32_t y = 0; y < picture.Height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const std::uint8_t* p = picture.Row(y);
        for (std::int32_t x = 0; x < picture.Width(); ++x, p += picture.BytesPerPixel())
            line[x] = qRgba(p[2], p[1], p[0], alpha ? p[3] : 255);
    }
    return image;
}

std::string scratchFile(const char* name) {
    const auto folder = std::filesystem::temp_directory_path() / "pixtarn-bench-png";
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

TPixelFormat formatOf(const benchmark::State& state) {
    return state.range(0) == 32 ? TPixelFormat::pf32bit : TPixelFormat::pf24bit;
}

void PngLoadVsQt(benchmark::State& state) {
    if (skippedWithoutPhoto(state))
        return;
    const std::string path = scratchFile("load.png");
    SavePngFile(photoLike(formatOf(state)), path);
    const QString qtPath = QString::fromStdString(path);
    RunAgainstBaseline(
        state, [&] { benchmark::DoNotOptimize(QImageReader(qtPath, "png").read()); },
        [&] { benchmark::DoNotOptimize(LoadPngFile(path)); });
    state.counters["megabytes"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}

// In memory: the encoders alone, at their default compression level.
void PngEncodeVsQt(benchmark::State& state) {
    if (skippedWithoutPhoto(state))
        return;
    const TBitmap picture = photoLike(formatOf(state));
    const QImage image = asQImage(picture);
    QByteArray qtBytes;
    std::size_t ownBytes = 0;
    RunAgainstBaseline(
        state,
        [&] {
            QBuffer buffer(&qtBytes);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter(&buffer, "png").write(image);
        },
        [&] { ownBytes = EncodePng(picture).size(); });
    state.counters["size_ratio"] = static_cast<double>(ownBytes) / static_cast<double>(qtBytes.size());
}

// To disk as the window saves: a temporary file flushed and renamed over the target.
void PngSaveVsQt(benchmark::State& state) {
    if (skippedWithoutPhoto(state))
        return;
    const TBitmap picture = photoLike(formatOf(state));
    const QImage image = asQImage(picture);
    const std::string ownPath = scratchFile("own.png");
    const QString qtPath = QString::fromStdString(scratchFile("qt.png"));
    RunAgainstBaseline(
        state,
        [&] {
            QSaveFile file(qtPath);
            file.open(QIODevice::WriteOnly);
            QImageWriter(&file, "png").write(image);
            file.commit();
        },
        [&] { SavePngFile(picture, ownPath); });
}

} // namespace

BENCHMARK(PngLoadVsQt)->Arg(24)->Arg(32)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PngEncodeVsQt)->Arg(24)->Arg(32)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PngSaveVsQt)->Arg(24)->Arg(32)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return EXIT_SUCCESS;
}
