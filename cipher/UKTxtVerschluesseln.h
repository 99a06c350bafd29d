// The key-based character cipher of the text pane; its mapping is stored data and must never change.
#pragma once

#include <string>

class KTxtVerschluesseln {
public:
    static void EncryptText(std::string& text, const std::string& key);
    static void DecryptText(std::string& text, const std::string& key);
};
