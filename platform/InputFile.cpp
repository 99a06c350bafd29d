#include "platform/InputFile.h"

#include "platform/PixtarnError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

InputFile::InputFile(const std::string& path) : FPath(path) {
    // Without O_NONBLOCK, opening a named pipe waits for a writer that may never come; regular files ignore it.
    FDescriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (FDescriptor < 0)
        throw PixtarnError("Die Datei „" + path + "“ kann nicht geöffnet werden: " + std::strerror(errno));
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
        const ssize_t got = ::pread(FDescriptor, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw PixtarnError("Die Datei „" + FPath + "“ kann nicht gelesen werden: " + std::strerror(errno));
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

std::vector<std::uint8_t> ReadWholeFile(const std::string& path, std::uint64_t maxBytes) {
    InputFile file(path);
    if (file.Size() > maxBytes)
        throw PixtarnError("Die Datei „" + path + "“ ist mit " + std::to_string(file.Size()) +
                           " Byte zu groß; erlaubt sind höchstens " + std::to_string(maxBytes) + " Byte");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.Size()));
    bytes.resize(file.ReadAt(0, bytes.data(), bytes.size()));
    return bytes;
}
