#include "packaging/BashCompletion.h"
#include "packaging/ManualPage.h"

#include "cli/CliCommands.h"
#include "tests/ProcessRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

namespace {

const ManualPageInfo kInfo{"prog", "prog 1.0", "2026-12-16", {"andere(1)"}};

TEST(ManualPageTest, TheHelpLayoutBecomesSectionsListsAndKeptLines) {
    const struct {
        const char* what;
        std::string help;
        std::vector<std::string> pieces; // in this order in the page
    } cases[] = {
        {"name line without the program's name and full stop",
         "prog macht etwas.\n",
         {".TH PROG 1 \"2026-12-16\" \"prog 1.0\" \"Pixtarn\"\n", ".SH BEZEICHNUNG\nprog \\- macht etwas\n",
          ".SH \"SIEHE AUCH\"\n.BR andere (1)\n"}},
        {"synopsis lines kept, free paragraphs described after it",
         "prog x.\n\nFrei vorher.\n\nAufruf:\n  prog a [--b]\n  prog --help\n\nFrei danach.\n",
         {".SH \"ÜBERSICHT\"\n.PP\n.nf\nprog a [\\-\\-b]\nprog \\-\\-help\n.fi\n",
          ".SH \"BESCHREIBUNG\"\nFrei vorher.\n.PP\nFrei danach.\n"}},
        {"list entries with continuations; an unfinished entry shares its text with the next term",
         "prog x.\n\nBefehle:\n  eins   tut A,\n         dann B.\n  zwei   tut C oder\n  drei   D.\n",
         {".SH \"BEFEHLE\"\n.TP\n\\fBeins\\fR\ntut A, dann B.\n.TP\n\\fBzwei\\fR, \\fBdrei\\fR\ntut C oder D.\n"}},
        {"a labelled paragraph is a section of its own, with umlauts in capitals",
         "prog x.\n\nExit-Status: 0 gut,\n1 schlecht.\n\nRückgabe:\n  Text\n",
         {".SH \"EXIT-STATUS\"\n0 gut,\n1 schlecht.\n", ".SH \"RÜCKGABE\"\n.PP\n.nf\nText\n.fi\n"}},
        {"troff's own characters stay text",
         "prog x.\n\n.punkt am Anfang\n'Apostroph\nC:\\Pfad und -x, Bindestrich-Wort\n",
         {"\\&.punkt am Anfang\n\\&'Apostroph\nC:\\ePfad und \\-x, Bindestrich-Wort\n"}},
    };
    for (const auto& [what, help, pieces] : cases) {
        SCOPED_TRACE(what);
        const std::string page = ManualPage(help, kInfo);
        std::size_t from = 0;
        for (const std::string& piece : pieces) {
            const std::size_t at = page.find(piece, from);
            ASSERT_NE(at, std::string::npos) << "missing in order: " << piece << "\n--- page:\n" << page;
            from = at + piece.size();
        }
    }
}

std::string helpOf(const std::string& program) {
    const ProcessResult result = RunProcess({program, "--help"});
    EXPECT_EQ(result.ExitStatus, 0);
    return result.Output;
}

std::string unpacked(const std::string& gzipPath) {
    return RunProcess({"/bin/gzip", "-dc", gzipPath}).Output;
}

// troff writes an option's leading minus signs as \-.
std::string inTroff(std::string_view option) {
    const std::size_t dashes = option.find_first_not_of('-');
    std::string out;
    for (std::size_t index = 0; index < dashes; ++index)
        out += "\\-";
    return out.append(option.substr(dashes));
}

// The command table is what the program parses with; a command or option it accepts but --help leaves out
// would be missing from the manual page as well.
TEST(CliDocsTest, HelpAndManualPageNameEveryCommandAndOptionOfTheTable) {
    const std::string help = helpOf(PIXTARN_CLI_EXECUTABLE);
    const std::string page = unpacked(PIXTARN_DOCS_DIR "/pixtarn-cli.1.gz");
    const std::size_t synopsis = page.find(".SH \"ÜBERSICHT\"");
    ASSERT_NE(synopsis, std::string::npos) << page;
    for (const CommandShape& command : CliCommandShapes()) {
        SCOPED_TRACE(command.Name);
        const std::string usage = "\n  pixtarn-cli " + std::string(command.Name) + " ";
        const std::size_t line = help.find(usage);
        ASSERT_NE(line, std::string::npos) << "no usage line in --help";
        const std::string usageLine = help.substr(line + 1, help.find('\n', line + 1) - line - 1);
        EXPECT_NE(page.find("\npixtarn-cli " + std::string(command.Name) + " ", synopsis), std::string::npos);
        std::vector<std::string_view> options = command.Flags;
        options.insert(options.end(), command.ValuedOptions.begin(), command.ValuedOptions.end());
        for (const std::string_view option : options) {
            EXPECT_NE(usageLine.find("[" + std::string(option)), std::string::npos) << option << " in " << usageLine;
            EXPECT_NE(page.find(inTroff(option)), std::string::npos) << option;
        }
    }
    for (const char* section : {".SH \"BEFEHLE\"", ".SH \"EXIT-STATUS\"", ".SH \"BESCHREIBUNG\""})
        EXPECT_NE(page.find(section), std::string::npos) << section;
}

TEST(CliDocsTest, ManualPagesFormatWithoutWarnings) {
    std::vector<std::string> pages{PIXTARN_DOCS_DIR "/pixtarn-cli.1.gz"};
#ifdef PIXTARN_WINDOW_EXECUTABLE
    pages.push_back(PIXTARN_DOCS_DIR "/pixtarn.1.gz");
#endif
    for (const std::string& page : pages) {
        SCOPED_TRACE(page);
        const ProcessResult shown = RunProcess(
            {"/usr/bin/env", "MANWIDTH=80", "LC_ALL=C.UTF-8", "man", "--warnings", "-E", "UTF-8", "-l", page});
        EXPECT_EQ(shown.ExitStatus, 0);
        EXPECT_EQ(shown.Errors, "");
        EXPECT_NE(shown.Output.find("BEZEICHNUNG"), std::string::npos) << shown.Output;
    }
}

std::set<std::string> completed(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words)
        line += " '" + word + "'";
    const ProcessResult result = RunProcess({"/bin/bash", "--norc", "-c",
                                             "source \"$0\"; COMP_WORDS=(" + line +
                                                 "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _pixtarn_cli; "
                                                 "printf '%s\\n' \"${COMPREPLY[@]}\"",
                                             PIXTARN_DOCS_DIR "/pixtarn-cli"});
    EXPECT_EQ(result.Errors, "");
    std::set<std::string> words_;
    std::istringstream lines(result.Output);
    for (std::string word; std::getline(lines, word);)
        if (!word.empty())
            words_.insert(word);
    return words_;
}

TEST(CliDocsTest, CompletionOffersTheCommandsThenEachCommandsOwnOptions) {
    std::set<std::string> names{"--help", "--version"};
    for (const CommandShape& command : CliCommandShapes()) {
        SCOPED_TRACE(command.Name);
        names.insert(std::string(command.Name));
        std::set<std::string> options{"--help"};
        options.insert(command.Flags.begin(), command.Flags.end());
        options.insert(command.ValuedOptions.begin(), command.ValuedOptions.end());
        EXPECT_EQ(completed({"pixtarn-cli", std::string(command.Name), "in.bmp", "--"}), options);
        EXPECT_EQ(completed({"pixtarn-cli", std::string(command.Name), "in"}), std::set<std::string>())
            << "file names are bash's own";
    }
    EXPECT_EQ(completed({"pixtarn-cli", ""}), names);
    EXPECT_EQ(completed({"pixtarn-cli", "--"}), std::set<std::string>({"--help", "--version"}));
}

} // namespace
