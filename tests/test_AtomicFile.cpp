// Saving onto whatever the target is: plain files are replaced whole, links lead to their file, devices and
// FIFOs are written through, owners and special bits are kept only where that is safe, signals leave no litter
// and no terminal without echo.
#include "platform/AtomicFile.h"
#include "platform/InterruptCleanup.h"
#include "platform/PixtarnError.h"
#include "tests/FileTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

constexpr uid_t kNobody = 65534;
const std::string kNewContent = "neuer Inhalt\r\n";
const std::string kOldContent = "alter Inhalt\r\n";

struct stat lstatOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

void save(const fs::path& path) {
    WriteFileAtomically(path.string(), {reinterpret_cast<const std::uint8_t*>(kNewContent.data()), kNewContent.size()});
}

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "pixtarn-atomic-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        FFolder = pattern;
        fs::create_directory(FFolder / "a");
        fs::create_directory(FFolder / "b");
    }
    void TearDown() override {
        AtomicFile::AllowUnnamedTemporaries(true);
        fs::remove_all(FFolder);
    }
    fs::path FFolder;
};

// What a target is before the save, and what must hold after it.
struct TargetKind {
    const char* name;
    std::function<fs::path(const fs::path& folder)> make;
    std::function<void(const fs::path& folder, const fs::path& target)> check;
    const char* refusal = nullptr; // part of the message when the save is refused
    bool needsRoot = false;
};

std::vector<TargetKind> targetKinds() {
    return {
        {"regular file",
         [](const fs::path& f) {
             WriteBytes(f / "a/ziel", kOldContent);
             ::chmod((f / "a/ziel").c_str(), 0640);
             return f / "a/ziel";
         },
         [](const fs::path&, const fs::path& t) {
             EXPECT_EQ(ReadBytes(t), kNewContent);
             EXPECT_EQ(lstatOf(t).st_mode & 07777, 0640u);
         }},
        {"symbolic link into another folder",
         [](const fs::path& f) {
             WriteBytes(f / "b/echt", kOldContent);
             fs::create_symlink(f / "b/echt", f / "a/verweis");
             return f / "a/verweis";
         },
         [](const fs::path& f, const fs::path& t) {
             EXPECT_TRUE(S_ISLNK(lstatOf(t).st_mode));
             EXPECT_EQ(fs::read_symlink(t), f / "b/echt");
             EXPECT_EQ(ReadBytes(f / "b/echt"), kNewContent);
         }},
        {"chain of relative links",
         [](const fs::path& f) {
             WriteBytes(f / "b/echt", kOldContent);
             fs::create_symlink("../b/zwischen", f / "a/verweis");
             fs::create_symlink("echt", f / "b/zwischen");
             return f / "a/verweis";
         },
         [](const fs::path& f, const fs::path& t) {
             EXPECT_EQ(fs::read_symlink(t), "../b/zwischen");
             EXPECT_EQ(fs::read_symlink(f / "b/zwischen"), "echt");
             EXPECT_EQ(ReadBytes(f / "b/echt"), kNewContent);
         }},
        {"dangling link",
         [](const fs::path& f) {
             fs::create_symlink("../b/neu", f / "a/verweis");
             return f / "a/verweis";
         },
         [](const fs::path& f, const fs::path& t) {
             EXPECT_TRUE(S_ISLNK(lstatOf(t).st_mode));
             EXPECT_TRUE(S_ISREG(lstatOf(f / "b/neu").st_mode));
             EXPECT_EQ(ReadBytes(f / "b/neu"), kNewContent);
         }},
        {"device node",
         [](const fs::path& f) {
             // A data sink like the system's own, but made here, so no real device is at stake.
             if (::mknod((f / "a/geraet").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0)
                 return fs::path();
             return f / "a/geraet";
         },
         [](const fs::path&, const fs::path& t) {
             EXPECT_TRUE(S_ISCHR(lstatOf(t).st_mode));
             EXPECT_EQ(lstatOf(t).st_rdev, ::makedev(1, 3));
         },
         nullptr, true},
        {"socket",
         [](const fs::path& f) {
             const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             const std::string path = (f / "a/dose").string();
             path.copy(address.sun_path, sizeof address.sun_path - 1);
             EXPECT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             ::close(s);
             return f / "a/dose";
         },
         [](const fs::path&, const fs::path& t) { EXPECT_TRUE(S_ISSOCK(lstatOf(t).st_mode)); },
         "kann nicht geöffnet werden"},
        {"folder",
         [](const fs::path& f) {
             WriteBytes(f / "b/drin", kOldContent);
             return f / "b";
         },
         [](const fs::path& f, const fs::path&) { EXPECT_EQ(ReadBytes(f / "b/drin"), kOldContent); }, "ist ein Ordner"},
    };
}

// Whatever happened, only what the case made is left: no temporary file anywhere.
std::set<std::string> leftovers(const fs::path& folder) {
    std::set<std::string> temporary;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename().string().starts_with(".pixtarn-"))
            temporary.insert(entry.path().string());
    return temporary;
}

} // namespace

TEST_F(AtomicFileTest, EveryKindOfTargetIsWrittenAsItsKindNeeds) {
    for (const bool unnamed : {true, false}) {
        AtomicFile::AllowUnnamedTemporaries(unnamed);
        for (const TargetKind& kind : targetKinds()) {
            SCOPED_TRACE(std::string(kind.name) + (unnamed ? " (unnamed temporary)" : " (named temporary)"));
            fs::remove_all(FFolder / "a");
            fs::remove_all(FFolder / "b");
            fs::create_directory(FFolder / "a");
            fs::create_directory(FFolder / "b");
            if (kind.needsRoot && ::geteuid() != 0)
                continue;
            const fs::path target = kind.make(FFolder);
            if (target.empty())
                continue; // no right to make device nodes here
            try {
                save(target);
                EXPECT_EQ(kind.refusal, nullptr) << "saved although it should be refused";
            } catch (const PixtarnError& error) {
                ASSERT_NE(kind.refusal, nullptr) << error.what();
                EXPECT_THAT(error.what(), HasSubstr(kind.refusal));
            }
            kind.check(FFolder, target);
            EXPECT_EQ(leftovers(FFolder), std::set<std::string>{});
        }
    }
}

TEST_F(AtomicFileTest, AFifoIsWrittenThroughToItsReader) {
    const fs::path fifo = FFolder / "a/rohr";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto received = std::async(std::launch::async, [&] { return ReadBytes(fifo); });
    save(fifo);
    EXPECT_EQ(received.get(), kNewContent);
    EXPECT_TRUE(S_ISFIFO(lstatOf(fifo).st_mode));
    EXPECT_EQ(NamesIn(FFolder / "a"), std::set<std::string>{"rohr"});
}

TEST_F(AtomicFileTest, OwnerIsKeptAndSpecialBitsNeverSurviveAChangeOfOwner) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "changing owners needs root";
    struct Case {
        const char* name;
        uid_t fileOwner;
        uid_t writer;
        mode_t modeBefore;
        uid_t ownerAfter;
        mode_t modeAfter;
    };
    const Case cases[] = {
        {"root replaces another user's setuid file", kNobody, 0, 06755, kNobody, 06755},
        {"a user replaces root's setuid file", 0, kNobody, 06777, kNobody, 0777},
        {"root replaces its own file", 0, 0, 04750, 0, 04750},
    };
    ::chmod(FFolder.c_str(), 0777);
    ::chmod((FFolder / "a").c_str(), 0777);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = FFolder / "a/programm";
        fs::remove(target);
        WriteBytes(target, kOldContent);
        ASSERT_EQ(::chown(target.c_str(), c.fileOwner, c.fileOwner), 0);
        ASSERT_EQ(::chmod(target.c_str(), c.modeBefore), 0);
        ASSERT_EQ(::seteuid(c.writer), 0);
        try {
            save(target);
        } catch (const PixtarnError& error) {
            ADD_FAILURE() << error.what();
        }
        ASSERT_EQ(::seteuid(0), 0);
        EXPECT_EQ(ReadBytes(target), kNewContent);
        EXPECT_EQ(lstatOf(target).st_uid, c.ownerAfter);
        EXPECT_EQ(lstatOf(target).st_mode & 07777, c.modeAfter);
    }
}

TEST_F(AtomicFileTest, TheTemporaryFileIsPrivateUntilComplete) {
    AtomicFile::AllowUnnamedTemporaries(false);
    const fs::path target = FFolder / "a/ziel";
    WriteBytes(target, kOldContent);
    ::chmod(target.c_str(), 0644);
    AtomicFile file(target.string());
    file.Write(kNewContent.data(), kNewContent.size());
    const auto names = NamesIn(FFolder / "a");
    ASSERT_EQ(names.size(), 2u);
    for (const auto& name : names) {
        if (name != "ziel") {
            EXPECT_EQ(lstatOf(FFolder / "a" / name).st_mode & 07777, 0600u);
        }
    }
    file.Commit();
    EXPECT_EQ(lstatOf(target).st_mode & 07777, 0644u);
    EXPECT_EQ(NamesIn(FFolder / "a"), std::set<std::string>{"ziel"});
}

namespace {

// Every wait on a child is bounded: a child that does not do what the test expects is killed, and the test
// fails instead of hanging.
constexpr int kChildSeconds = 10;

// The child's signal state is set here, not inherited: a test process started under nohup, or with the
// ending signals ignored or held, would otherwise give the child a different start.
void startChildClean() {
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        std::signal(signalNumber, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
}

bool byteArrivesWithin(int descriptor, int seconds) {
    pollfd wanted{descriptor, POLLIN, 0};
    int ready = 0;
    while ((ready = ::poll(&wanted, 1, seconds * 1000)) < 0 && errno == EINTR) {
    }
    char byte = 0;
    return ready == 1 && ::read(descriptor, &byte, 1) == 1;
}

// A child process; it tells when it is ready and may wait to be told to go on.
struct Child {
    pid_t Pid = -1;
    int Go = -1; // one byte written here lets the child go on

    // How the child ended: "exit N" or the signal's name; killed and reported after the deadline.
    std::string End() {
        if (Go >= 0)
            ::close(Go);
        Go = -1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kChildSeconds);
        int status = 0;
        for (;;) {
            const pid_t done = ::waitpid(Pid, &status, WNOHANG);
            if (done == Pid)
                break;
            if (done < 0 && errno != EINTR)
                return "not waitable";
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(Pid, SIGKILL);
                ::waitpid(Pid, &status, 0);
                return "still running after " + std::to_string(kChildSeconds) + " s";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (WIFSIGNALED(status))
            return strsignal(WTERMSIG(status));
        return "exit " + std::to_string(WEXITSTATUS(status));
    }
    void LetGo() const { EXPECT_EQ(::write(Go, "x", 1), 1); }
};

// Runs body in a child process; body calls ready() once it has got as far as the test needs.
Child startChild(const std::function<void(const std::function<void()>& ready, int go)>& body) {
    int ready[2], go[2];
    if (::pipe(ready) != 0 || ::pipe(go) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        startChildClean();
        ::close(ready[0]);
        ::close(go[1]);
        try {
            body(
                [&] {
                    if (::write(ready[1], "x", 1) != 1)
                        ::_exit(91);
                },
                go[0]);
        } catch (...) {
            ::_exit(90);
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(go[0]);
    Child child{pid, go[1]};
    if (!byteArrivesWithin(ready[0], kChildSeconds)) {
        ADD_FAILURE() << "the child did not get ready: " << child.End();
        child.Pid = -1;
    }
    ::close(ready[0]);
    return child;
}

void waitToGo(int go) {
    char byte = 0;
    while (::read(go, &byte, 1) < 0 && errno == EINTR) {
    }
}

// A child process starts a save, stops half-way and waits there for the signal; first runs before the save.
Child childStoppedInASave(const fs::path& target, bool unnamed, const std::function<void()>& first = {}) {
    return startChild([&](const std::function<void()>& ready, int) {
        if (first)
            first();
        AtomicFile::AllowUnnamedTemporaries(unnamed);
        AtomicFile file(target.string());
        file.Write("halb", 4);
        ready();
        for (;;)
            ::pause();
    });
}

} // namespace

TEST_F(AtomicFileTest, ASignalDuringASaveLeavesNoTemporaryFile) {
    const fs::path target = FFolder / "a/ziel";
    struct Case {
        int signalNumber;
        bool unnamed;
    };
    const Case cases[] = {{SIGINT, false},  {SIGTERM, false}, {SIGHUP, false},
                          {SIGQUIT, false}, {SIGTERM, true},  {SIGKILL, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signalNumber)) + (c.unnamed ? " (unnamed)" : " (named)"));
        WriteBytes(target, kOldContent);
        Child child = childStoppedInASave(target, c.unnamed);
        ASSERT_GT(child.Pid, 0);
        // The named temporary file is there while the save runs; the unnamed one never shows.
        EXPECT_EQ(NamesIn(FFolder / "a").size(), c.unnamed ? 1u : 2u);
        ::kill(child.Pid, c.signalNumber);
        EXPECT_EQ(child.End(), strsignal(c.signalNumber));
        EXPECT_EQ(NamesIn(FFolder / "a"), std::set<std::string>{"ziel"});
        EXPECT_EQ(ReadBytes(target), kOldContent);
    }
}

// Started under nohup, a save keeps ignoring SIGHUP: it neither stops nor loses its temporary file, and the
// signal is still ignored when the save is done.
TEST_F(AtomicFileTest, AnIgnoredHangUpStaysIgnoredAndTheSaveFinishes) {
    const fs::path target = FFolder / "a/ziel";
    for (const bool unnamed : {false, true}) {
        SCOPED_TRACE(unnamed ? "unnamed temporary" : "named temporary");
        WriteBytes(target, kOldContent);
        Child child = startChild([&](const std::function<void()>& ready, int go) {
            const auto stillIgnored = [] {
                struct sigaction now {};
                ::sigaction(SIGHUP, nullptr, &now);
                return now.sa_handler == SIG_IGN;
            };
            std::signal(SIGHUP, SIG_IGN);
            AtomicFile::AllowUnnamedTemporaries(unnamed);
            AtomicFile file(target.string());
            file.Write("halb", 4);
            if (!stillIgnored())
                ::_exit(3);
            ready();
            waitToGo(go);
            file.Write(" fertig", 7);
            file.Commit();
            if (!stillIgnored())
                ::_exit(4);
        });
        ASSERT_GT(child.Pid, 0);
        ::kill(child.Pid, SIGHUP);
        child.LetGo();
        EXPECT_EQ(child.End(), "exit 0");
        EXPECT_EQ(ReadBytes(target), "halb fertig");
        EXPECT_EQ(NamesIn(FFolder / "a"), std::set<std::string>{"ziel"});
    }
}

// Each save in progress has its temporary file removed, also after an earlier save gave its place back.
TEST_F(AtomicFileTest, ASignalRemovesTheTemporaryFilesOfEverySaveInProgress) {
    const std::vector<std::string> names{"eins", "zwei", "drei"};
    for (const std::string& name : names)
        WriteBytes(FFolder / "a" / name, kOldContent);
    Child child = startChild([&](const std::function<void()>& ready, int) {
        AtomicFile::AllowUnnamedTemporaries(false);
        WriteFileAtomically((FFolder / "a/fertig").string(), {reinterpret_cast<const std::uint8_t*>("f"), 1});
        std::vector<std::unique_ptr<AtomicFile>> saves;
        for (const std::string& name : names) {
            saves.push_back(std::make_unique<AtomicFile>((FFolder / "a" / name).string()));
            saves.back()->Write("halb", 4);
        }
        ready();
        for (;;)
            ::pause();
    });
    ASSERT_GT(child.Pid, 0);
    EXPECT_EQ(NamesIn(FFolder / "a").size(), 2 * names.size() + 1);
    ::kill(child.Pid, SIGTERM);
    EXPECT_EQ(child.End(), strsignal(SIGTERM));
    EXPECT_EQ(NamesIn(FFolder / "a"), (std::set<std::string>{"drei", "eins", "fertig", "zwei"}));
    for (const std::string& name : names)
        EXPECT_EQ(ReadBytes(FFolder / "a" / name), kOldContent) << name;
}

// A handler of the program's own still gets the signal, after the temporary file is gone.
TEST_F(AtomicFileTest, AHandlerOfTheProgramsOwnStillGetsTheSignal) {
    const fs::path target = FFolder / "a/ziel";
    WriteBytes(target, kOldContent);
    Child child = childStoppedInASave(target, false, [] { std::signal(SIGTERM, [](int) { ::_exit(42); }); });
    ASSERT_GT(child.Pid, 0);
    ::kill(child.Pid, SIGTERM);
    EXPECT_EQ(child.End(), "exit 42");
    EXPECT_EQ(NamesIn(FFolder / "a"), std::set<std::string>{"ziel"});
    EXPECT_EQ(ReadBytes(target), kOldContent);
}

// A passphrase prompt turns the terminal's echo off; an ending signal must not leave it off.
TEST(InterruptCleanup, AnEndingSignalGivesTheTerminalItsSettingsBack) {
    const int controller = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(controller, 0);
    ASSERT_EQ(::grantpt(controller), 0);
    ASSERT_EQ(::unlockpt(controller), 0);
    const std::string terminalName = ::ptsname(controller);
    const auto echoOf = [&] {
        const int terminal = ::open(terminalName.c_str(), O_RDWR | O_NOCTTY);
        termios settings{};
        EXPECT_EQ(::tcgetattr(terminal, &settings), 0);
        ::close(terminal);
        return (settings.c_lflag & ECHO) != 0;
    };
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(signalNumber));
        Child child = startChild([&](const std::function<void()>& ready, int) {
            const int terminal = ::open(terminalName.c_str(), O_RDWR | O_NOCTTY);
            termios saved{};
            if (terminal < 0 || ::tcgetattr(terminal, &saved) != 0 || (saved.c_lflag & ECHO) == 0)
                ::_exit(3);
            InterruptCleanup::RestoreTerminalOnInterrupt(terminal, saved);
            termios silent = saved;
            silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            ::tcsetattr(terminal, TCSANOW, &silent);
            ready();
            for (;;)
                ::pause();
        });
        ASSERT_GT(child.Pid, 0);
        EXPECT_FALSE(echoOf());
        ::kill(child.Pid, signalNumber);
        EXPECT_EQ(child.End(), strsignal(signalNumber));
        EXPECT_TRUE(echoOf());
    }
    ::close(controller);
}
