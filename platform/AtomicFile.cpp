#include "platform/AtomicFile.h"

#include "platform/InterruptCleanup.h"
#include "platform/PixtarnError.h"
#include "platform/SystemMessage.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Linux follows at most 40 links in one path; a longer chain is a loop.
constexpr int kMaxLinkHops = 40;

std::optional<std::size_t>& diskFullAfter() {
    static std::optional<std::size_t> limit;
    return limit;
}

bool& flushFails() {
    static bool fails = false;
    return fails;
}

bool& unnamedAllowed() {
    static bool allowed = true;
    return allowed;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

mode_t modeForNewFile() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The path a chain of symbolic links finally names; that file need not exist (a dangling link).
std::string followLinks(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        std::string destination(PATH_MAX, '\0');
        const ssize_t length = ::readlink(current.c_str(), destination.data(), destination.size());
        if (length < 0 || static_cast<std::size_t>(length) >= destination.size())
            return current; // let opening the path report what is wrong with it
        destination.resize(static_cast<std::size_t>(length));
        current = destination.front() == '/' ? destination : folderOf(current) + "/" + destination;
    }
    throw PixtarnError("Die Datei „" + path + "“ kann nicht angelegt werden: " + SystemMessage(ELOOP));
}

// A name for the temporary file that nothing else is likely to use; a clash is retried.
std::string temporaryName(const std::string& folder) {
    static unsigned counter = 0;
    constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    auto seed = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                (static_cast<unsigned long long>(::getpid()) << 32) ^ ++counter * 0x9E3779B97F4A7C15ull;
    std::string name = folder + "/.pixtarn-";
    for (int i = 0; i < 6; ++i, seed /= 36)
        name += kLetters[seed % 36];
    return name;
}

// What is at a save target now, if anything; a folder there is refused, as no file can take its place.
std::optional<struct stat> saveTargetNow(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    if (S_ISDIR(info.st_mode))
        throw PixtarnError("„" + path + "“ ist ein Ordner und kann nicht überschrieben werden");
    return info;
}

void syncFolder(const std::string& folder) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::fsync(descriptor); // the rename is done either way; this only hastens it to the disk
    ::close(descriptor);
}

} // namespace

void AtomicFile::SimulateDiskFullAfter(std::optional<std::size_t> bytes) {
    diskFullAfter() = bytes;
}

void AtomicFile::SimulateFlushFailure(bool fails) {
    flushFails() = fails;
}

void AtomicFile::AllowUnnamedTemporaries(bool allowed) {
    unnamedAllowed() = allowed;
}

AtomicFile::AtomicFile(const std::string& targetPath) : FTarget(targetPath) {
    const std::optional<struct stat> existing = saveTargetNow(targetPath);
    if (existing && !S_ISREG(existing->st_mode) && openDirectly(targetPath))
        return;
    FReplaced = followLinks(targetPath);
    if (existing && S_ISREG(existing->st_mode))
        FExisting = Existing{existing->st_uid, existing->st_gid, existing->st_mode};
    openTemporary();
}

AtomicFile::~AtomicFile() {
    discard();
}

// Devices, FIFOs and sockets are written in place: replacing one by a plain file would break it.
bool AtomicFile::openDirectly(const std::string& path) {
    FDescriptor = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (FDescriptor < 0)
        fail("Die Datei „" + path + "“ kann nicht geöffnet werden", errno);
    struct stat opened {};
    if (::fstat(FDescriptor, &opened) == 0 && S_ISREG(opened.st_mode)) {
        // It turned into a plain file after it was looked at; that one is replaced as usual.
        ::close(FDescriptor);
        FDescriptor = -1;
        return false;
    }
    FDirect = true;
    return true;
}

void AtomicFile::openTemporary() {
    const std::string folder = folderOf(FReplaced);
    // An unnamed file vanishes with the process whatever ends it; naming it later needs /proc.
    if (unnamedAllowed() && ::access("/proc/self/fd", X_OK) == 0) {
        FDescriptor = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (FDescriptor >= 0)
            return;
    }
    std::string pattern = folder + "/.pixtarn-XXXXXX";
    const InterruptCleanup::SignalsHeld held;
    FDescriptor = ::mkstemp(pattern.data()); // mode 0600 until the content is complete
    if (FDescriptor < 0) {
        const int error = errno;
        if (FExisting && (error == EACCES || error == EPERM || error == EROFS))
            fail("Die Datei „" + FTarget + "“ kann nicht ersetzt werden, weil im Ordner „" + folder +
                     "“ keine Datei angelegt werden darf",
                 error);
        fail("Die Datei „" + FTarget + "“ kann nicht angelegt werden", error);
    }
    FTemporary = pattern;
    FCleanupSlot = InterruptCleanup::RemoveOnInterrupt(FTemporary);
}

void AtomicFile::discard() {
    if (FDescriptor >= 0)
        ::close(FDescriptor);
    FDescriptor = -1;
    if (!FTemporary.empty())
        ::unlink(FTemporary.c_str());
    FTemporary.clear();
    InterruptCleanup::Release(FCleanupSlot);
    FCleanupSlot = -1;
}

void AtomicFile::fail(const std::string& what, int error) {
    discard();
    throw PixtarnError(what + ": " + SystemMessage(error));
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
    startWriteBack();
}

// The disk starts on what is written while the rest is still being made, so the flush before the rename
// waits only for the last part. Only a hint: a failure shows at that flush.
void AtomicFile::startWriteBack() {
    constexpr std::size_t kWriteBackStep = std::size_t{4} << 20;
    if (FDirect || FWritten - FWrittenBack < kWriteBackStep)
        return;
    ::sync_file_range(FDescriptor, static_cast<off_t>(FWrittenBack), static_cast<off_t>(FWritten - FWrittenBack),
                      SYNC_FILE_RANGE_WRITE);
    FWrittenBack = FWritten;
}

// The replaced file's owner and group stay where this process may set them; its setuid, setgid and
// sticky bits only when they do, so nobody gets a privileged program with content of someone else's choosing.
void AtomicFile::setFinalOwnerAndMode() {
    mode_t mode = modeForNewFile();
    if (FExisting) {
        mode = FExisting->Mode & 07777;
        bool sameOwner = ::fchown(FDescriptor, FExisting->Owner, FExisting->Group) == 0;
        struct stat now {};
        if (!sameOwner && ::fstat(FDescriptor, &now) == 0)
            sameOwner = now.st_uid == FExisting->Owner && now.st_gid == FExisting->Group;
        if (!sameOwner)
            mode &= 0777;
    }
    if (::fchmod(FDescriptor, mode) != 0)
        fail("Die Datei „" + FTarget + "“ konnte nicht geschrieben werden", errno);
}

// An unnamed file cannot replace a name directly: it gets a temporary name first, then the rename.
void AtomicFile::nameUnnamedTemporary() {
    const std::string descriptorPath = "/proc/self/fd/" + std::to_string(FDescriptor);
    const std::string folder = folderOf(FReplaced);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = temporaryName(folder);
        const InterruptCleanup::SignalsHeld held;
        if (::linkat(AT_FDCWD, descriptorPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            FTemporary = name;
            FCleanupSlot = InterruptCleanup::RemoveOnInterrupt(FTemporary);
            return;
        }
        if (errno != EEXIST)
            fail("Die Datei „" + FTarget + "“ konnte nicht geschrieben werden", errno);
    }
    fail("Die Datei „" + FTarget + "“ konnte nicht geschrieben werden", EEXIST);
}

void AtomicFile::Commit() {
    if (FDirect) {
        const int closed = ::close(FDescriptor);
        FDescriptor = -1;
        if (closed != 0)
            fail("Die Datei „" + FTarget + "“ konnte nicht geschrieben werden", errno);
        return;
    }
    setFinalOwnerAndMode();
    // Flushing before the rename keeps a crash from leaving an empty file under the old name.
    if (flushFails() || ::fsync(FDescriptor) != 0)
        fail("Die Datei „" + FTarget + "“ konnte nicht geschrieben werden", flushFails() ? EIO : errno);
    if (FTemporary.empty())
        nameUnnamedTemporary();
    const int closed = ::close(FDescriptor);
    FDescriptor = -1;
    if (closed != 0)
        fail("Die Datei „" + FTarget + "“ konnte nicht geschrieben werden", errno);
    if (::rename(FTemporary.c_str(), FReplaced.c_str()) != 0)
        fail("Die Datei „" + FTarget + "“ konnte nicht ersetzt werden", errno);
    FTemporary.clear();
    InterruptCleanup::Release(FCleanupSlot);
    FCleanupSlot = -1;
    syncFolder(folderOf(FReplaced));
}

namespace {

std::string tooLong(const std::string& path, const std::string& limit) {
    return "Der Name „" + path + "“ ist zu lang für das Dateisystem; erlaubt sind höchstens " + limit;
}

void checkNameLengths(const std::string& path, const std::string& folder) {
    if (path.size() >= PATH_MAX)
        throw PixtarnError(tooLong(path, std::to_string(PATH_MAX - 1) + " Byte"));
    const long longestPart = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    const std::size_t limit = longestPart > 0 ? static_cast<std::size_t>(longestPart) : NAME_MAX;
    for (std::size_t start = 0; start < path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end - start > limit)
            throw PixtarnError(tooLong(path, std::to_string(limit) + " Byte je Namensteil"));
        start = end + 1;
    }
}

void checkFolderTakesAFile(const std::string& path, const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        const int error = errno;
        throw PixtarnError("Die Datei „" + path + "“ kann nicht angelegt werden: Der Ordner „" + folder +
                           "“ ist nicht zugänglich: " + SystemMessage(error));
    }
    if (!S_ISDIR(info.st_mode))
        throw PixtarnError("Die Datei „" + path + "“ kann nicht angelegt werden: „" + folder + "“ ist kein Ordner");
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        const int error = errno;
        throw PixtarnError("Die Datei „" + path + "“ kann nicht angelegt werden, weil im Ordner „" + folder +
                           "“ keine neue Datei angelegt werden kann: " + SystemMessage(error));
    }
}

} // namespace

void CheckSaveTarget(const std::string& path) {
    if (path.empty())
        throw PixtarnError("Der Name der Ausgabedatei ist leer");
    const std::optional<struct stat> existing = saveTargetNow(path);
    if (existing && !S_ISREG(existing->st_mode))
        return;
    const std::string replaced = followLinks(path);
    const std::string folder = folderOf(replaced);
    checkNameLengths(replaced, folder);
    checkFolderTakesAFile(path, folder);
}

bool IsWriteProtected(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    if (::geteuid() == 0)
        return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    return ::access(path.c_str(), W_OK) != 0 && errno == EACCES;
}

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> data) {
    AtomicFile file(path);
    file.Write(data.data(), data.size());
    file.Commit();
}
