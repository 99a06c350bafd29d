// Pictures and texts beyond the program's bounds are refused with a clear error before memory is requested.
#include "engine/HidingCodec.h"
#include "engine/UKManage.h"
#include "picturetools/UKBildbearbeitung.h"
#include "platform/BmpCodec.h"
#include "platform/BmpGate.h"
#include "platform/PixtarnError.h"
#include "platform/PngCodec.h"
#include "platform/TBitmap.h"
#include "platform/TextFile.h"
#include "tests/AllocationProbe.h"
#include "tests/DeepCopy.h"
#include "tests/PngBytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

using ::testing::HasSubstr;

// Nothing on the way to a refusal may ask for more than this.
constexpr std::size_t kSmallRequest = std::size_t{1} << 20;

constexpr const char* kTooLarge = "zu groß";

// Runs an action that must throw a PixtarnError with the given text, and checks that no single
// memory request reached 1 MiB on the way. The probe is reset first, so whatever the caller
// prepared beforehand does not count, but everything inside the action does.
void expectRefusedBeforeAllocating(const std::function<void()>& action, const char* messagePart) {
    AllocationProbe::Reset();
    try {
        action();
        ADD_FAILURE() << "not refused";
    } catch (const PixtarnError& error) {
        EXPECT_THAT(error.what(), HasSubstr(messagePart));
    }
    EXPECT_LT(AllocationProbe::LargestRequest(), kSmallRequest);
}

struct Size {
    std::int32_t width;
    std::int32_t height;
};

// 2^28 pixels is 16384 x 16384; each of these is beyond it.
const std::vector<Size> kOversized{
    {16384, 16385}, {16385, 16384}, {(1 << 28) + 1, 1}, {1, (1 << 28) + 1}, {65536, 65536}, {INT32_MAX, INT32_MAX},
};

std::string describe(const Size& size) {
    return std::to_string(size.width) + " x " + std::to_string(size.height);
}

class ResourceLimits : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep the folders apart when tests run at the same time.
        FFolder =
            std::filesystem::temp_directory_path() / ("pixtarn-limits-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(FFolder);
    }
    void TearDown() override { std::filesystem::remove_all(FFolder); }

    // A file of the given size that starts with head; the rest is a hole and takes no disk space.
    std::string sparseFile(const std::string& name, std::span<const std::uint8_t> head, std::uint64_t size) {
        const std::string path = (FFolder / name).string();
        const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        // EXPECT and not ASSERT, because ASSERT can only be used in functions that return nothing.
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
        // Sets the final length: beyond the head the file reads as zeros, and a size below the
        // head's length would cut it.
        EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
        ::close(fd);
        return path;
    }

    std::filesystem::path FFolder;
};

// Builds the 54 bytes in front of the pixels: 14 of file header and 40 of picture header. Fields
// not set here stay zero, among them the compression, which means uncompressed.
std::vector<std::uint8_t> bmpHeader(std::int32_t width, std::int32_t height, std::uint16_t bits) {
    std::vector<std::uint8_t> bytes(54, 0);
    // Writes a number with its lowest byte first, as BMP stores it: 54 in four bytes becomes 36 00
    // 00 00 in hex.
    const auto put = [&](std::size_t at, std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i)
            bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(width), 4);
    put(22, static_cast<std::uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, bits, 2);
    return bytes;
}

std::uint64_t fileSizeFor(std::int32_t width, std::int32_t height, std::uint16_t bits) {
    // Rows are padded to a multiple of four bytes: 5 pixels at 24 bits take 15 bytes and are
    // stored in 16.
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * (bits / 8) + 3) / 4 * 4;
    return 54 + stride * static_cast<std::uint64_t>(height);
}

} // namespace

// The list also holds sizes whose product does not fit 32 bits: 65536 x 65536 is 2^32, which would
// wrap to 0 pixels and look harmless.
TEST_F(ResourceLimits, NewPicturesBeyondTheBoundAreRefused) {
    for (const Size& size : kOversized) {
        for (const auto format : {TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
            SCOPED_TRACE(describe(size) + " at " + std::to_string(static_cast<int>(format)) + " bits");
            expectRefusedBeforeAllocating([&] { TBitmap(size.width, size.height, format); }, kTooLarge);
            expectRefusedBeforeAllocating([&] { TBitmap::Uninitialised(size.width, size.height, format); }, kTooLarge);
        }
    }
}

// Asks the check alone, so that no picture of 2^28 pixels has to be allocated. One side may use up
// the whole bound, and with a side of 0 the other may be as long as it likes.
TEST_F(ResourceLimits, TheBoundItselfIsAllowed) {
    EXPECT_NO_THROW(TBitmap::CheckSize(16384, 16384));
    EXPECT_NO_THROW(TBitmap::CheckSize(1 << 28, 1));
    EXPECT_NO_THROW(TBitmap::CheckSize(0, INT32_MAX));
    EXPECT_THROW(TBitmap::CheckSize(16384, 16385), PixtarnError);
}

// A refused resize must leave size, format and pixels as they were, so the check has to come
// before any member changes.
TEST_F(ResourceLimits, ResizingBeyondTheBoundIsRefusedAndKeepsThePicture) {
    struct Case {
        const char* name;
        std::function<void(TBitmap&)> resize;
    };
    // The single-side cases are only too large together with the side that stays: 2^27 x 4 is 2^29
    // pixels.
    const std::vector<Case> cases{
        {"both sides", [](TBitmap& p) { p.SetSize(16385, 16385); }},
        {"width of a tall picture", [](TBitmap& p) { p.SetWidth(1 << 27); }},
        {"height of a wide picture", [](TBitmap& p) { p.SetHeight(1 << 27); }},
        {"largest integers", [](TBitmap& p) { p.SetSize(INT32_MAX, INT32_MAX); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap picture(4, 4, TPixelFormat::pf32bit);
        picture.SetPixel(3, 3, RGB(1, 2, 3));
        expectRefusedBeforeAllocating([&] { c.resize(picture); }, kTooLarge);
        EXPECT_EQ(picture.Width(), 4);
        EXPECT_EQ(picture.Height(), 4);
        EXPECT_EQ(picture.PixelFormat(), TPixelFormat::pf32bit);
        EXPECT_EQ(picture.Pixel(3, 3), RGB(1, 2, 3));
    }
}

TEST_F(ResourceLimits, ResizingWidthThenHeightStopsAtTheStepBeyondTheBound) {
    // 16384 x 2 is allowed, and only the second step, to 16384 x 16385, goes beyond the bound. The
    // width from the first step stays.
    TBitmap picture(2, 2);
    picture.SetWidth(16384);
    expectRefusedBeforeAllocating([&] { picture.SetHeight(16385); }, kTooLarge);
    EXPECT_EQ(picture.Width(), 16384);
    EXPECT_EQ(picture.Height(), 2);
}

TEST_F(ResourceLimits, PictureMakersRefuseBeyondTheBound) {
    for (const Size& size : kOversized) {
        SCOPED_TRACE(describe(size));
        expectRefusedBeforeAllocating([&] { KBildbearbeitung::MakeRandomPicture(size.width, size.height); }, kTooLarge);
        // The gradient takes its size from a rectangle, so the bound has to hold for that as well.
        const TRect area{0, 0, size.width, size.height};
        expectRefusedBeforeAllocating([&] { KBildbearbeitung::MakeGradient(RGB(0, 0, 0), RGB(9, 9, 9), area); },
                                      kTooLarge);
    }
}

// The error must reach the caller through the engine, and the result callback must not have been
// called before it.
TEST_F(ResourceLimits, EngineDeliversNothingWhenAMakerRefuses) {
    KManage manage;
    int delivered = 0;
    manage.FOnResult = [&](const TBitmap*, const std::string&, bool) { ++delivered; };
    expectRefusedBeforeAllocating([&] { manage.RandomPicture(16385, 16385); }, kTooLarge);
    expectRefusedBeforeAllocating(
        [&] {
            manage.ColourGradient(RGB(1, 2, 3), RGB(4, 5, 6), {0, 0, 65536, 65536});
        },
        kTooLarge);
    EXPECT_EQ(delivered, 0);
}

TEST_F(ResourceLimits, ReaderRefusesPicturesBeyondTheBoundThatTheFileWhollyHolds) {
    struct Case {
        Size size;
        std::uint16_t bits;
    };
    // Each file is as long as its header demands, so being incomplete cannot be the reason for the
    // refusal.
    const std::vector<Case> cases{{{16384, 16385}, 24}, {{16385, 16385}, 32}, {{(1 << 28) + 1, 1}, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c.size) + " at " + std::to_string(c.bits) + " bits");
        const auto head = bmpHeader(c.size.width, c.size.height, c.bits);
        const std::uint64_t size = fileSizeFor(c.size.width, c.size.height, c.bits);
        const std::string path = sparseFile("large.bmp", head, size);
        expectRefusedBeforeAllocating([&] { LoadBmpFile(path); }, kTooLarge);

        const int fd = ::open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        // Mapping gives the decoder the whole file as a span without first reading up to a
        // gigabyte into memory.
        void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
        // The mapping stays valid after the descriptor is closed.
        ASSERT_NE(mapped, MAP_FAILED);
        const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(mapped), size);
        expectRefusedBeforeAllocating([&] { DecodeBmp(bytes); }, kTooLarge);
        ::munmap(mapped, size);
    }
}

TEST_F(ResourceLimits, ReaderRefusesClaimsTheFileCannotHoldBeforeAllocating) {
    const auto head = bmpHeader(10000, 10000, 24);
    // One byte short of a complete picture. Its 100 million pixels lie within the bound of about
    // 268 million, so only the missing byte can lead to the refusal.
    const std::string path = sparseFile("claims.bmp", head, fileSizeFor(10000, 10000, 24) - 1);
    expectRefusedBeforeAllocating([&] { LoadBmpFile(path); }, "unvollständig");
}

TEST_F(ResourceLimits, PngReaderRefusesBeyondTheBoundAndClaimsTheFileCannotHoldBeforeAllocating) {
    struct Case {
        PngHeader header;
        std::uint64_t fileSize;
        const char* message;
    };
    // The first three files are 1 GiB long, so only the pixel bound can turn them away. The last
    // two keep the bound but are too short even at deflate's densest, about 1032 to 1: 10000 x
    // 10000 with alpha unpacks to some 400 million bytes and would need over 380000 in the file,
    // not 100000.
    const std::vector<Case> cases{
        {{16384, 16385, 8, 2, 0}, std::uint64_t{1} << 30, kTooLarge},
        {{16385, 16385, 8, 6, 0}, std::uint64_t{1} << 30, kTooLarge},
        {{(1u << 28) + 1, 1, 8, 2, 0}, std::uint64_t{1} << 30, kTooLarge},
        {{10000, 10000, 8, 6, 0}, 100000, "unvollständig"},
        {{16384, 16384, 1, 0, 0}, 1000, "unvollständig"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.header.Width) + " x " + std::to_string(c.header.Height));
        // Only the signature and the IHDR chunk are real; all that follows is zeros. The refusal
        // therefore has to come from the header and the file's length.
        std::vector<std::uint8_t> head{137, 'P', 'N', 'G', '\r', '\n', 26, '\n'};
        const auto ihdr = ChunkBytes({"IHDR", IhdrData(c.header)});
        head.insert(head.end(), ihdr.begin(), ihdr.end());
        const std::string path = sparseFile("large.png", head, c.fileSize);
        // The message must be the same with both settings. For the 1-bit grey picture this means
        // that the length is checked before the reader complains about the need to convert.
        for (const auto conversion : {PngConversion::Refuse, PngConversion::Convert})
            expectRefusedBeforeAllocating([&] { LoadPngFile(path, conversion); }, c.message);
        // The copy in memory is limited to 1 MiB and made before the probe is reset, so it does
        // not count as a request of the decoder.
        head.resize(std::min<std::uint64_t>(c.fileSize, 1 << 20));
        expectRefusedBeforeAllocating([&] { DecodePng(head, PngConversion::Convert); }, c.message);
    }
}

TEST_F(ResourceLimits, TextFilesBeyondTheBoundAreRefusedBeforeReading) {
    const std::vector<std::uint8_t> head{'H', 'a', 'l', 'l', 'o'};
    // One byte beyond the largest allowed text, with a readable beginning, so the length alone
    // must decide.
    const std::string path = sparseFile("large.txt", head, kMaxTextFileBytes + 1);
    expectRefusedBeforeAllocating([&] { LoadTextFile(path); }, kTooLarge);
}

// Such a device opens like a file but never reaches an end, so a reader that went on until the end
// would not return.
TEST_F(ResourceLimits, EndlessDevicesAreNotReadAsFiles) {
    expectRefusedBeforeAllocating([] { LoadTextFile("/dev/zero"); }, "keine Datei");
    expectRefusedBeforeAllocating([] { LoadBmpFile("/dev/zero"); }, "keine Datei");
    expectRefusedBeforeAllocating([] { LoadPngFile("/dev/zero"); }, "keine Datei");
    expectRefusedBeforeAllocating([] { ReadDeclaredBitCount("/dev/zero"); }, "keine Datei");
}

// Opening a pipe for reading normally blocks until someone opens it for writing. The readers must
// notice that it is not a file without getting stuck there.
TEST_F(ResourceLimits, NamedPipesAreRefusedWithoutWaitingForAWriter) {
    const std::string pipe = (FFolder / "pipe").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::vector<std::pair<const char*, std::function<void()>>> readers{
        {"text", [&] { LoadTextFile(pipe); }},
        {"picture", [&] { LoadBmpFile(pipe); }},
        {"PNG picture", [&] { LoadPngFile(pipe); }},
        {"gate", [&] { ReadDeclaredBitCount(pipe); }},
    };
    for (const auto& [name, read] : readers) {
        SCOPED_TRACE(name);
        // The reader runs in its own thread, so that this one can give up after ten seconds.
        auto message = std::async(std::launch::async, [&read = read]() -> std::string {
            try {
                read();
            } catch (const PixtarnError& error) {
                return error.what();
            }
            return "not refused";
        });
        if (message.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Opening the pipe for writing releases the stuck reader, and closing it again gives
            // it an end of file. Without this the get() below would wait forever. O_NONBLOCK keeps
            // this open from blocking in turn if no reader is there.
            ADD_FAILURE() << "waited for a writer";
            ::close(::open(pipe.c_str(), O_WRONLY | O_NONBLOCK)); // lets the waiting reader go on
        }
        EXPECT_THAT(message.get(), HasSubstr("keine Datei"));
    }
}

TEST_F(ResourceLimits, ReadingATallPictureNeedsNoMoreMemoryThanThePicture) {
    // All three shapes have 3 x 2^20 pixels. At three pixels per character that gives the 2^20
    // characters expected below, whether characters run across rows or lie within one.
    for (const Size size : {Size{1, 3 << 20}, Size{2, 3 << 19}, Size{3 << 20, 1}}) {
        SCOPED_TRACE(describe(size));
        const TBitmap picture(size.width, size.height);
        // Reset after the picture exists, so that only the memory for revealing the text is
        // measured.
        AllocationProbe::Reset();
        const std::string text = HidingCodec::RevealText(picture, [] {});
        EXPECT_EQ(text.size(), std::size_t{1} << 20);
        EXPECT_GE(AllocationProbe::LargestRequest(), text.size()); // the probe sees the text's buffer
        EXPECT_LE(AllocationProbe::LargestRequest(), picture.ByteCount());
    }
}

// A side of 0 is a valid picture, not an error: changing and reading it does nothing, and only
// encoding it is refused.
TEST_F(ResourceLimits, PicturesWithoutPixelsPassEveryOperation) {
    for (const Size size : {Size{0, 0}, Size{0, 5}, Size{5, 0}}) {
        for (const auto format : {TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
            SCOPED_TRACE(describe(size) + " at " + std::to_string(static_cast<int>(format)) + " bits");
            TBitmap picture(size.width, size.height, format);
            // An independent copy, so that a write by HideText could not change both sides of the
            // comparison.
            const TBitmap copy = deepCopy(picture);
            EXPECT_TRUE(copy.SamePixels(picture));
            TBitmap hidden = picture;
            HidingCodec::HideText(hidden, "Text", [] {});
            EXPECT_TRUE(hidden.SamePixels(copy));
            EXPECT_EQ(HidingCodec::RevealText(picture, [] {}), "");
            EXPECT_THROW(EncodeBmp(picture), PixtarnError);
            // The rectangle lies wholly or partly outside the picture, and there is no pixel to
            // fill.
            picture.FillRect({0, 0, 5, 5}, RGB(1, 2, 3));
            picture.ConvertTo24Bit();
            EXPECT_EQ(picture.PixelFormat(), TPixelFormat::pf24bit);
            // With the sides swapped there are still no pixels: 0 x 5 becomes 5 x 0.
            picture.SetSize(size.height, size.width);
            picture.SetSize(2, 2);
            // A picture that had no pixels can still grow, and the new ones are white.
            EXPECT_EQ(picture.Pixel(1, 1), RGB(255, 255, 255));
        }
    }
}
