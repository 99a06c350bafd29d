// KManage: the one object through which the window reaches everything the program computes.
#pragma once

#include "cipher/RoundTripCheck.h"
#include "cipher/SealSettings.h"
#include "cipher/SecretBytes.h"
#include "platform/PixelRows.h"
#include "platform/TBitmap.h"
#include "platform/TColor.h"
#include "platform/TRect.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class KManage {
public:
    // Bitmap is valid only during the call: the receiver copies what it keeps.
    using TResultEvent = std::function<void(const TBitmap* Bitmap, const std::string& Text, bool IsText)>;
    using TProgressEvent = std::function<void(std::uint8_t Kind)>;
    // While a picture is read: every character read so far, each time more has been read; the view holds only
    // during the call, and each call's characters begin with the ones of the call before.
    using TTextReadEvent = std::function<void(std::string_view TextSoFar)>;
    // The progress reports' kinds.
    static constexpr std::uint8_t kColumnRead = 0;
    static constexpr std::uint8_t kTenCharactersHidden = 1;

    KManage() = default;

    // Characters the picture holds, one per complete group of three pixels; a missing picture holds none.
    static std::uint64_t Capacity(const TBitmap* picture);
    static std::uint64_t Capacity(std::int32_t width, std::int32_t height);
    // Every character the picture holds, over rows read in place such as a mapped file's; columnRead is called
    // after each column.
    static std::string HiddenText(const PixelRows& rows, const std::function<void()>& columnRead);
    // Hides the text's share of a piece of the rows (stride bytes apart) of a picture height pixels high, for a
    // caller that writes the picture a block of rows at a time; applied to every row it gives what TextToPicture
    // gives.
    static void HideTextInRows(std::uint8_t* rows, std::size_t stride, const RowPiece& piece, std::int32_t height,
                               TPixelFormat format, std::string_view text);
    // Grey levels of height rows of width pixels (3 or 4 bytes each) into 24-bit rows, for a caller that writes
    // the picture a block of rows at a time; in place where from is to. Applied to every row it gives what
    // GreyScale gives.
    static void GreyRows(const std::uint8_t* from, std::size_t fromStride, int bytesPerPixel, std::int32_t width,
                         std::int32_t height, std::uint8_t* to, std::size_t toStride);
    // Columns x0 .. x0 + columns - 1 of each row of ColourGradient's picture for TRect{0, 0, width, height}, 3
    // bytes a pixel, for a caller that writes the picture a piece of its rows at a time.
    static void GradientColumns(TColor from, TColor to, std::int32_t width, std::int32_t x0, std::int32_t columns,
                                std::uint8_t* pixels);
    static RoundTripCheck CheckRoundTrip(const std::string& text, const std::string& key);

    // The passphrase encryption, armoured as text; its errors are the cipher's PixtarnErrors.
    static std::string SealText(std::string_view text, const SecretBytes& passphrase,
                                const SealSettings& settings = {});
    static std::string UnsealText(std::string_view text, const SecretBytes& passphrase,
                                  const SealSettings& settings = {});
    // Throws the cipher's error when the text holds no sealed block, so nobody is asked for a passphrase in vain.
    static void CheckSealedText(std::string_view text);

    // Hiding that resists detection (docs/stealth-format.md); the key derivation takes the settings' passes and
    // memory. The capacity is the longest text in bytes at the recommended maximum rate.
    using StealthProgress = std::function<void(int Percent)>;
    static std::uint64_t StealthCapacity(std::int32_t width, std::int32_t height);
    static bool StealthFits(std::int32_t width, std::int32_t height, std::uint64_t textBytes);
    // Throws the refusal with the numbers unless the text fits, so nobody is asked for a passphrase in vain.
    static void CheckStealthFits(std::int32_t width, std::int32_t height, std::uint64_t textBytes);
    // Throws PixtarnError for an empty passphrase or a text beyond the capacity, before any work.
    static void HideStealthText(TBitmap& picture, std::string_view text, const SecretBytes& passphrase,
                                const SealSettings& settings = {}, const StealthProgress& progress = {});
    // Throws PixtarnError, the same one for a wrong passphrase, a changed picture and a picture without such a text.
    static std::string RevealStealthText(const TBitmap& picture, const SecretBytes& passphrase,
                                         const SealSettings& settings = {}, const StealthProgress& progress = {});

    void EncryptText(std::string& text, std::string key);
    void DecryptText(std::string& text, std::string key);
    void SetShowProgress(bool value) { FShowProgress = value; }
    // A missing picture counts as an empty one; the picture handed in is never changed.
    void PictureToText(const TBitmap* picture);
    void TextToPicture(std::string text, const TBitmap* picture);
    // For callers that no longer need the picture: the work is done in its own pixels, without a copy.
    void TextToPicture(std::string text, TBitmap&& picture);
    void ColourGradient(TColor from, TColor to, TRect area);
    void RandomPicture(std::int32_t width, std::int32_t height);
    void GreyScale(const TBitmap* picture);
    void GreyScale(TBitmap&& picture);

    // Assigned by the owner right after construction; unset callbacks are skipped.
    TResultEvent FOnResult;
    TProgressEvent FOnProgress;
    TTextReadEvent FOnTextRead;

private:
    void report(std::uint8_t kind);
    void textRead(std::string_view textSoFar);
    void deliver(const TBitmap* bitmap, const std::string& text, bool isText);

    bool FShowProgress = false;
};
