// A regular file mapped into memory read-only, so work that only reads it needs no copy of its bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>

class MappedFile {
public:
    // Throws PixtarnError with the reader's German messages; an empty file maps to no bytes.
    explicit MappedFile(const std::string& path);
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    std::span<const std::uint8_t> Bytes() const { return {FBytes, FSize}; }

private:
    const std::uint8_t* FBytes = nullptr;
    std::size_t FSize = 0;
};
