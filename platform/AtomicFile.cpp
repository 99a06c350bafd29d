#include "platform/AtomicFile.h"

#include "platform/PixtarnError.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::optional<std::size_t>& diskFullAfter() {
    static std::optional<std::size_t> limit;
    return limit;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

mode_t modeForNewFile(const std::string& target) {
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        return existing.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

void AtomicFile::SimulateDiskFullAfter(std::optional<std::size_t> bytes) {
    diskFullAfter() = bytes;
}

AtomicFile::AtomicFile(const std::string& targetPath) : FTarget(targetPath) {
    struct stat existing {};
    if (::stat(targetPath.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode))
        throw PixtarnError("„" + targetPath + "“ ist ein Ordner und kann nicht überschrieben werden");
    std::string pattern = folderOf(targetPath) + "/.pixtarn-XXXXXX";
    FDescriptor = ::mkstemp(pattern.data());
    if (FDescriptor < 0)
        fail("Die Datei „" + targetPath + "“ kann nicht angelegt werden", errno);
    FTemporary = pattern;
    ::fchmod(FDescriptor, modeForNewFile(targetPath));
}

AtomicFile::~AtomicFile() {
    discard();
}

void AtomicFile::discard() {
    if (FDescriptor >= 0)
        ::close(FDescriptor);
    FDescriptor = -1;
    if (!FTemporary.empty())
        ::unlink(FTemporary.c_str());
    FTemporary.clear();
}

void AtomicFile::fail(const std::string& what, int error) {
    discard();
    throw PixtarnError(what + ": " + std::strerror(error));
}

void AtomicFile::Write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        std::size_t chunk = size;
        const auto& limit = diskFullAfter();
        if (limit && FWritten + chunk > *limit) {
            chunk = *limit > FWritten ? *limit - FWritten : 0;
            if (chunk == 0)
                fail("Die Datei „" + FTarget + "“ konnte nicht geschrieben werden", ENOSPC);
        }
        const ssize_t written = ::write(FDescriptor, bytes, chunk);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            fail("Die Datei „" + FTarget + "“ konnte nicht geschrieben werden", written < 0 ? errno : ENOSPC);
        bytes += written;
        size -= static_cast<std::size_t>(written);
        FWritten += static_cast<std::size_t>(written);
    }
}

void AtomicFile::Commit() {
    // Flushing before the rename keeps a crash from leaving an empty file under the old name.
    if (::fsync(FDescriptor) != 0)
        fail("Die Datei „" + FTarget + "“ konnte nicht geschrieben werden", errno);
    if (::close(FDescriptor) != 0) {
        FDescriptor = -1;
        fail("Die Datei „" + FTarget + "“ konnte nicht geschrieben werden", errno);
    }
    FDescriptor = -1;
    if (::rename(FTemporary.c_str(), FTarget.c_str()) != 0)
        fail("Die Datei „" + FTarget + "“ konnte nicht ersetzt werden", errno);
    FTemporary.clear();
}

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> data) {
    AtomicFile file(path);
    file.Write(data.data(), data.size());
    file.Commit();
}
