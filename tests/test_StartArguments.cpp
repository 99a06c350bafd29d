/*
 * Checks how command-line arguments are sorted into answers, files and wrong options, and what
 * then happens to the files. Tables of arguments first go straight to Answer and FilesToOpen,
 * which need no window. The built program is then run as a separate process to check its output
 * and exit status. Last, OpenAsDropped is called on a real window from the ProgramTest fixture,
 * and the panels, text pane and recorded message boxes show the result.
 */
#include "mainwindow/StartArguments.h"

#include "tests/ProcessRunner.h"
#include "tests/ProgramTestSupport.h"

#include <gmock/gmock.h>

namespace {

// An option counts even after a file name, and of two options the first decides. After "--" even
// "--help" is no longer an option, so Answer returns nothing.
TEST(StartArgumentsTest, HelpAndVersionAnswerBeforeAnyFileAndOnlyBeforeTheEndOfOptions) {
    const struct {
        std::vector<std::string> args;
        std::optional<std::string> starts; // nothing: the program starts its window
    } cases[] = {
        {{"--help"}, "Pixtarn versteckt einen Text"},
        {{"-h"}, "Pixtarn versteckt einen Text"},
        {{"bild.bmp", "--version"}, "pixtarn " PIXTARN_VERSION "\n"},
        {{"--version", "--help"}, "pixtarn " PIXTARN_VERSION "\n"},
        {{"bild.bmp", "text.txt"}, std::nullopt},
        {{"--", "--help"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& [args, starts] : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const auto answer = StartArguments::Answer(args);
        // Has to stop the test on a mismatch, because starts is dereferenced below whenever there
        // is an answer.
        ASSERT_EQ(answer.has_value(), starts.has_value());
        if (answer) {
            EXPECT_TRUE(answer->starts_with(*starts)) << *answer;
        }
    }
}

// Only the first "--" ends the options; a second one is a path, as is a lone "-". Of several
// unknown options the first is kept, so "-x" is reported and "--farbe" is not, while the files are
// still collected.
TEST(StartArgumentsTest, EverythingButOptionsIsAFileToOpen) {
    const struct {
        QStringList args;
        QStringList paths;
        QString wrongOption;
    } cases[] = {
        {{"bild.bmp", "text.txt"}, {"bild.bmp", "text.txt"}, {}},
        {{"--", "-bild.bmp", "--"}, {"-bild.bmp", "--"}, {}},
        {{"-x", "bild.bmp", "--farbe"}, {"bild.bmp"}, "-x"},
        {{"-"}, {"-"}, {}},
    };
    for (const auto& [args, paths, wrongOption] : cases) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const StartArguments::Files files = StartArguments::FilesToOpen(args);
        EXPECT_EQ(files.Paths, paths);
        EXPECT_EQ(files.WrongOption, wrongOption);
    }
}

// The installed program answers in a session without any display, so it cannot have opened a window.
TEST(StartArgumentsTest, TheProgramPrintsHelpAndVersionWithoutADisplay) {
    const struct {
        const char* option;
        const char* output;
    } cases[] = {{"--version", "pixtarn " PIXTARN_VERSION "\n"}, {"--help", "Aufruf:\n  pixtarn [DATEI ...]"}};
    for (const auto& [option, output] : cases) {
        SCOPED_TRACE(option);
        // env -u removes the variables from the child's environment only, so the test's own
        // session keeps its display.
        const ProcessResult result = RunProcess({"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u",
                                                 "QT_QPA_PLATFORM", PIXTARN_WINDOW_EXECUTABLE, option});
        EXPECT_EQ(result.ExitStatus, 0) << result.Errors;
        EXPECT_NE(result.Output.find(output), std::string::npos) << result.Output;
        EXPECT_EQ(result.Errors, "");
    }
    // Qt takes "-platform offscreen" for itself, which leaves "--farbe" as the unknown option.
    const ProcessResult wrong = RunProcess({PIXTARN_WINDOW_EXECUTABLE, "-platform", "offscreen", "--farbe"});
    EXPECT_EQ(wrong.ExitStatus, 1);
    // Qt may note its own set-up before.
    EXPECT_THAT(wrong.Errors,
                testing::EndsWith("pixtarn: Die Option „--farbe“ ist unbekannt.\nHilfe: pixtarn --help\n"));
}

using StartFilesTest = ProgramTest;

TEST_F(StartFilesTest, FilesOnTheCommandLineOpenAsIfDropped) {
    const QString picture = writePicture(QStringLiteral("start.bmp"), 6, 4);
    const QString text = inFolder(QStringLiteral("start.txt"));
    WriteFileBytes(text, "vom Start\n");
    StartArguments::OpenAsDropped(&window(), {picture, text});
    EXPECT_EQ(MessageBox::shownCount(), 0);
    // 24 is the pixel count of the 6 by 4 picture. The text pane shows the file's lone line feed
    // as CR LF.
    EXPECT_EQ(panel(1), QStringLiteral("24"));
    EXPECT_EQ(view().size(), QSize(6, 4));
    EXPECT_EQ(pane().Bytes(), "vom Start\r\n");
}

TEST_F(StartFilesTest, AFileTheWindowWouldNotTakeOrCannotReadIsReportedAndTheRestStillOpens) {
    const QString text = inFolder(QStringLiteral("danach.txt"));
    WriteFileBytes(text, "trotzdem");
    WriteFileBytes(inFolder(QStringLiteral("brief.doc")), "kein Bild");
    const struct {
        QString path;
        QString message;
    } cases[] = {
        {inFolder(QStringLiteral("brief.doc")),
         "„brief.doc“ ist weder ein Bild noch ein Text, den Pixtarn öffnen kann."},
        {inFolder(QStringLiteral("fehlt.bmp")), {}}, // the picture path's own message
    };
    for (const auto& [path, message] : cases) {
        SCOPED_TRACE(path.toStdString());
        MessageBox::resetRecord();
        MessageBox::setNextAnswer(QMessageBox::Ok);
        // The bad path comes first, so the text appears only if opening goes on after the message.
        StartArguments::OpenAsDropped(&window(), {path, text});
        // Stops here if no box was shown, since lastBox() is dereferenced next.
        ASSERT_EQ(MessageBox::shownCount(), 1);
        EXPECT_EQ(lastBox()->icon, QMessageBox::Critical);
        if (!message.isEmpty()) {
            EXPECT_EQ(lastBox()->text, message);
        }
        EXPECT_EQ(pane().Bytes(), "trotzdem");
        EXPECT_EQ(panel(1), QStringLiteral("0"));
        // Empties the pane so that the next row cannot pass on text left from this one.
        setPaneText("");
    }
}

} // namespace
