#include "cli/StreamInput.h"

#include "platform/PixtarnError.h"
#include "platform/SystemMessage.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kReadChunk = std::size_t{1} << 20;

} // namespace

bool IsNamedStream(const std::string& name) {
    struct stat info {};
    return ::stat(name.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

std::string ReadStream(int descriptor, const std::string& subject, std::uint64_t maxBytes, std::size_t headBytes,
                       const CliConsole::HeadCheck& checkHead) {
    std::string bytes;
    bool headChecked = !checkHead;
    for (;;) {
        const std::size_t before = bytes.size();
        bytes.resize(before + kReadChunk);
        const ssize_t got = ::read(descriptor, bytes.data() + before, kReadChunk);
        const int error = errno;
        bytes.resize(before + static_cast<std::size_t>(got > 0 ? got : 0));
        if (got < 0 && error == EINTR)
            continue;
        if (got < 0)
            throw PixtarnError(subject + " kann nicht gelesen werden: " + SystemMessage(error));
        if (!headChecked && (bytes.size() >= headBytes || got == 0)) {
            checkHead(std::string_view(bytes).substr(0, headBytes));
            headChecked = true;
        }
        if (got == 0)
            return bytes;
        if (bytes.size() > maxBytes)
            throw PixtarnError(subject + " ist zu groß; erlaubt sind höchstens " + std::to_string(maxBytes) + " Byte");
    }
}

std::string ReadNamedStream(const std::string& name, std::uint64_t maxBytes, std::size_t headBytes,
                            const CliConsole::HeadCheck& checkHead) {
    const int descriptor = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        throw PixtarnError("Die Datei „" + name + "“ kann nicht geöffnet werden: " + SystemMessage(errno));
    try {
        std::string bytes = ReadStream(descriptor, "Die Datei „" + name + "“", maxBytes, headBytes, checkHead);
        ::close(descriptor);
        return bytes;
    } catch (...) {
        ::close(descriptor);
        throw;
    }
}
