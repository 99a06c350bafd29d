#include "engine/UKManage.h"
#include "platform/BmpGate.h"
#include "platform/RandomGenerator.h"
#include "tests/CliTestSupport.h"
#include "tests/ProcessRunner.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

const std::string kCli = PIXTARN_CLI_EXECUTABLE;

ProcessResult cli(std::vector<std::string> args, std::string_view input = {}) {
    args.insert(args.begin(), kCli);
    return RunProcess(args, input);
}

class CliProcessTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return folder.Path(name); }
    ScratchFolder folder;
};

TEST_F(CliProcessTest, HideThenRevealGivesTheTextBackAndThePictureTheEngineMakes) {
    const TBitmap picture = PatternPicture(61, 40);
    const std::string text = "Erste Zeile\r\nZweite Zeile mit Umlauten \xE4\xF6\xFC und \x80\r\n";
    WriteBytes(path("in.bmp"), BmpBytes(picture));
    WriteBytes(path("text.txt"), text);

    const ProcessResult hidden = cli({"hide", path("in.bmp"), path("text.txt"), path("out.bmp")});
    ASSERT_EQ(hidden.ExitStatus, 0) << hidden.Errors;
    EXPECT_EQ(hidden.Output + hidden.Errors, "");
    const TBitmap expected = EnginePicture([&](KManage& m) { m.TextToPicture(text + '\0', &picture); });
    EXPECT_TRUE(DecodeBytes(ReadBytes(path("out.bmp"))).SamePixels(expected));

    const ProcessResult revealed = cli({"reveal", path("out.bmp")});
    ASSERT_EQ(revealed.ExitStatus, 0) << revealed.Errors;
    EXPECT_EQ(revealed.Output, text);
    ASSERT_EQ(cli({"reveal", path("out.bmp"), path("back.txt")}).ExitStatus, 0);
    EXPECT_EQ(ReadBytes(path("back.txt")), text);

    const ProcessResult capacity = cli({"capacity", path("out.bmp")});
    EXPECT_EQ(capacity.Output, "813\n");
}

TEST_F(CliProcessTest, CommandsChainThroughStandardInputAndOutput) {
    const ProcessResult made = cli({"random", "50", "30", "-", "--seed", "99"});
    ASSERT_EQ(made.ExitStatus, 0) << made.Errors;
    RandomGenerator::Seed(99);
    const TBitmap expected = EnginePicture([](KManage& m) { m.RandomPicture(50, 30); });
    EXPECT_TRUE(DecodeBytes(made.Output).SamePixels(expected));

    WriteBytes(path("text"), "durch die Röhre");
    const ProcessResult hidden = cli({"hide", "-", path("text"), "-"}, made.Output);
    ASSERT_EQ(hidden.ExitStatus, 0) << hidden.Errors;
    const ProcessResult grey = cli({"grey", "-", "-"}, made.Output);
    ASSERT_EQ(grey.ExitStatus, 0) << grey.Errors;
    EXPECT_TRUE(DecodeBytes(grey.Output).SamePixels(EnginePicture([&](KManage& m) { m.GreyScale(&expected); })));

    const ProcessResult revealed = cli({"reveal", "-", "-"}, hidden.Output);
    ASSERT_EQ(revealed.ExitStatus, 0) << revealed.Errors;
    EXPECT_EQ(revealed.Output, "durch die Röhre");

    const ProcessResult fromStdin = cli({"hide", "-", "-", path("x.bmp")}, made.Output);
    EXPECT_EQ(fromStdin.ExitStatus, 1);
}

// A pipe as the shell's <(...) hands it over: /dev/fd/N of a descriptor the child inherits. Small contents
// fit into the pipe before the child starts.
class InheritedPipe {
public:
    explicit InheritedPipe(const std::string& content) {
        int ends[2];
        EXPECT_EQ(::pipe(ends), 0);
        FRead = ends[0];
        ::fcntl(ends[1], F_SETFD, FD_CLOEXEC);
        EXPECT_EQ(::write(ends[1], content.data(), content.size()), static_cast<ssize_t>(content.size()));
        ::close(ends[1]);
    }
    InheritedPipe(const InheritedPipe&) = delete;
    InheritedPipe& operator=(const InheritedPipe&) = delete;
    ~InheritedPipe() { ::close(FRead); }
    std::string Name() const { return "/dev/fd/" + std::to_string(FRead); }

private:
    int FRead = -1;
};

// A named pipe in the scratch folder with a writer that waits for its reader.
class FedFifo {
public:
    FedFifo(const std::string& path, std::string content) : FPath(path) {
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        FWriter = std::thread([this, content = std::move(content)] {
            const int fifo = ::open(FPath.c_str(), O_WRONLY);
            if (fifo < 0)
                return;
            std::size_t done = 0;
            while (done < content.size()) {
                const ssize_t written = ::write(fifo, content.data() + done, content.size() - done);
                if (written <= 0)
                    break;
                done += static_cast<std::size_t>(written);
            }
            ::close(fifo);
        });
    }
    FedFifo(const FedFifo&) = delete;
    FedFifo& operator=(const FedFifo&) = delete;
    // A writer the reader never came for is let go by opening the reading end once.
    ~FedFifo() {
        const int unblock = ::open(FPath.c_str(), O_RDONLY | O_NONBLOCK);
        FWriter.join();
        if (unblock >= 0)
            ::close(unblock);
    }

private:
    std::string FPath;
    std::thread FWriter;
};

TEST_F(CliProcessTest, PipesAndFifosAreReadAsStreamsLikeStandardInput) {
    const TBitmap picture = PatternPicture(40, 30);
    WriteBytes(path("in.bmp"), BmpBytes(picture));
    {
        const InheritedPipe text("aus der Pipe");
        const ProcessResult hidden = cli({"hide", path("in.bmp"), text.Name(), path("out.bmp")});
        ASSERT_EQ(hidden.ExitStatus, 0) << hidden.Errors;
    }
    EXPECT_EQ(cli({"reveal", path("out.bmp")}).Output, "aus der Pipe");
    {
        const FedFifo fifo(path("bild.fifo"), ReadBytes(path("out.bmp")));
        const ProcessResult revealed = cli({"reveal", path("bild.fifo")});
        ASSERT_EQ(revealed.ExitStatus, 0) << revealed.Errors;
        EXPECT_EQ(revealed.Output, "aus der Pipe");
    }
    {
        const FedFifo fifo(path("text.fifo"), "Brief");
        const InheritedPipe key("Schl\xC3\xBCssel\n");
        const ProcessResult encrypted =
            cli({"encrypt", "--key-file", key.Name(), path("text.fifo"), path("brief.enc")});
        ASSERT_EQ(encrypted.ExitStatus, 0) << encrypted.Errors;
        std::string expected = "Brief";
        KManage().EncryptText(expected, "Schl\xFCssel");
        EXPECT_EQ(ReadBytes(path("brief.enc")), expected);
    }
    {
        const FedFifo fifo(path("nochmal.fifo"), "x");
        const ProcessResult twice = cli({"hide", path("nochmal.fifo"), path("nochmal.fifo"), path("o.bmp")});
        EXPECT_EQ(twice.ExitStatus, 1);
        EXPECT_NE(twice.Errors.find("kann nur einmal gelesen werden"), std::string::npos) << twice.Errors;
    }
    {
        // Standard input from a pipe is that pipe under the names /dev/stdin and /dev/fd/0 as well; the text
        // came out empty.
        const struct {
            std::vector<std::string> args;
            std::string message;
        } twiceByTwoNames[] = {
            {{"hide", "-", "/dev/stdin", path("o.bmp")},
             "„-“ und „/dev/stdin“ sind derselbe Datenstrom; er kann nur einmal gelesen werden, soll hier aber das "
             "Bild und die Textdatei liefern"},
            {{"check", "/dev/fd/0", "-"},
             "„/dev/fd/0“ und „-“ sind derselbe Datenstrom; er kann nur einmal gelesen werden, soll hier aber zwei "
             "Bilder liefern"},
        };
        for (const auto& c : twiceByTwoNames) {
            SCOPED_TRACE(::testing::PrintToString(c.args));
            const ProcessResult twice = cli(c.args, ReadBytes(path("in.bmp")));
            EXPECT_EQ(twice.ExitStatus, 1);
            EXPECT_NE(twice.Errors.find(c.message), std::string::npos) << twice.Errors;
            EXPECT_FALSE(std::filesystem::exists(path("o.bmp")));
        }
    }
    {
        const InheritedPipe notAPicture(std::string(100, 'x'));
        const ProcessResult refused = cli({"capacity", notAPicture.Name()});
        EXPECT_EQ(refused.ExitStatus, 2);
        EXPECT_NE(refused.Errors.find("ist keine BMP- oder PNG-Datei"), std::string::npos) << refused.Errors;
    }
}

TEST_F(CliProcessTest, RefusalsEndWithTheirExitStatusAndLeaveNoOutputFile) {
    WriteBytes(path("in.bmp"), BmpBytes(PatternPicture(9, 3)));
    WriteBytes(path("long.txt"), "zehn Zeich"); // one more than the 9 that fit
    WriteBytes(path("notbmp.bmp"), std::string(100, 'x'));
    const std::string lowDepth = std::string(PIXTARN_TEST_DATA) + "/bmp/bmpsuite/g/pal8.bmp";
    const struct {
        std::vector<std::string> args;
        int status;
        std::string errors; // the start of standard error
    } cases[] = {
        {{}, 1, "pixtarn-cli: Es ist kein Befehl angegeben.\nHilfe: pixtarn-cli --help\n"},
        {{"hide", path("in.bmp"), path("long.txt"), path("out.bmp")}, 3, "pixtarn-cli: Der Text ist mit 10 Zeichen"},
        {{"hide", lowDepth, path("long.txt"), path("out.bmp")},
         2,
         std::string("pixtarn-cli: ") + kBitDepthTooLowMessage + "\n"},
        {{"capacity", path("notbmp.bmp")}, 2, "pixtarn-cli: Die Datei ist keine BMP-Datei"},
        {{"capacity", path("missing.bmp")}, 2, "pixtarn-cli: Die Datei „" + path("missing.bmp") + "“"},
        {{"grey", folder.Path(""), path("out.bmp")}, 2, "pixtarn-cli: "},
        {{"random", "70000", "70000", path("out.bmp")},
         1,
         "pixtarn-cli: Das Bild ist mit 70000 × 70000 Pixeln zu groß"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ProcessResult result = cli(c.args);
        EXPECT_EQ(result.ExitStatus, c.status);
        EXPECT_EQ(result.Errors.substr(0, c.errors.size()), c.errors);
        EXPECT_EQ(result.Output, "");
        EXPECT_FALSE(std::filesystem::exists(path("out.bmp")));
    }
    EXPECT_EQ(folder.Entries().size(), 3u);
}

TEST_F(CliProcessTest, AStandardStreamStartedClosedIsTakenByNoFileTheProgramOpens) {
    WriteBytes(path("in.bmp"), BmpBytes(PatternPicture(30, 20)));
    WriteBytes(path("text.txt"), "Brief");
    // The shell starts the program with the named stream closed.
    const auto closed = [](const std::string& stream, std::vector<std::string> args) {
        args.insert(args.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" " + stream + ">&-", kCli});
        return RunProcess(args);
    };
    // The picture's file took number 0, and "-" read the picture's own bytes as the text.
    const ProcessResult noInput = closed("0", {"hide", "--allow-cut", path("in.bmp"), "-", path("out.bmp")});
    EXPECT_EQ(noInput.ExitStatus, 2);
    EXPECT_NE(noInput.Errors.find("Die Standardeingabe kann nicht gelesen werden"), std::string::npos)
        << noInput.Errors;
    EXPECT_FALSE(std::filesystem::exists(path("out.bmp")));

    const ProcessResult noOutput = closed("1", {"reveal", path("in.bmp")});
    EXPECT_EQ(noOutput.ExitStatus, 2);
    EXPECT_NE(noOutput.Errors.find("Die Standardausgabe kann nicht geschrieben werden"), std::string::npos)
        << noOutput.Errors;

    ASSERT_EQ(closed("2", {"hide", path("in.bmp"), path("text.txt"), path("out.bmp")}).ExitStatus, 0);
    EXPECT_EQ(cli({"reveal", path("out.bmp")}).Output, "Brief");
}

TEST_F(CliProcessTest, KeyFileWithAFinalLineBreakEncryptsAndDecrypts) {
    const std::string text = "Wir treffen uns um 8 Uhr am Brunnen.\r\nBis dann!";
    WriteBytes(path("text"), text);
    WriteBytes(path("key"), "Sommer 2024\n");
    ASSERT_EQ(cli({"encrypt", "--key-file", path("key"), path("text"), path("secret")}).ExitStatus, 0);
    std::string expected = text;
    KManage().EncryptText(expected, "Sommer 2024");
    EXPECT_EQ(ReadBytes(path("secret")), expected);

    const ProcessResult back = cli({"decrypt", "--key-file", "-", path("secret"), "-"}, "Sommer 2024\r\n");
    ASSERT_EQ(back.ExitStatus, 0) << back.Errors;
    EXPECT_EQ(back.Output, text);

    WriteBytes(path("empty"), "\n");
    const ProcessResult refused = cli({"encrypt", "--key-file", path("empty"), path("text"), path("out")});
    EXPECT_EQ(refused.ExitStatus, 2);
    EXPECT_EQ(refused.Errors, "pixtarn-cli: Der Schlüssel ist leer.\n");
    EXPECT_FALSE(std::filesystem::exists(path("out")));
}

TEST_F(CliProcessTest, TheTerminalAsksForTheKeyWithoutEchoingIt) {
    WriteBytes(path("text"), "Nur für dich");
    const TerminalResult run =
        RunInTerminal({kCli, "encrypt", path("text"), path("secret")}, "Schlüssel: ", "Geheimwort\n");
    ASSERT_EQ(run.ExitStatus, 0) << run.Transcript;
    EXPECT_NE(run.Transcript.find("Schlüssel: "), std::string::npos);
    EXPECT_EQ(run.Transcript.find("Geheimwort"), std::string::npos) << run.Transcript;
    std::string expected = "Nur für dich";
    KManage().EncryptText(expected, "Geheimwort");
    EXPECT_EQ(ReadBytes(path("secret")), expected);
}

TEST_F(CliProcessTest, EchoComesBackWhenASignalEndsTheKeyPrompt) {
    const rlimit noCore{0, 0}; // SIGQUIT would otherwise leave a core file
    ::setrlimit(RLIMIT_CORE, &noCore);
    WriteBytes(path("text"), "Nur für dich");
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(signalNumber));
        const TerminalResult run =
            SignalAtPrompt({kCli, "encrypt", path("text"), path("secret")}, "Schlüssel: ", signalNumber);
        EXPECT_EQ(run.EndingSignal, signalNumber) << run.Transcript;
        EXPECT_TRUE(run.Echoing);
        EXPECT_FALSE(std::filesystem::exists(path("secret")));
    }
}

TEST_F(CliProcessTest, AnInterruptedWriteLeavesNoTemporaryFile) {
    // About 190 MB: long enough to be caught while writing.
    const InterruptedRun run =
        InterruptWhileWriting({kCli, "gradient", "8000", "8000", "#FF0000", "#0000FF", path("out.bmp")},
                              std::filesystem::path(path("out.bmp")).parent_path().string(), SIGTERM);
    ASSERT_TRUE(run.CaughtWriting);
    EXPECT_EQ(run.EndingSignal, SIGTERM);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{});
}

TEST_F(CliProcessTest, ProgressShowsOnATerminalButNotInAPipe) {
    WriteBytes(path("large.bmp"), BmpBytes(TBitmap(5001, 2000))); // just over ten million pixels
    const TerminalResult onTerminal = RunInTerminal({kCli, "reveal", path("large.bmp"), path("text")}, "", "");
    ASSERT_EQ(onTerminal.ExitStatus, 0) << onTerminal.Transcript;
    EXPECT_NE(onTerminal.Transcript.find("Text wird gelesen: 100 %"), std::string::npos);

    const ProcessResult inPipe = cli({"reveal", path("large.bmp"), path("text")});
    ASSERT_EQ(inPipe.ExitStatus, 0);
    EXPECT_EQ(inPipe.Errors, "");
}

} // namespace
