#include "tests/ProcessRunner.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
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

int waitForExit(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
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
    pid_t child = 0;
    auto pointers = argumentPointers(argv);
    const int spawned = ::posix_spawn(&child, pointers[0], &actions, nullptr, pointers.data(), environ);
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

TerminalResult RunInTerminal(const std::vector<std::string>& argv, std::string_view prompt, std::string_view answer) {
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
    bool answered = answer.empty();
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        pollfd watched{terminal, POLLIN, 0};
        ::poll(&watched, 1, 1000);
        checkTime(start, child);
        if (watched.revents == 0)
            continue;
        if (!drain(terminal, result.Transcript)) // the terminal reports EIO once the child has gone
            break;
        if (!answered && result.Transcript.find(prompt) != std::string::npos) {
            if (::write(terminal, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size()))
                throw std::runtime_error("cannot type into the terminal");
            answered = true;
        }
    }
    ::close(terminal);
    result.ExitStatus = waitForExit(child);
    return result;
}
