#include "engine/UKManage.h"

#include "cipher/SecretBytes.h"
#include "cipher/StrongCipher.h"
#include "cipher/UKTxtVerschluesseln.h"
#include "engine/HidingCodec.h"
#include "engine/StealthCodec.h"
#include "picturetools/GreyRow.h"
#include "picturetools/UKBildbearbeitung.h"

#include <utility>

std::uint64_t KManage::Capacity(const TBitmap* picture) {
    return picture != nullptr ? HidingCodec::Capacity(*picture) : 0;
}

std::uint64_t KManage::Capacity(std::int32_t width, std::int32_t height) {
    return HidingCodec::Capacity(width, height);
}

std::string KManage::HiddenText(const PixelRows& rows, const std::function<void()>& columnRead) {
    return HidingCodec::RevealText(rows, columnRead);
}

void KManage::HideTextInRows(std::uint8_t* rows, std::size_t stride, const RowPiece& piece, std::int32_t height,
                             TPixelFormat format, std::string_view text) {
    HidingCodec::HideTextInRows(rows, stride, piece, height, format, text);
}

void KManage::GreyRows(const std::uint8_t* from, std::size_t fromStride, int bytesPerPixel, std::int32_t width,
                       std::int32_t height, std::uint8_t* to, std::size_t toStride) {
    ::GreyRows(from, fromStride, bytesPerPixel, width, height, to, toStride, GreyLevels::Table());
}

void KManage::GradientColumns(TColor from, TColor to, std::int32_t width, std::int32_t x0, std::int32_t columns,
                              std::uint8_t* pixels) {
    KBildbearbeitung::PaintGradientColumns(from, to, width, x0, columns, pixels);
}

RoundTripCheck KManage::CheckRoundTrip(const std::string& text, const std::string& key) {
    return KTxtVerschluesseln::CheckRoundTrip(text, key);
}

std::string KManage::SealText(std::string_view text, const SecretBytes& passphrase, const SealSettings& settings) {
    return StrongCipher::Seal(text, passphrase, settings);
}

std::string KManage::UnsealText(std::string_view text, const SecretBytes& passphrase, const SealSettings& settings) {
    return StrongCipher::Unseal(text, passphrase, settings);
}

void KManage::CheckSealedText(std::string_view text) {
    if (!StrongCipher::HoldsSealedText(text))
        throw NoSealedTextError();
}

std::uint64_t KManage::StealthCapacity(std::int32_t width, std::int32_t height) {
    return StealthCodec::Capacity(width, height);
}

bool KManage::StealthFits(std::int32_t width, std::int32_t height, std::uint64_t textBytes) {
    return StealthCodec::Fits(width, height, textBytes);
}

void KManage::CheckStealthFits(std::int32_t width, std::int32_t height, std::uint64_t textBytes) {
    StealthCodec::CheckFits(width, height, textBytes);
}

void KManage::HideStealthText(TBitmap& picture, std::string_view text, const SecretBytes& passphrase,
                              const SealSettings& settings, const StealthProgress& progress) {
    StealthCodec::Hide(picture, text, passphrase, settings, progress);
}

std::string KManage::RevealStealthText(const TBitmap& picture, const SecretBytes& passphrase,
                                       const SealSettings& settings, const StealthProgress& progress) {
    return StealthCodec::Reveal(picture, passphrase, settings, progress);
}

void KManage::EncryptText(std::string& text, std::string key) {
    KTxtVerschluesseln::EncryptText(text, key);
    WipeString(key); // the caller's copy of the key
}

void KManage::DecryptText(std::string& text, std::string key) {
    KTxtVerschluesseln::DecryptText(text, key);
    WipeString(key); // the caller's copy of the key
}

// The switch and the callback are read afresh at every report: a nested command may change either.
void KManage::report(std::uint8_t kind) {
    if (!FShowProgress || !FOnProgress)
        return;
    const TProgressEvent callback = FOnProgress; // the handler may reassign the member while it runs
    callback(kind);
}

void KManage::textRead(std::string_view textSoFar) {
    if (!FOnTextRead)
        return;
    const TTextReadEvent callback = FOnTextRead;
    callback(textSoFar);
}

void KManage::deliver(const TBitmap* bitmap, const std::string& text, bool isText) {
    if (!FOnResult)
        return;
    const TResultEvent callback = FOnResult;
    callback(bitmap, text, isText);
}

void KManage::PictureToText(const TBitmap* picture) {
    const TBitmap working = picture ? TBitmap(*picture) : TBitmap();
    const std::string text = HidingCodec::RevealText(
        working, [this] { report(kColumnRead); }, [this](std::string_view textSoFar) { textRead(textSoFar); });
    deliver(nullptr, text, true);
}

// The copy shares the caller's pixels until the first write, which gives it pixels of its own.
void KManage::TextToPicture(std::string text, const TBitmap* picture) {
    TextToPicture(std::move(text), picture ? TBitmap(*picture) : TBitmap());
}

void KManage::TextToPicture(std::string text, TBitmap&& picture) {
    TBitmap working = std::move(picture);
    HidingCodec::HideText(working, text, [this] { report(kTenCharactersHidden); });
    deliver(&working, std::string(), false);
}

void KManage::ColourGradient(TColor from, TColor to, TRect area) {
    const TBitmap made = KBildbearbeitung::MakeGradient(from, to, area);
    deliver(&made, std::string(), false);
}

void KManage::RandomPicture(std::int32_t width, std::int32_t height) {
    const TBitmap made = KBildbearbeitung::MakeRandomPicture(width, height);
    deliver(&made, std::string(), false);
}

void KManage::GreyScale(const TBitmap* picture) {
    const TBitmap made = KBildbearbeitung::MakeGreyScale(picture ? *picture : TBitmap());
    deliver(&made, std::string(), false);
}

void KManage::GreyScale(TBitmap&& picture) {
    const TBitmap made = KBildbearbeitung::MakeGreyScale(std::move(picture));
    deliver(&made, std::string(), false);
}
