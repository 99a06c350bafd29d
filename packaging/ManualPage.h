// Turns a program's German --help text into its manual page, so the page never says less than the help does.
#pragma once

#include <string>
#include <vector>

struct ManualPageInfo {
    std::string Program;              // "pixtarn-cli"
    std::string Version;              // what --version prints, "pixtarn-cli 2.0.9"
    std::string Date;                 // the release date, "2026-12-16"
    std::vector<std::string> SeeAlso; // "pixtarn(1)"
};

// The help text's layout: paragraphs split by blank lines; the first names the program and says what it does.
// A paragraph headed "Word:" alone becomes a section, "Word: text" a section holding the text. Within a
// section, lines "  term  description" (two spaces on either side) with deeper-indented continuations
// become a list; a term whose line continues an unfinished description shares it with the term before.
// Other indented lines are kept as they are, free paragraphs go under BESCHREIBUNG.
std::string ManualPage(const std::string& help, const ManualPageInfo& info);
