#include "platform/PngCodec.h"

#include "platform/AtomicFile.h"
#include "platform/InputFile.h"
#include "platform/PieceDeflate.h"
#include "platform/PlainPngReader.h"
#include "platform/PngRowFilter.h"

#include <spng.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace {

constexpr std::array<std::uint8_t, 8> kSignature{137, 'P', 'N', 'G', '\r', '\n', 26, '\n'};
// No side can be longer than the pixel limit allows for a picture one pixel high.
constexpr std::uint32_t kLongestSide = static_cast<std::uint32_t>(kMaxPicturePixels);
// Ancillary chunks are held in memory; real ICC profiles and texts stay far below these.
constexpr std::size_t kLargestChunk = std::size_t{16} << 20;
constexpr std::size_t kAllChunks = std::size_t{64} << 20;
// Deflate turns one byte into at most 1032: two one-bit codes for a 258-byte match.
constexpr std::uint64_t kDeflateMostExpansion = 1032;
constexpr std::size_t kIoBlock = std::size_t{1} << 18;
// Rows narrower than this hold a filter byte every few bytes: a search for matches finds little and costs much.
constexpr int kNarrowRowBytes = 16;

using Context = std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)>;

Context newContext(int flags) {
    Context context(spng_ctx_new(flags), &spng_ctx_free);
    if (!context)
        throw PixtarnError("Für das Lesen oder Schreiben der PNG-Datei ist nicht genug Speicher frei");
    return context;
}

// The header chunks libspng names when one of them comes twice.
std::string twice(const char* chunk) {
    return std::string("Die PNG-Datei ist beschädigt: Der Abschnitt ") + chunk + " kommt doppelt vor";
}

std::string invalid(const char* chunk) {
    return std::string("Die PNG-Datei ist beschädigt: Der Abschnitt ") + chunk + " hat ungültige Werte";
}

std::string needsPalette(const char* chunk) {
    return std::string("Die PNG-Datei ist beschädigt: Der Abschnitt ") + chunk +
           " bezieht sich auf eine Palette (PLTE), die vor ihm fehlt";
}

// Faults in how the reader or writer was driven, not in the file: the user can only report them.
std::string internal(const char* cause) {
    return std::string("Bei der Arbeit mit der PNG-Datei ist ein innerer Fehler aufgetreten: ") + cause;
}

// Every error libspng returns, as the German sentence a user reads; the order is that of spng.h.
std::string describe(int error) {
    switch (error) {
    case SPNG_IO_ERROR:
    case SPNG_EIO:
        return "Die PNG-Datei kann nicht gelesen werden: Ein Lese- oder Schreibfehler ist aufgetreten";
    case SPNG_IO_EOF:
    case SPNG_EOF:
    case SPNG_EIDAT_TOO_SHORT:
        return "Die PNG-Datei ist unvollständig: Die Bilddaten fehlen ganz oder zum Teil";
    case SPNG_EINVAL:
        return internal("ein ungültiger Wert wurde übergeben");
    case SPNG_EMEM:
        return "Für das Lesen oder Schreiben der PNG-Datei ist nicht genug Speicher frei";
    case SPNG_EOVERFLOW:
        return "Die PNG-Datei ist beschädigt: Ihre Größenangaben ergeben mehr, als sich rechnen lässt";
    case SPNG_ESIGNATURE:
        return "Die Datei ist keine PNG-Datei: Die PNG-Kennung fehlt";
    case SPNG_EWIDTH:
    case SPNG_EHEIGHT:
        return "Die Breite oder Höhe des Bildes in der PNG-Datei ist ungültig";
    case SPNG_EUSER_WIDTH:
    case SPNG_EUSER_HEIGHT:
        return "Das Bild ist zu groß; erlaubt sind höchstens " + std::to_string(kMaxPicturePixels) + " Pixel";
    case SPNG_EBIT_DEPTH:
        return "Die PNG-Datei ist beschädigt: Ihr Bildkopf nennt eine ungültige Bittiefe";
    case SPNG_ECOLOR_TYPE:
        return "Die PNG-Datei ist beschädigt: Ihr Bildkopf nennt einen ungültigen Farbtyp";
    case SPNG_ECOMPRESSION_METHOD:
        return "Die PNG-Datei ist beschädigt: Ihr Bildkopf nennt ein unbekanntes Kompressionsverfahren";
    case SPNG_EFILTER_METHOD:
        return "Die PNG-Datei ist beschädigt: Ihr Bildkopf nennt ein unbekanntes Filterverfahren";
    case SPNG_EINTERLACE_METHOD:
        return "Die PNG-Datei ist beschädigt: Ihr Bildkopf nennt ein unbekanntes Zeilensprungverfahren";
    case SPNG_EIHDR_SIZE:
        return "Die PNG-Datei ist beschädigt: Ihr Bildkopf (IHDR) hat die falsche Länge";
    case SPNG_ENOIHDR:
        return "Die PNG-Datei ist beschädigt: Ihr Bildkopf (IHDR) fehlt am Anfang";
    case SPNG_ECHUNK_POS:
        return "Die PNG-Datei ist beschädigt: Ein Abschnitt steht an einer Stelle, an der er nicht stehen darf "
               "(etwa ein zweiter Bildkopf)";
    case SPNG_ECHUNK_SIZE:
        return "Die PNG-Datei ist beschädigt: Ein Abschnitt hat nicht die Länge, die sein Typ vorschreibt";
    case SPNG_ECHUNK_CRC:
        return "Die PNG-Datei ist beschädigt: Eine Prüfsumme stimmt nicht";
    case SPNG_ECHUNK_TYPE:
        return "Die PNG-Datei ist beschädigt: Ein Abschnitt hat einen ungültigen Namen";
    case SPNG_ECHUNK_UNKNOWN_CRITICAL:
        return "Die PNG-Datei enthält einen unbekannten notwendigen Abschnitt";
    case SPNG_EDUP_PLTE:
        return twice("PLTE (Palette)");
    case SPNG_EDUP_CHRM:
        return twice("cHRM");
    case SPNG_EDUP_GAMA:
        return twice("gAMA");
    case SPNG_EDUP_ICCP:
        return twice("iCCP");
    case SPNG_EDUP_SBIT:
        return twice("sBIT");
    case SPNG_EDUP_SRGB:
        return twice("sRGB");
    case SPNG_EDUP_BKGD:
        return twice("bKGD");
    case SPNG_EDUP_HIST:
        return twice("hIST");
    case SPNG_EDUP_TRNS:
        return twice("tRNS");
    case SPNG_EDUP_PHYS:
        return twice("pHYs");
    case SPNG_EDUP_TIME:
        return twice("tIME");
    case SPNG_EDUP_OFFS:
        return twice("oFFs");
    case SPNG_EDUP_EXIF:
        return twice("eXIf");
    case SPNG_ECHRM:
        return invalid("cHRM");
    case SPNG_EPLTE_IDX:
        return "Die PNG-Datei ist beschädigt: Ein Verweis zeigt auf einen Paletteneintrag, den es nicht gibt";
    case SPNG_ETRNS_COLOR_TYPE:
        return "Die PNG-Datei ist beschädigt: Der Abschnitt tRNS passt nicht zum Farbtyp des Bildes";
    case SPNG_ETRNS_NO_PLTE:
        return needsPalette("tRNS");
    case SPNG_EGAMA:
        return invalid("gAMA");
    case SPNG_EICCP_NAME:
        return "Die PNG-Datei ist beschädigt: Der Name ihres Farbprofils (iCCP) ist ungültig";
    case SPNG_EICCP_COMPRESSION_METHOD:
        return "Die PNG-Datei ist beschädigt: Ihr Farbprofil (iCCP) ist mit einem unbekannten Verfahren gepackt";
    case SPNG_ESBIT:
        return invalid("sBIT");
    case SPNG_ESRGB:
        return invalid("sRGB");
    case SPNG_ETEXT:
        return invalid("tEXt");
    case SPNG_ETEXT_KEYWORD:
        return "Die PNG-Datei ist beschädigt: Ein Textabschnitt hat ein ungültiges Stichwort";
    case SPNG_EZTXT:
        return invalid("zTXt");
    case SPNG_EZTXT_COMPRESSION_METHOD:
        return "Die PNG-Datei ist beschädigt: Ein Abschnitt zTXt ist mit einem unbekannten Verfahren gepackt";
    case SPNG_EITXT:
        return invalid("iTXt");
    case SPNG_EITXT_COMPRESSION_FLAG:
    case SPNG_EITXT_COMPRESSION_METHOD:
        return "Die PNG-Datei ist beschädigt: Ein Abschnitt iTXt hat ungültige Angaben zu seiner Kompression";
    case SPNG_EITXT_LANG_TAG:
        return "Die PNG-Datei ist beschädigt: Ein Abschnitt iTXt hat eine ungültige Sprachangabe";
    case SPNG_EITXT_TRANSLATED_KEY:
        return "Die PNG-Datei ist beschädigt: Ein Abschnitt iTXt hat ein ungültiges übersetztes Stichwort";
    case SPNG_EBKGD_NO_PLTE:
        return needsPalette("bKGD");
    case SPNG_EBKGD_PLTE_IDX:
        return "Die PNG-Datei ist beschädigt: Der Abschnitt bKGD zeigt auf einen Paletteneintrag, den es nicht gibt";
    case SPNG_EHIST_NO_PLTE:
        return needsPalette("hIST");
    case SPNG_EPHYS:
        return invalid("pHYs");
    case SPNG_ESPLT_NAME:
        return "Die PNG-Datei ist beschädigt: Ein Abschnitt sPLT hat einen ungültigen Namen";
    case SPNG_ESPLT_DUP_NAME:
        return "Die PNG-Datei ist beschädigt: Zwei Abschnitte sPLT tragen denselben Namen";
    case SPNG_ESPLT_DEPTH:
        return "Die PNG-Datei ist beschädigt: Ein Abschnitt sPLT nennt eine ungültige Bittiefe";
    case SPNG_ETIME:
        return invalid("tIME");
    case SPNG_EOFFS:
        return invalid("oFFs");
    case SPNG_EEXIF:
        return invalid("eXIf");
    case SPNG_EIDAT_STREAM:
    case SPNG_EZLIB:
        return "Die PNG-Datei ist beschädigt: Die Bilddaten lassen sich nicht entpacken";
    case SPNG_EFILTER:
        return "Die PNG-Datei ist beschädigt: Eine Bildzeile nennt einen unbekannten Filter";
    case SPNG_EBUFSIZ:
        return internal("der Puffer für die Bildzeilen hat die falsche Größe");
    case SPNG_EBUF_SET:
        return internal("die Quelle der Daten wurde zweimal gesetzt");
    case SPNG_EBADSTATE:
        return internal("der PNG-Leser ist nach einem früheren Fehler nicht mehr zu gebrauchen");
    case SPNG_EFMT:
        return internal("das verlangte Pixelformat wird nicht unterstützt");
    case SPNG_EFLAGS:
        return internal("ungültige Schalter");
    case SPNG_ECHUNKAVAIL:
        return internal("ein Abschnitt wurde verlangt, den die Datei nicht hat");
    case SPNG_ENCODE_ONLY:
        return internal("ein Schreiber wurde zum Lesen benutzt");
    case SPNG_EOI:
        return internal("über das Ende des Bildes hinaus wurde gelesen oder geschrieben");
    case SPNG_ENOPLTE:
        return "Die PNG-Datei ist beschädigt: Die Palette (PLTE) fehlt, die ein Palettenbild braucht";
    case SPNG_ECHUNK_LIMITS:
        return "Die PNG-Datei enthält zu große Zusatzdaten und wird nicht gelesen";
    case SPNG_EZLIB_INIT:
        return internal("der Entpacker (zlib) ließ sich nicht starten");
    case SPNG_ECHUNK_STDLEN:
        return "Die PNG-Datei ist beschädigt: Ein Abschnitt ist länger, als das PNG-Format erlaubt";
    case SPNG_EINTERNAL:
        return internal("ein Fehler in der PNG-Bibliothek");
    case SPNG_ECTXTYPE:
        return internal("ein Leser wurde zum Schreiben benutzt");
    case SPNG_ENOSRC:
        return internal("die Quelle der Daten fehlt");
    case SPNG_ENODST:
        return internal("das Ziel der Daten fehlt");
    case SPNG_EOPSTATE:
        return internal("die Schritte wurden in falscher Reihenfolge verlangt");
    case SPNG_ENOTFINAL:
        return internal("das Bild wurde nicht abgeschlossen");
    default:
        return "Die PNG-Datei kann nicht gelesen werden: Die PNG-Bibliothek meldet einen Fehler, den dieses "
               "Programm nicht kennt (" +
               std::to_string(error) + ")";
    }
}

// libspng is C: an error of our own file code must not unwind through it, so it waits here until libspng returns.
class StreamFault {
public:
    template <typename Action> int Guard(const Action& action) noexcept {
        try {
            action();
            return 0;
        } catch (...) {
            FError = std::current_exception();
            return SPNG_IO_ERROR;
        }
    }
    // Throws the saved error, or the libspng error, for a failed call.
    void Check(int result) const {
        if (FError)
            std::rethrow_exception(FError);
        if (result != 0)
            throw PixtarnError(describe(result));
    }

private:
    std::exception_ptr FError;
};

// Hands libspng the file in large blocks, so each of its small reads is a copy and not a system call.
class FileSource {
public:
    explicit FileSource(const InputFile& file) : FFile(file), FBlock(kIoBlock) {}

    static int Read(spng_ctx*, void* user, void* into, std::size_t size) {
        auto* self = static_cast<FileSource*>(user);
        bool ended = false;
        const int result = self->Fault.Guard([&] { ended = !self->read(static_cast<std::uint8_t*>(into), size); });
        return result != 0 ? result : ended ? SPNG_IO_EOF : 0;
    }

    void Rewind() { FStart = FEnd = FOffset = 0; }

    StreamFault Fault;

private:
    bool read(std::uint8_t* into, std::size_t size) {
        while (size > 0) {
            if (FStart == FEnd) {
                FEnd = FFile.ReadAt(FOffset, FBlock.data(), FBlock.size());
                FStart = 0;
                FOffset += FEnd;
                if (FEnd == 0)
                    return false;
            }
            const std::size_t part = std::min(size, FEnd - FStart);
            std::memcpy(into, FBlock.data() + FStart, part);
            FStart += part;
            into += part;
            size -= part;
        }
        return true;
    }

    const InputFile& FFile;
    std::vector<std::uint8_t> FBlock;
    std::size_t FStart = 0, FEnd = 0;
    std::uint64_t FOffset = 0;
};

bool needsConversion(const spng_ihdr& header) {
    return header.bit_depth != 8 ||
           (header.color_type != SPNG_COLOR_TYPE_TRUECOLOR && header.color_type != SPNG_COLOR_TYPE_TRUECOLOR_ALPHA);
}

std::string kindOf(const spng_ihdr& header) {
    const std::string bits = std::to_string(header.bit_depth) + " Bit";
    switch (header.color_type) {
    case SPNG_COLOR_TYPE_GRAYSCALE:
        return "ein Graustufenbild mit " + bits;
    case SPNG_COLOR_TYPE_INDEXED:
        return "ein Palettenbild mit " + bits;
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
        return "ein Graustufenbild mit Alphakanal und " + bits + " je Kanal";
    default:
        return "ein Farbbild mit " + bits + " je Kanal";
    }
}

// Compressed data cannot fill more than this many bytes of rows, so larger claims are refused before allocating.
void checkDataCanFillPicture(const spng_ihdr& header, std::uint64_t fileSize) {
    const std::uint64_t channels = header.color_type == SPNG_COLOR_TYPE_TRUECOLOR         ? 3
                                   : header.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA ? 4
                                   : header.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ? 2
                                                                                          : 1;
    const std::uint64_t pixelBits = std::uint64_t{header.width} * header.height * channels * header.bit_depth;
    if (pixelBits / 8 > (fileSize + 1) * kDeflateMostExpansion)
        throw PixtarnError("Die PNG-Datei ist unvollständig: Ihre " + std::to_string(fileSize) +
                           " Byte können ein Bild von " + std::to_string(header.width) + " × " +
                           std::to_string(header.height) + " Pixeln nicht enthalten");
}

PngColourChunks colourChunks(spng_ctx* context) {
    PngColourChunks chunks;
    spng_iccp iccp{};
    if (spng_get_iccp(context, &iccp) == 0 && iccp.profile != nullptr) {
        chunks.IccProfileName.assign(iccp.profile_name, strnlen(iccp.profile_name, sizeof iccp.profile_name));
        const auto* profile = reinterpret_cast<const std::uint8_t*>(iccp.profile);
        chunks.IccProfile.assign(profile, profile + iccp.profile_len);
    }
    std::uint8_t intent = 0;
    if (spng_get_srgb(context, &intent) == 0)
        chunks.SrgbIntent = intent;
    std::uint32_t gamma = 0;
    if (spng_get_gama_int(context, &gamma) == 0)
        chunks.Gamma = gamma;
    spng_chrm_int chrm{};
    if (spng_get_chrm_int(context, &chrm) == 0)
        chunks.Chromaticities = {chrm.white_point_x, chrm.white_point_y, chrm.red_x,  chrm.red_y,
                                 chrm.green_x,       chrm.green_y,       chrm.blue_x, chrm.blue_y};
    spng_phys phys{};
    if (spng_get_phys(context, &phys) == 0)
        chunks.Physical = PngPhysicalSize{phys.ppu_x, phys.ppu_y, phys.unit_specifier};
    return chunks;
}

// PNG keeps R, G, B (, A), the picture B, G, R (, fourth byte); from and to may be the same row.
void swapRedAndBlue(const std::uint8_t* from, std::uint8_t* to, std::int32_t pixels, int bytesPerPixel) {
    const auto step = static_cast<std::size_t>(bytesPerPixel);
    for (std::int32_t x = 0; x < pixels; ++x, from += step, to += step) {
        const std::uint8_t first = from[0], second = from[1], third = from[2];
        to[0] = third;
        to[1] = second;
        to[2] = first;
        if (bytesPerPixel == 4)
            to[3] = from[3];
    }
}

void toPictureOrder(TBitmap& picture, std::int32_t y) {
    std::uint8_t* row = picture.Row(y);
    swapRedAndBlue(row, row, picture.Width(), picture.BytesPerPixel());
    const std::size_t rowBytes = static_cast<std::size_t>(picture.Width()) * picture.BytesPerPixel();
    std::memset(row + rowBytes, 0, picture.Stride() - rowBytes);
}

// A fresh decoder at the file's start, with its limits set.
using OpenDecoder = std::function<Context()>;

void setLimits(spng_ctx* context, const StreamFault& fault) {
    fault.Check(spng_set_image_limits(context, kLongestSide, kLongestSide));
    fault.Check(spng_set_chunk_limits(context, kLargestChunk, kAllChunks));
}

std::uint32_t adam7Width(std::uint32_t width, int pass) {
    constexpr std::array<std::uint32_t, 7> start{0, 4, 0, 2, 0, 1, 0};
    constexpr std::array<std::uint32_t, 7> step{8, 8, 4, 4, 2, 2, 1};
    const auto at = static_cast<std::size_t>(pass);
    return width > start[at] ? (width - start[at] + step[at] - 1) / step[at] : 0;
}

// The PNG standard calls an index beyond the palette an error, and readers disagree on the colour it shows.
void checkPaletteIndices(const OpenDecoder& open, const spng_ihdr& header, std::uint32_t entries,
                         const StreamFault& fault) {
    const Context context = open();
    fault.Check(spng_decode_image(context.get(), nullptr, 0, SPNG_FMT_PNG, SPNG_DECODE_PROGRESSIVE));
    std::size_t imageBytes = 0;
    fault.Check(spng_decoded_image_size(context.get(), SPNG_FMT_PNG, &imageBytes));
    std::vector<std::uint8_t> scanline(imageBytes / header.height);
    const unsigned depth = header.bit_depth;
    int status = 0;
    do {
        spng_row_info row{};
        // An interlaced picture can end with a pass of no rows: the row before it was the last.
        if (spng_get_row_info(context.get(), &row) == SPNG_EOI)
            break;
        const std::uint32_t width = header.interlace_method != 0 ? adam7Width(header.width, row.pass) : header.width;
        status = spng_decode_scanline(context.get(), scanline.data(), scanline.size());
        if (status != 0 && status != SPNG_EOI)
            break;
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::size_t bit = std::size_t{x} * depth;
            const unsigned index = (scanline[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
            if (index >= entries)
                throw PixtarnError("Die PNG-Datei ist beschädigt: Ein Pixel verweist auf einen Paletteneintrag, den es "
                                   "nicht gibt (Nummer " +
                                   std::to_string(index) + " bei " + std::to_string(entries) + " Einträgen)");
        }
    } while (status == 0);
    if (status != SPNG_EOI)
        fault.Check(status);
}

PngPicture decode(const OpenDecoder& open, std::uint64_t fileSize, const FileBytesAt& bytesAt, PngConversion conversion,
                  FourthByte fourth, PngRowReader reader, const FileProgress& progress, const StreamFault& fault) {
    const Context context = open();
    spng_ihdr header{};
    fault.Check(spng_get_ihdr(context.get(), &header));
    TBitmap::CheckSize(header.width, header.height);
    checkDataCanFillPicture(header, fileSize);
    fault.Check(spng_decode_chunks(context.get()));
    const bool convert = needsConversion(header);
    if (convert && conversion == PngConversion::Refuse)
        throw EPngNeedsConversion("Das Bild ist kein 24- oder 32-Bit-Farbbild, sondern " + kindOf(header));
    spng_trns transparency{};
    const bool hasTransparency = spng_get_trns(context.get(), &transparency) == 0;
    // libspng decodes any kind to RGB8 as well as to RGBA8, with the same colours.
    const bool alpha =
        fourth != FourthByte::Drop && (hasTransparency || header.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA ||
                                       header.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA);
    PngPicture result{{}, colourChunks(context.get()), convert};
    const bool interlaced = header.interlace_method != SPNG_INTERLACE_NONE;
    const auto format = alpha ? TPixelFormat::pf32bit : TPixelFormat::pf24bit;
    // The file's own bytes per pixel are the picture's: RGB without a transparent colour kept, or RGBA with alpha.
    const bool plain = !convert && !interlaced && (header.color_type == SPNG_COLOR_TYPE_TRUECOLOR ? !alpha : alpha);
    if (plain && reader == PngRowReader::Fastest) {
        std::optional<TBitmap> picture =
            ReadPlainPngRows(static_cast<std::int32_t>(header.width), static_cast<std::int32_t>(header.height), format,
                             fileSize, bytesAt, progress);
        if (picture) {
            result.Picture = std::move(*picture);
            result.Picture.SetHasAlpha(alpha);
            return result;
        }
    }
    result.Picture = TBitmap::Uninitialised(static_cast<std::int32_t>(header.width),
                                            static_cast<std::int32_t>(header.height), format);
    result.Picture.SetHasAlpha(alpha);
    fault.Check(spng_decode_image(context.get(), nullptr, 0, alpha ? SPNG_FMT_RGBA8 : SPNG_FMT_RGB8,
                                  SPNG_DECODE_PROGRESSIVE | (alpha && hasTransparency ? SPNG_DECODE_TRNS : 0)));
    const std::size_t rowBytes = static_cast<std::size_t>(header.width) * result.Picture.BytesPerPixel();
    int status = 0;
    do {
        spng_row_info row{};
        // An interlaced picture can end with a pass of no rows: the row before it was the last.
        if (spng_get_row_info(context.get(), &row) == SPNG_EOI) {
            status = SPNG_EOI;
            break;
        }
        const auto y = static_cast<std::int32_t>(row.row_num);
        status = spng_decode_row(context.get(), result.Picture.Row(y), rowBytes);
        // A row is whole at once unless interlaced; converting it then finds it still in the cache.
        if (!interlaced && (status == 0 || status == SPNG_EOI))
            toPictureOrder(result.Picture, y);
        if (progress && !interlaced && y % 256 == 255)
            progress(static_cast<std::uint64_t>(y) + 1, header.height);
    } while (status == 0);
    if (status != SPNG_EOI)
        fault.Check(status);
    for (std::int32_t y = 0; interlaced && y < result.Picture.Height(); ++y)
        toPictureOrder(result.Picture, y);
    spng_plte palette{};
    // Only after the decoder is done: the check reads the file again from the start.
    if (header.color_type == SPNG_COLOR_TYPE_INDEXED && spng_get_plte(context.get(), &palette) == 0 &&
        palette.n_entries < (1u << header.bit_depth))
        checkPaletteIndices(open, header, palette.n_entries, fault);
    return result;
}

// Writes chunks as the PNG format frames them: length, type, data, check sum of type and data.
class ChunkWriter {
public:
    using Output = std::function<void(const std::uint8_t*, std::size_t)>;
    explicit ChunkWriter(Output output) : FOutput(std::move(output)) { FOutput(kSignature.data(), kSignature.size()); }

    void Write(const char (&type)[5], std::span<const std::uint8_t> data) {
        if (data.size() > kLongestChunk)
            throw PixtarnError("Das Bild kann nicht als PNG-Datei geschrieben werden: Ein Abschnitt ist zu groß");
        std::array<std::uint8_t, 8> head{};
        putBigEndian(head.data(), static_cast<std::uint32_t>(data.size()));
        std::memcpy(head.data() + 4, type, 4);
        uLong crc = crc32_z(0, head.data() + 4, 4);
        // zlib takes a null pointer as a request for the starting value, so an empty chunk adds nothing.
        if (!data.empty())
            crc = crc32_z(crc, data.data(), data.size());
        std::array<std::uint8_t, 4> tail{};
        putBigEndian(tail.data(), static_cast<std::uint32_t>(crc));
        FOutput(head.data(), head.size());
        FOutput(data.data(), data.size());
        FOutput(tail.data(), tail.size());
    }

    static void putBigEndian(std::uint8_t* to, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            to[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }

private:
    static constexpr std::size_t kLongestChunk = 0x7FFFFFFF;
    Output FOutput;
};

std::vector<std::uint8_t> bigEndianWords(std::initializer_list<std::uint32_t> words) {
    std::vector<std::uint8_t> bytes(words.size() * 4);
    std::uint8_t* to = bytes.data();
    for (const std::uint32_t word : words) {
        ChunkWriter::putBigEndian(to, word);
        to += 4;
    }
    return bytes;
}

std::vector<std::uint8_t> iccpChunk(const PngColourChunks& chunks) {
    // A profile name has 1 to 79 characters and ends with a byte 0, then the compression method 0.
    std::vector<std::uint8_t> data(chunks.IccProfileName.begin(),
                                   chunks.IccProfileName.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                                                       chunks.IccProfileName.size(), 79)));
    data.insert(data.end(), {0, 0});
    const std::size_t head = data.size();
    uLongf packed = compressBound(static_cast<uLong>(chunks.IccProfile.size()));
    data.resize(head + packed);
    if (compress2(data.data() + head, &packed, chunks.IccProfile.data(), static_cast<uLong>(chunks.IccProfile.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        throw PixtarnError("Das Farbprofil des Bildes lässt sich nicht packen");
    data.resize(head + packed);
    return data;
}

void writeColourChunks(ChunkWriter& writer, const PngColourChunks& chunks) {
    if (!chunks.IccProfile.empty() && !chunks.IccProfileName.empty())
        writer.Write("iCCP", iccpChunk(chunks));
    if (chunks.SrgbIntent)
        writer.Write("sRGB", std::array<std::uint8_t, 1>{*chunks.SrgbIntent});
    if (chunks.Gamma)
        writer.Write("gAMA", bigEndianWords({*chunks.Gamma}));
    if (chunks.Chromaticities) {
        const auto& c = *chunks.Chromaticities;
        writer.Write("cHRM", bigEndianWords({c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]}));
    }
    if (chunks.Physical) {
        std::vector<std::uint8_t> phys =
            bigEndianWords({chunks.Physical->PixelsPerUnitX, chunks.Physical->PixelsPerUnitY});
        phys.push_back(chunks.Physical->Unit);
        writer.Write("pHYs", phys);
    }
}

// The rows are filtered and packed in pieces on all cores; each piece becomes one IDAT chunk.
void encodeColours(const TBitmap& picture, const PngColourChunks& chunks, const ChunkWriter::Output& output,
                   const FileProgress& progress) {
    ChunkWriter writer(output);
    const bool alpha = picture.PixelFormat() == TPixelFormat::pf32bit;
    std::vector<std::uint8_t> header =
        bigEndianWords({static_cast<std::uint32_t>(picture.Width()), static_cast<std::uint32_t>(picture.Height())});
    header.insert(header.end(),
                  {8, static_cast<std::uint8_t>(alpha ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR), 0,
                   0, SPNG_INTERLACE_NONE});
    writer.Write("IHDR", header);
    writeColourChunks(writer, chunks);
    const std::uint64_t size = FilteredPngSize(picture);
    DeflateInPieces(
        size, [&](std::uint64_t offset, std::span<std::uint8_t> into) { FilterPngRows(picture, offset, into); },
        [&](std::span<const std::uint8_t> compressed, std::uint64_t done) {
            writer.Write("IDAT", compressed);
            if (progress)
                progress(done, size);
        },
        picture.Width() * picture.BytesPerPixel() < kNarrowRowBytes ? DeflateSearch::RunsOnly : DeflateSearch::Matches);
    writer.Write("IEND", {});
}

// A fourth byte that is no alpha stays out of the file: written as alpha, a BMP's unused zeros would make
// every pixel transparent.
void encode(const TBitmap& picture, const PngColourChunks& chunks, const ChunkWriter::Output& output,
            const FileProgress& progress = {}) {
    if (picture.Empty())
        throw PixtarnError("Ein leeres Bild kann nicht als PNG-Datei gespeichert werden");
    if (picture.PixelFormat() != TPixelFormat::pf32bit || picture.HasAlpha()) {
        encodeColours(picture, chunks, output, progress);
        return;
    }
    TBitmap colours = picture;
    colours.ConvertTo24Bit();
    encodeColours(colours, chunks, output, progress);
}

} // namespace

std::string PngErrorMessage(int spngError) {
    return describe(spngError);
}

bool HasPngSignature(std::span<const std::uint8_t> fileHead) {
    return fileHead.size() >= kSignature.size() && std::equal(kSignature.begin(), kSignature.end(), fileHead.begin());
}

PngPicture DecodePng(std::span<const std::uint8_t> bytes, PngConversion conversion, FourthByte fourth) {
    return DecodePng(bytes, conversion, fourth, PngRowReader::Fastest);
}

PngPicture DecodePng(std::span<const std::uint8_t> bytes, PngConversion conversion, FourthByte fourth,
                     PngRowReader reader) {
    if (!HasPngSignature(bytes))
        throw PixtarnError(describe(SPNG_ESIGNATURE));
    const StreamFault noFault;
    const auto open = [&] {
        Context context = newContext(0);
        noFault.Check(spng_set_png_buffer(context.get(), bytes.data(), bytes.size()));
        setLimits(context.get(), noFault);
        return context;
    };
    const auto bytesAt = [&](std::uint64_t offset, std::uint8_t* into, std::size_t size) -> std::size_t {
        if (offset >= bytes.size())
            return 0;
        const std::size_t part = std::min<std::uint64_t>(size, bytes.size() - offset);
        std::memcpy(into, bytes.data() + offset, part);
        return part;
    };
    return decode(open, bytes.size(), bytesAt, conversion, fourth, reader, {}, noFault);
}

PngPicture LoadPngFile(const std::string& path, PngConversion conversion, FourthByte fourth,
                       const FileProgress& progress) {
    InputFile file(path);
    std::array<std::uint8_t, kSignature.size()> head{};
    if (!HasPngSignature(std::span(head.data(), file.ReadAt(0, head.data(), head.size()))))
        throw PixtarnError(describe(SPNG_ESIGNATURE));
    FileSource source(file);
    const auto open = [&] {
        source.Rewind();
        Context context = newContext(0);
        source.Fault.Check(spng_set_png_stream(context.get(), &FileSource::Read, &source));
        setLimits(context.get(), source.Fault);
        return context;
    };
    const auto bytesAt = [&](std::uint64_t offset, std::uint8_t* into, std::size_t size) {
        return file.ReadAt(offset, into, size);
    };
    return decode(open, file.Size(), bytesAt, conversion, fourth, PngRowReader::Fastest, progress, source.Fault);
}

std::vector<std::uint8_t> EncodePng(const TBitmap& picture, const PngColourChunks& chunks) {
    std::vector<std::uint8_t> bytes;
    encode(picture, chunks,
           [&](const std::uint8_t* data, std::size_t size) { bytes.insert(bytes.end(), data, data + size); });
    return bytes;
}

void SavePngFile(const TBitmap& picture, const std::string& path, const PngColourChunks& chunks,
                 const FileProgress& progress) {
    if (picture.Empty())
        throw PixtarnError("Ein leeres Bild kann nicht als PNG-Datei gespeichert werden");
    AtomicFile file(path);
    encode(
        picture, chunks, [&](const std::uint8_t* data, std::size_t size) { file.Write(data, size); }, progress);
    file.Commit();
}
