// Writes a file so that a failure never leaves a half-written or destroyed target behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <sys/types.h>

// Bytes go to a temporary file in the target's folder; Commit() puts it in the target's place only when
// everything is on disk. Without Commit() the temporary file is removed and the target stays as it was.
// A symbolic link is followed and the file it names is replaced; a device, FIFO or socket is written
// directly and stays what it is. An existing file keeps its owner, group and mode where that is allowed.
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
    // Test seam: makes the flush before the rename fail as a disk that reports an I/O error would.
    static void SimulateFlushFailure(bool fails);
    // Test seam: without unnamed temporary files (O_TMPFILE), the named one and its signal cleanup are used.
    static void AllowUnnamedTemporaries(bool allowed);

private:
    struct Existing {
        uid_t Owner;
        gid_t Group;
        mode_t Mode;
    };

    bool openDirectly(const std::string& path);
    void openTemporary();
    void setFinalOwnerAndMode();
    void nameUnnamedTemporary();
    void fail(const std::string& what, int error);
    void discard();
    void startWriteBack();

    std::string FTarget;    // as the caller named it, for messages
    std::string FReplaced;  // the file put in place: the target, or the file its links lead to
    std::string FTemporary; // empty while the temporary file has no name
    std::optional<Existing> FExisting;
    int FDescriptor = -1;
    int FCleanupSlot = -1;
    bool FDirect = false;
    std::size_t FWritten = 0;
    std::size_t FWrittenBack = 0;
};

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> data);

// What saving to path would meet, found before any work is done: an empty name, a name too long for the file
// system, a folder that is missing, no folder or cannot take a new file, a folder in the target's place. A
// device, FIFO or socket is written directly and needs nothing of its folder. Throws PixtarnError naming the
// cause.
void CheckSaveTarget(const std::string& path);

// An existing file (links followed) that the caller could not write: without write permission for it, or,
// for root, whom permissions do not stop, without any write bit. Replacing it needs only its folder, so a
// program asks before it does.
bool IsWriteProtected(const std::string& path);
