// Bit strings of "0" and "1", most significant bit first: the slow, literal form of the hiding layout.
#pragma once

#include <cstdint>
#include <string>

class KConvert {
public:
    // At least eight characters; 256 gives nine, negative values eight "0".
    static std::string IntToBin(std::int32_t value);
    // Throws PixtarnError for a character that is not a decimal digit.
    static std::int32_t BinToInt(const std::string& bits);
};
