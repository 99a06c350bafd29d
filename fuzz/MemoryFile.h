// A file that lives only in memory, so file-reading code can be fuzzed without touching the disk.
#pragma once

#include <cstdint>
#include <span>
#include <string>

class MemoryFile {
public:
    MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    ~MemoryFile();

    // Replaces the whole content.
    void Fill(std::span<const std::uint8_t> bytes);
    // A path that open() takes like any other file name.
    const std::string& Path() const { return FPath; }

private:
    int FDescriptor = -1;
    std::string FPath;
};
