// The key-based character cipher of the text pane; its mapping is stored data and must never change.
#pragma once

#include "cipher/RoundTripCheck.h"

#include <string>

class KTxtVerschluesseln {
public:
    // Line breaks (CR LF) pass unchanged and use up one key character; an empty key leaves the text as it is.
    static void EncryptText(std::string& text, const std::string& key);
    static void DecryptText(std::string& text, const std::string& key);

    static RoundTripCheck CheckRoundTrip(const std::string& text, const std::string& key);
    // Decrypting the encryption with the same key gives the text back byte for byte.
    static bool RoundTripsExactly(const std::string& text, const std::string& key);
};
