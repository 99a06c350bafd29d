#include "tests/ProcessRunner.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr auto kTimeLimit = std::chrono::seconds(60);

std::vector<char*> argumentPointers(const std::vector<std::string>& argv) {
    std::vector<char*> pointers;
    for (const std::string& argument : argv)
        pointers.push_back(const_cast<char*>(argument.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

int waitForStatus(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

int waitForExit(pid_t child) {
    const int status = waitForStatus(child);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Appends what is readable; false once the descriptor has nothing more to give.
bool drain(int descriptor, std::string& into) {
    std::array<char, 65536> buffer{};
    const ssize_t got = ::read(descriptor, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR)
        return true;
    if (got <= 0)
        return false;
    into.append(buffer.data(), static_cast<std::size_t>(got));
    return true;
}

void checkTime(std::chrono::steady_clock::time_point start, pid_t child) {
    if (std::chrono::steady_clock::now() - start > kTimeLimit) {
        ::kill(child, SIGKILL);
        throw std::runtime_error("child process took too long");
    }
}

// A child may end before it has read all its input: the write then fails instead of ending the test. The
// child gets the usual SIGPIPE back (POSIX_SPAWN_SETSIGDEF).
void ignoreBrokenPipes() {
    static const auto previous = ::signal(SIGPIPE, SIG_IGN);
    static_cast<void>(previous);
}

} // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, std::string_view input) {
    std::array<int, 2> in{}, out{}, err{};
    if (::pipe2(in.data(), O_CLOEXEC) != 0 || ::pipe2(out.data(), O_CLOEXEC) != 0 ||
        ::pipe2(err.data(), O_CLOEXEC) != 0)
        throw std::runtime_error("no pipes");
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    ignoreBrokenPipes();
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    auto pointers = argumentPointers(argv);
    const int spawned = ::posix_spawn(&child, pointers[0], &actions, &attributes, pointers.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + argv[0]);

    ProcessResult result;
    int toChild = in[1];
    std::array<pollfd, 3> watched{{{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {toChild, POLLOUT, 0}}};
    if (input.empty()) {
        ::close(toChild);
        watched[2].fd = -1;
    }
    const auto start = std::chrono::steady_clock::now();
    while (watched[0].fd >= 0 || watched[1].fd >= 0) {
        ::poll(watched.data(), watched.size(), 1000);
        checkTime(start, child);
        for (int i = 0; i < 2; ++i)
            if (watched[i].fd >= 0 && (watched[i].revents & (POLLIN | POLLHUP)) != 0 &&
                !drain(watched[i].fd, i == 0 ? result.Output : result.Errors)) {
                ::close(watched[i].fd);
                watched[i].fd = -1;
            }
        if (watched[2].fd >= 0 && watched[2].revents != 0) {
            const ssize_t written = (watched[2].revents & POLLOUT) ? ::write(toChild, input.data(), input.size()) : -1;
            if (written > 0)
                input.remove_prefix(static_cast<std::size_t>(written));
            if (written < 0 || input.empty()) {
                ::close(toChild);
                watched[2].fd = -1;
            }
        }
    }
    if (watched[2].fd >= 0)
        ::close(toChild);
    result.ExitStatus = waitForExit(child);
    return result;
}

namespace {

// Runs argv on a pseudo-terminal; atPrompt acts once the transcript holds prompt (at once for an empty prompt).
TerminalResult runOnTerminal(const std::vector<std::string>& argv, std::string_view prompt,
                             const std::function<void(int terminal, pid_t child)>& atPrompt) {
    int terminal = -1;
    auto pointers = argumentPointers(argv);
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0)
        throw std::runtime_error("no pseudo-terminal");
    if (child == 0) {
        ::execv(pointers[0], pointers.data());
        ::_exit(127);
    }
    TerminalResult result;
    bool prompted = false;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (!prompted && result.Transcript.find(prompt) != std::string::npos) {
            atPrompt(terminal, child);
            prompted = true;
        }
        pollfd watched{terminal, POLLIN, 0};
        ::poll(&watched, 1, 1000);
        checkTime(start, child);
        if (watched.revents == 0)
            continue;
        if (!drain(terminal, result.Transcript)) // the terminal reports EIO once the child has gone
            break;
    }
    termios settings{};
    result.Echoing = ::tcgetattr(terminal, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
    ::close(terminal);
    const int status = waitForStatus(child);
    result.ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.EndingSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

} // namespace

TerminalResult RunInTerminal(const std::vector<std::string>& argv, std::string_view prompt, std::string_view answer) {
    return runOnTerminal(argv, answer.empty() ? std::string_view() : prompt, [answer](int terminal, pid_t) {
        if (::write(terminal, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size()))
            throw std::runtime_error("cannot type into the terminal");
    });
}

TerminalResult SignalAtPrompt(const std::vector<std::string>& argv, std::string_view prompt, int signalNumber) {
    return runOnTerminal(argv, prompt, [signalNumber](int, pid_t child) { ::kill(child, signalNumber); });
}

namespace {

bool holdsFileIn(pid_t child, const std::string& folder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(child) + "/fd", error)) {
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        if (!error && target.string().starts_with(folder + "/"))
            return true;
    }
    return false;
}

} // namespace

InterruptedRun InterruptWhileWriting(const std::vector<std::string>& argv, const std::string& folder,
                                     int signalNumber) {
    pid_t child = 0;
    auto pointers = argumentPointers(argv);
    if (::posix_spawn(&child, pointers[0], nullptr, nullptr, pointers.data(), environ) != 0)
        throw std::runtime_error("cannot start " + argv[0]);
    InterruptedRun run;
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        checkTime(start, child);
        if (holdsFileIn(child, folder)) {
            ::kill(child, signalNumber);
            run.CaughtWriting = true;
            status = waitForStatus(child);
            break;
        }
        ::usleep(200);
    }
    run.EndingSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return run;
}
