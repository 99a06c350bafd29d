#include "packaging/ManualPage.h"

#include <cctype>
#include <regex>
#include <sstream>

namespace {

struct Section {
    std::string Title;
    std::string Body; // troff
};

std::vector<std::vector<std::string>> paragraphs(const std::string& help) {
    std::vector<std::vector<std::string>> result(1);
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        if (line.find_first_not_of(' ') == std::string::npos) {
            if (!result.back().empty())
                result.emplace_back();
        } else {
            result.back().push_back(line);
        }
    }
    if (result.back().empty())
        result.pop_back();
    return result;
}

// Backslashes and leading control characters would be read as troff requests; a hyphen that starts
// a word is an option's minus sign.
std::string escaped(const std::string& text) {
    std::string out;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char c = text[index];
        const char before = index == 0 ? ' ' : text[index - 1];
        if (c == '\\')
            out += "\\e";
        else if (c == '-' && (before == ' ' || before == '[' || before == '|' || before == '(' || before == '-'))
            out += "\\-";
        else
            out += c;
    }
    if (!out.empty() && (out.front() == '.' || out.front() == '\''))
        out.insert(0, "\\&");
    return out;
}

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string upperCase(std::string text) {
    // German letters in UTF-8: the lower-case umlauts differ from their capitals by 0x20 in the second byte.
    for (std::size_t index = 0; index < text.size(); ++index) {
        const auto c = static_cast<unsigned char>(text[index]);
        if (c == 0xC3 && index + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[index + 1]);
            if (next == 0xA4 || next == 0xB6 || next == 0xBC)
                text[index + 1] = static_cast<char>(next - 0x20);
            ++index;
        } else {
            text[index] = static_cast<char>(std::toupper(c));
        }
    }
    return text;
}

std::string sectionTitle(const std::string& heading) {
    return heading == "Aufruf" ? "ÜBERSICHT" : upperCase(heading);
}

bool endsDescription(const std::string& text) {
    return !text.empty() && (text.back() == '.' || text.back() == ':' || text.back() == ')');
}

// The lines of a section: list entries, kept lines and running text, in troff.
std::string sectionBody(const std::vector<std::string>& lines) {
    static const std::regex entry("^  (\\S+(?: \\S+)*?) {2,}(\\S.*)$");
    std::vector<std::pair<std::vector<std::string>, std::string>> items;
    std::string body;
    bool kept = false;
    const auto flushItems = [&] {
        for (const auto& [terms, description] : items) {
            body += ".TP\n";
            for (std::size_t index = 0; index < terms.size(); ++index)
                body += (index ? ", " : "") + std::string("\\fB") + escaped(terms[index]) + "\\fR";
            body += "\n" + escaped(description) + "\n";
        }
        items.clear();
    };
    const auto keep = [&](bool on) {
        if (on != kept)
            body += on ? ".PP\n.nf\n" : ".fi\n";
        kept = on;
    };
    std::smatch match;
    for (const std::string& line : lines) {
        const std::size_t indent = line.find_first_not_of(' ');
        if (indent == 2 && std::regex_match(line, match, entry)) {
            keep(false);
            if (!items.empty() && !endsDescription(items.back().second)) {
                items.back().first.push_back(match[1]);
                items.back().second += " " + match[2].str();
            } else {
                items.push_back({{match[1]}, match[2]});
            }
        } else if (indent > 2 && !items.empty()) {
            items.back().second += " " + trimmed(line);
        } else if (indent >= 2) {
            flushItems();
            keep(true);
            body += escaped(trimmed(line)) + "\n";
        } else {
            flushItems();
            keep(false);
            body += escaped(line) + "\n";
        }
    }
    flushItems();
    keep(false);
    return body;
}

} // namespace

std::string ManualPage(const std::string& help, const ManualPageInfo& info) {
    static const std::regex headingAlone("^(\\S+(?: \\S+){0,2}):$");
    static const std::regex headingWithText("^([A-Za-zÄÖÜäöü-]+): (\\S.*)$");
    const auto parts = paragraphs(help);
    std::string summary;
    Section description{"BESCHREIBUNG", {}};
    std::vector<Section> sections;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        std::vector<std::string> lines = parts[index];
        std::smatch match;
        if (index == 0) {
            for (const std::string& line : lines)
                summary += (summary.empty() ? "" : " ") + trimmed(line);
            if (summary.size() > info.Program.size() &&
                upperCase(summary.substr(0, info.Program.size() + 1)) == upperCase(info.Program + " "))
                summary.erase(0, info.Program.size() + 1);
            if (summary.ends_with('.'))
                summary.pop_back();
        } else if (std::regex_match(lines.front(), match, headingAlone)) {
            const std::string heading = match[1];
            lines.erase(lines.begin());
            sections.push_back({sectionTitle(heading), sectionBody(lines)});
        } else if (std::regex_match(lines.front(), match, headingWithText)) {
            const std::string heading = match[1];
            lines.front() = match[2];
            sections.push_back({sectionTitle(heading), sectionBody(lines)});
        } else {
            description.Body += (description.Body.empty() ? "" : ".PP\n") + sectionBody(lines);
        }
    }
    if (!description.Body.empty()) {
        const bool synopsisFirst = !sections.empty() && sections.front().Title == "ÜBERSICHT";
        sections.insert(sections.begin() + (synopsisFirst ? 1 : 0), description);
    }
    if (!info.SeeAlso.empty()) {
        std::string references;
        for (const std::string& page : info.SeeAlso) {
            const std::size_t bracket = page.find('(');
            references += (references.empty() ? "" : ",\n") + std::string(".BR ") + escaped(page.substr(0, bracket)) +
                          " " + page.substr(bracket);
        }
        sections.push_back({"SIEHE AUCH", references + "\n"});
    }
    std::string page = ".TH " + upperCase(escaped(info.Program)) + " 1 \"" + info.Date + "\" \"" +
                       escaped(info.Version) + "\" \"Pixtarn\"\n.SH BEZEICHNUNG\n" + escaped(info.Program) + " \\- " +
                       escaped(summary) + "\n";
    for (const Section& section : sections)
        page += ".SH \"" + section.Title + "\"\n" + section.Body;
    return page;
}
