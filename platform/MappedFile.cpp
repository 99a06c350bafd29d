#include "platform/MappedFile.h"

#include "platform/InputFile.h"
#include "platform/PixtarnError.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <sys/mman.h>

MappedFile::MappedFile(const std::string& path) {
    const InputFile file(path);
    if (file.Size() == 0)
        return;
    if (file.Size() > std::numeric_limits<std::size_t>::max())
        throw PixtarnError("Die Datei „" + path + "“ ist zu groß");
    FSize = static_cast<std::size_t>(file.Size());
    // Populated up front: one pass through the page tables instead of a fault per few pages.
    void* bytes = ::mmap(nullptr, FSize, PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.Descriptor(), 0);
    if (bytes == MAP_FAILED)
        throw PixtarnError("Die Datei „" + path + "“ kann nicht gelesen werden: " + std::strerror(errno));
    FBytes = static_cast<const std::uint8_t*>(bytes);
}

MappedFile::~MappedFile() {
    if (FBytes)
        ::munmap(const_cast<std::uint8_t*>(FBytes), FSize);
}
