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

    // Should the file shrink while it is mapped, the bytes past its new end read as zeros instead of ending
    // the process; CheckUnchanged then tells the reader that what it read is not the file.
    std::span<const std::uint8_t> Bytes() const { return {FBytes, FSize}; }
    // Throws PixtarnError when a byte past the file's end was read since the mapping was made.
    void CheckUnchanged() const;

private:
    std::string FPath;
    const std::uint8_t* FBytes = nullptr;
    std::size_t FSize = 0;
    int FSlot = -1;
};
