// A regular file opened for reading, with positioned reads; errors carry the user's German message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class InputFile {
public:
    explicit InputFile(const std::string& path);
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    std::uint64_t Size() const { return FSize; }
    const std::string& Path() const { return FPath; }
    int Descriptor() const { return FDescriptor; }
    // Reads up to size bytes at offset; returns how many arrived (fewer only at the end of the file).
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const;
    // Reads exactly size bytes or throws.
    void ReadExactly(std::uint64_t offset, void* buffer, std::size_t size) const;

    // Test seam: how many read calls all input files have made to the system so far.
    static std::uint64_t SystemReads();

private:
    std::string FPath;
    int FDescriptor = -1;
    std::uint64_t FSize = 0;
};

// Reads a file to its end, which may lie past the size the system reports (files in /proc, growing files);
// refuses files larger than maxBytes, where the reported size tells, before anything is allocated.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path, std::uint64_t maxBytes);
// The same straight into a string, so a text is read without a copy left behind on the heap.
std::string ReadWholeTextFile(const std::string& path, std::uint64_t maxBytes);
