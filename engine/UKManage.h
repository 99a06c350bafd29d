// KManage: the one object through which the window reaches everything the program computes.
#pragma once

#include "platform/TBitmap.h"
#include "platform/TColor.h"
#include "platform/TRect.h"

#include <cstdint>
#include <functional>
#include <string>

class KManage {
public:
    // Bitmap is valid only during the call: the receiver copies what it keeps.
    using TResultEvent = std::function<void(const TBitmap* Bitmap, const std::string& Text, bool IsText)>;
    // Kind 0: reading finished one more column; Kind 1: hiding wrote ten more characters.
    using TProgressEvent = std::function<void(std::uint8_t Kind)>;

    KManage() = default;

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

private:
    void report(std::uint8_t kind);
    void deliver(const TBitmap* bitmap, const std::string& text, bool isText);

    bool FShowProgress = false;
};
