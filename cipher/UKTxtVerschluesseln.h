// The key-based character cipher of the text pane; its mapping is stored data and must never change.
#pragma once

#include <cstddef>
#include <string>

// What decrypting an encryption would give back, so the window can warn before it encrypts.
struct RoundTripCheck {
    // Characters at which the decryption differs from the original text.
    std::size_t ChangedCharacters = 0;
    // Each character of the text that comes back changed, once, in the order of its first appearance.
    std::string ChangedKinds;
    // The encryption holds a byte 0, where a zero-terminated text pane would cut it.
    bool HoldsZeroByte = false;
};

class KTxtVerschluesseln {
public:
    // Line breaks (CR LF) pass unchanged and use up one key character; an empty key leaves the text as it is.
    static void EncryptText(std::string& text, const std::string& key);
    static void DecryptText(std::string& text, const std::string& key);

    static RoundTripCheck CheckRoundTrip(const std::string& text, const std::string& key);
    // Decrypting the encryption with the same key gives the text back byte for byte.
    static bool RoundTripsExactly(const std::string& text, const std::string& key);
};
