// What decrypting an encryption would give back, and the one explanation of an encryption that would not.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct RoundTripCheck {
    // Characters at which the decryption differs from the original text.
    std::size_t ChangedCharacters = 0;
    // Each character of the text that comes back changed, once, in the order of its first appearance.
    std::string ChangedKinds;
    // The encryption holds a byte 0, where a zero-terminated text pane would cut it.
    bool HoldsZeroByte = false;

    // Decrypting gives the whole text back as it was.
    bool Exact() const { return ChangedCharacters == 0 && !HoldsZeroByte; }
};

// Who reads the explanation: the window calls the key "Key" and loses what follows a byte 0 in its text pane;
// the command line calls it "Schlüssel" and loses it when the encryption is hidden in a picture.
enum class CipherSetting { Window, CommandLine };

// Why the encryption would not come back exactly, one German sentence per fact, the opening first.
// changedNames, when given, names the characters that would come back changed.
std::vector<std::string> LossyEncryptionReasons(const RoundTripCheck& check, CipherSetting setting,
                                                std::string_view changedNames = {});
