#include "platform/InputFile.h"

#include "platform/PixtarnError.h"
#include "platform/SystemMessage.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<std::uint64_t> gSystemReads{0};

// Growth step for files that turn out longer than reported.
constexpr std::size_t kGrowthStep = std::size_t{1} << 20;

std::string tooLarge(const std::string& path, std::uint64_t maxBytes) {
    return "Die Datei „" + path + "“ ist zu groß; erlaubt sind höchstens " + std::to_string(maxBytes) + " Byte";
}

} // namespace

std::uint64_t InputFile::SystemReads() {
    return gSystemReads.load();
}

InputFile::InputFile(const std::string& path) : FPath(path) {
    // Without O_NONBLOCK, opening a named pipe waits for a writer that may never come; regular files ignore it.
    FDescriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (FDescriptor < 0)
        throw PixtarnError("Die Datei „" + path + "“ kann nicht geöffnet werden: " + SystemMessage(errno));
    struct stat info {};
    if (::fstat(FDescriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(FDescriptor);
        throw PixtarnError("„" + path + "“ ist keine Datei und kann nicht geöffnet werden");
    }
    FSize = static_cast<std::uint64_t>(info.st_size);
}

InputFile::~InputFile() {
    ::close(FDescriptor);
}

std::size_t InputFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const {
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        ++gSystemReads;
        const ssize_t got = ::pread(FDescriptor, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw PixtarnError("Die Datei „" + FPath + "“ kann nicht gelesen werden: " + SystemMessage(errno));
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

void InputFile::ReadExactly(std::uint64_t offset, void* buffer, std::size_t size) const {
    if (ReadAt(offset, buffer, size) != size)
        throw PixtarnError("Die Datei „" + FPath + "“ ist kürzer als erwartet");
}

namespace {

// Grows only for a file that grows while it is read: a buffer let go of would hold what was read so far.
template <typename Bytes> Bytes readWholeFile(const std::string& path, std::uint64_t maxBytes) {
    InputFile file(path);
    if (file.Size() > maxBytes)
        throw PixtarnError("Die Datei „" + path + "“ ist mit " + std::to_string(file.Size()) +
                           " Byte zu groß; erlaubt sind höchstens " + std::to_string(maxBytes) + " Byte");
    // One byte more than reported, so a file that ends where it said takes a single read and one to see the end.
    Bytes bytes(static_cast<std::size_t>(file.Size()) + 1, 0);
    std::size_t filled = 0;
    for (;;) {
        const std::size_t got = file.ReadAt(filled, bytes.data() + filled, bytes.size() - filled);
        filled += got;
        if (filled < bytes.size())
            break;
        if (filled > maxBytes)
            throw PixtarnError(tooLarge(path, maxBytes));
        bytes.resize(std::min<std::uint64_t>(bytes.size() + std::max(bytes.size() / 2, kGrowthStep), maxBytes + 1));
    }
    bytes.resize(filled);
    return bytes;
}

} // namespace

std::vector<std::uint8_t> ReadWholeFile(const std::string& path, std::uint64_t maxBytes) {
    return readWholeFile<std::vector<std::uint8_t>>(path, maxBytes);
}

std::string ReadWholeTextFile(const std::string& path, std::uint64_t maxBytes) {
    return readWholeFile<std::string>(path, maxBytes);
}
