#include "cli/ProcessConsole.h"

#include "cli/StreamInput.h"
#include "platform/InterruptCleanup.h"
#include "platform/PixtarnError.h"
#include "platform/SystemMessage.h"

#include <cerrno>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Writes everything or returns the errno of the failed write.
int writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        // A write that makes no progress is reported as EIO; otherwise the loop could spin
        // forever.
        if (written <= 0)
            return written < 0 ? errno : EIO;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// Echo goes back on when the prompt ends, and also when SIGINT, SIGTERM, SIGHUP or SIGQUIT ends the process.
class EchoOff {
public:
    explicit EchoOff(int terminal) : FTerminal(terminal) {
        FActive = ::tcgetattr(terminal, &FSaved) == 0;
        if (!FActive)
            return;
        // Registered before echo goes off, so a signal arriving in between still finds the
        // settings to restore.
        InterruptCleanup::RestoreTerminalOnInterrupt(terminal, FSaved);
        termios silent = FSaved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // With ECHO off, ECHONL still shows the newline of the Enter key, so later output starts
        // on a fresh line.
        silent.c_lflag |= ECHONL;
        ::tcsetattr(terminal, TCSANOW, &silent);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
    ~EchoOff() {
        if (!FActive)
            return;
        ::tcsetattr(FTerminal, TCSANOW, &FSaved);
        // The registration is dropped only after the terminal is restored, which leaves no moment
        // in which a signal would keep it silent.
        InterruptCleanup::RestoreTerminalDone();
    }

private:
    int FTerminal;
    termios FSaved{};
    bool FActive = false;
};

std::string readLine(int terminal) {
    std::string line;
    char c = 0;
    for (;;) {
        // One byte at a time, so nothing beyond the newline is taken from the terminal. End of
        // input or an error ends the line with what has arrived so far.
        const ssize_t got = ::read(terminal, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || c == '\n')
            break;
        line += c;
    }
    if (!line.empty() && line.back() == '\r') // a terminal that does not turn Enter into LF
        line.pop_back();
    return line;
}

} // namespace

void ProcessConsole::HoldClosedStandardStreams() {
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(stream, F_GETFD) != -1 || errno != EBADF)
            continue;
        // open() takes the lowest free number, which is this one, as the lower ones are open by now.
        const int held = ::open("/dev/null", (stream == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_NOCTTY);
        if (held >= 0 && held != stream)
            ::close(held);
    }
}

std::string ProcessConsole::ReadInput(std::uint64_t maxBytes, std::size_t headBytes, const HeadCheck& checkHead) {
    return ReadStream(STDIN_FILENO, "Die Standardeingabe", maxBytes, headBytes, checkHead);
}

void ProcessConsole::WriteOutput(std::string_view bytes) {
    if (const int error = writeAll(STDOUT_FILENO, bytes))
        throw PixtarnError(std::string("Die Standardausgabe kann nicht geschrieben werden: ") + SystemMessage(error));
}

void ProcessConsole::WriteError(std::string_view text) {
    // The result is dropped: a failed write to standard error goes unreported.
    writeAll(STDERR_FILENO, text);
}

bool ProcessConsole::ErrorIsTerminal() const {
    return ::isatty(STDERR_FILENO) == 1;
}

std::optional<std::string> ProcessConsole::AskSecret(std::string_view prompt) {
    // Opening the terminal itself keeps the prompt usable while standard input and output are
    // redirected. Without a terminal the answer is nullopt, unlike an empty line, which is an
    // empty string.
    const int terminal = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0)
        return std::nullopt;
    // The inner scope makes EchoOff restore the terminal while its descriptor is still open.
    std::string line;
    {
        // Echo goes off before the prompt shows, so nothing typed early appears or is flushed away.
        const EchoOff silence(terminal);
        writeAll(terminal, prompt);
        line = readLine(terminal);
    }
    ::close(terminal);
    return line;
}
