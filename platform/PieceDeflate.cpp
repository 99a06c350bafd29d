#include "platform/PieceDeflate.h"

#include "platform/Parallel.h"
#include "platform/PixtarnError.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kPiece = std::size_t{1} << 19;
// Each helper holds a piece and its output; more cores than this gain little against the memory.
constexpr unsigned kMostThreads = 8;
constexpr std::size_t kDictionary = std::size_t{32} << 10;
// Level 4 with the filtered strategy matches level 6 in size on filtered picture rows at half its time.
constexpr int kLevel = 4;
constexpr std::size_t kHeader = 2;
constexpr std::size_t kTrailer = 4;

struct CompressedPiece {
    std::vector<std::uint8_t> Bytes; // kHeader bytes free at the front, kTrailer at the back
    std::uint32_t Adler = 1;
    bool Ready = false;
};

class Deflater {
public:
    explicit Deflater(DeflateSearch search) {
        if (deflateInit2(&FStream, kLevel, Z_DEFLATED, -MAX_WBITS, 8,
                         search == DeflateSearch::RunsOnly ? Z_RLE : Z_FILTERED) != Z_OK)
            throw PixtarnError("Für das Packen der Bilddaten ist nicht genug Speicher frei");
    }
    ~Deflater() { deflateEnd(&FStream); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // `input` holds the dictionary, then the piece's own bytes.
    CompressedPiece Compress(std::span<std::uint8_t> input, std::size_t dictionary, bool last) {
        deflateReset(&FStream);
        if (dictionary > 0)
            deflateSetDictionary(&FStream, input.data(), static_cast<uInt>(dictionary));
        const std::span<std::uint8_t> own = input.subspan(dictionary);
        CompressedPiece piece;
        piece.Adler = static_cast<std::uint32_t>(adler32_z(1, own.data(), own.size()));
        // A sync flush adds an empty stored block of five bytes to what deflateBound allows for.
        piece.Bytes.resize(kHeader + deflateBound(&FStream, static_cast<uLong>(own.size())) + 8 + kTrailer);
        FStream.next_in = own.data();
        FStream.avail_in = static_cast<uInt>(own.size());
        FStream.next_out = piece.Bytes.data() + kHeader;
        FStream.avail_out = static_cast<uInt>(piece.Bytes.size() - kHeader - kTrailer);
        const int result = deflate(&FStream, last ? Z_FINISH : Z_SYNC_FLUSH);
        if (result != (last ? Z_STREAM_END : Z_OK) || FStream.avail_in != 0)
            throw PixtarnError("Die Bilddaten lassen sich nicht packen");
        piece.Bytes.resize(piece.Bytes.size() - FStream.avail_out);
        return piece;
    }

private:
    z_stream FStream{};
};

class PieceWork {
public:
    PieceWork(std::uint64_t size, const StreamBytes& bytes, unsigned threads, DeflateSearch search)
        : FSize(size), FCount((size + kPiece - 1) / kPiece), FBytes(bytes), FSearch(search),
          FSlots(std::size_t{threads} + 2) {}

    // Claims and compresses pieces until none is left or the work stops.
    void Work() noexcept {
        std::unique_lock lock(FMutex, std::defer_lock);
        try {
            Deflater deflater(FSearch);
            std::vector<std::uint8_t> input;
            lock.lock();
            while (true) {
                FChanged.wait(lock, [&] { return FStop || FNext >= FCount || canClaim(); });
                if (FStop || FNext >= FCount)
                    return;
                compressNext(lock, deflater, input);
            }
        } catch (...) {
            keepError(lock);
        }
        lock.unlock();
        FChanged.notify_all();
    }

    // The pieces in order; the calling thread compresses too while the next piece in order is not ready.
    void TakeInOrder(const CompressedBytes& take) {
        Deflater deflater(FSearch);
        std::vector<std::uint8_t> input;
        std::uint32_t adler = 1;
        for (std::uint64_t index = 0; index < FCount; ++index) {
            CompressedPiece piece;
            {
                std::unique_lock lock(FMutex);
                CompressedPiece& slot = FSlots[index % FSlots.size()];
                while (!slot.Ready) {
                    if (FError)
                        std::rethrow_exception(FError);
                    if (FNext < FCount && canClaim())
                        compressNext(lock, deflater, input);
                    else
                        FChanged.wait(lock);
                }
                piece = std::move(slot);
                slot = {};
                ++FTaken;
            }
            FChanged.notify_all();
            const std::uint64_t start = index * kPiece, length = std::min<std::uint64_t>(kPiece, FSize - start);
            adler = static_cast<std::uint32_t>(adler32_combine64(adler, piece.Adler, static_cast<z_off64_t>(length)));
            take(framed(piece, index, adler), start + length);
        }
    }

    void Stop() {
        {
            const std::lock_guard lock(FMutex);
            FStop = true;
        }
        FChanged.notify_all();
    }

private:
    bool canClaim() const { return FNext < FTaken + FSlots.size(); }

    // The first failure stops the work; the calling thread throws it.
    void keepError(std::unique_lock<std::mutex>& lock) {
        if (!lock.owns_lock())
            lock.lock();
        if (!FError)
            FError = std::current_exception();
        FStop = true;
    }

    void compressNext(std::unique_lock<std::mutex>& lock, Deflater& deflater, std::vector<std::uint8_t>& input) {
        const std::uint64_t index = FNext++;
        lock.unlock();
        try {
            const std::uint64_t start = index * kPiece;
            const std::size_t dictionary = index == 0 ? 0 : kDictionary;
            const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, FSize - start));
            input.resize(dictionary + length);
            FBytes(start - dictionary, input);
            CompressedPiece piece = deflater.Compress(input, dictionary, index + 1 == FCount);
            piece.Ready = true;
            lock.lock();
            FSlots[index % FSlots.size()] = std::move(piece);
        } catch (...) {
            keepError(lock);
        }
        FChanged.notify_all();
    }

    // The first piece carries the zlib header, the last the check sum of the whole stream.
    std::span<const std::uint8_t> framed(CompressedPiece& piece, std::uint64_t index, std::uint32_t adler) const {
        std::span<std::uint8_t> bytes(piece.Bytes);
        if (index + 1 == FCount)
            for (std::size_t i = 0; i < kTrailer; ++i)
                bytes[bytes.size() - kTrailer + i] = static_cast<std::uint8_t>(adler >> (24 - 8 * i));
        else
            bytes = bytes.first(bytes.size() - kTrailer);
        if (index != 0)
            return bytes.subspan(kHeader);
        // Window 32 KiB, deflate; the level field says "fast" as zlib writes it for levels 2 to 5.
        constexpr unsigned kMethod = 0x78, kLevelField = 1u << 6;
        bytes[0] = kMethod;
        bytes[1] = static_cast<std::uint8_t>(kLevelField + 31 - (kMethod * 256 + kLevelField) % 31);
        return bytes;
    }

    const std::uint64_t FSize, FCount;
    const StreamBytes& FBytes;
    const DeflateSearch FSearch;
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::vector<CompressedPiece> FSlots;
    std::uint64_t FNext = 0, FTaken = 0;
    bool FStop = false;
    std::exception_ptr FError;
};

} // namespace

void DeflateInPieces(std::uint64_t size, const StreamBytes& bytes, const CompressedBytes& take, DeflateSearch search) {
    if (size == 0)
        throw PixtarnError("Leere Bilddaten lassen sich nicht packen");
    const std::uint64_t pieces = (size + kPiece - 1) / kPiece;
    const auto threads = static_cast<unsigned>(std::clamp<std::uint64_t>(
        std::min<std::uint64_t>(CoresFree(), kMostThreads), 1, std::max<std::uint64_t>(pieces, 1)));
    PieceWork work(size, bytes, threads, search);
    std::vector<std::jthread> helpers;
    // Stops and joins the helpers on every way out, an exception included.
    struct Joined {
        PieceWork& Work;
        std::vector<std::jthread>& Helpers;
        ~Joined() {
            Work.Stop();
            Helpers.clear();
        }
    } joined{work, helpers};
    for (unsigned i = 1; i < threads; ++i)
        helpers.emplace_back([&work] { work.Work(); });
    work.TakeInOrder(take);
}
