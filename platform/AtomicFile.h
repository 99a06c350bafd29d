// Writes a file so that a failure never leaves a half-written or destroyed target behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// Bytes go to a temporary file beside the target; Commit() renames it over the target only when
// everything is on disk. Without Commit() the temporary file is removed and the target stays as it was.
class AtomicFile {
public:
    explicit AtomicFile(const std::string& targetPath);
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    void Write(const void* data, std::size_t size);
    void Commit();

    // Test seam: makes every write after this many bytes fail as a full disk would.
    static void SimulateDiskFullAfter(std::optional<std::size_t> bytes);

private:
    void fail(const std::string& what, int error);
    void discard();

    std::string FTarget;
    std::string FTemporary;
    int FDescriptor = -1;
    std::size_t FWritten = 0;
};

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> data);
