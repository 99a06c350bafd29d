#include "engine/UKConvert.h"

#include "platform/PixtarnError.h"

std::string KConvert::IntToBin(std::int32_t value) {
    std::string bits;
    while (value >= 1) {
        bits.insert(bits.begin(), static_cast<char>('0' + value % 2));
        value /= 2;
    }
    if (bits.size() < 8)
        bits.insert(0, 8 - bits.size(), '0');
    return bits;
}

std::int32_t KConvert::BinToInt(const std::string& bits) {
    std::uint32_t sum = 0; // wraps like the 32-bit original for overlong strings
    for (const char c : bits) {
        if (c < '0' || c > '9')
            throw PixtarnError("„" + bits + "“ ist kein gültiger Integerwert");
        sum = sum * 2 + static_cast<std::uint32_t>(c - '0');
    }
    return static_cast<std::int32_t>(sum);
}
