#include "cli/CheckReport.h"

#include "analysis/CheckVerdict.h"
#include "platform/Cp1252Reading.h"

#include <charconv>
#include <cstdio>

namespace {

// Locale-free, so scripts always get a decimal point. A tiny negative value rounds to zero without a sign:
// "-0.000" reads as a value below zero.
std::string decimal(double value, int digits) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, digits);
    std::string written(text, result.ptr);
    if (written.starts_with('-') && written.find_first_not_of("0.", 1) == std::string::npos)
        written.erase(0, 1);
    return written;
}

std::string threeRates(const std::array<double, 3>& rates, const char* separator) {
    return decimal(rates[0], 3) + separator + decimal(rates[1], 3) + separator + decimal(rates[2], 3);
}

// U+0080 to U+009F in UTF-8: controls that a terminal may act on, as on those of ASCII.
bool isC1Control(const std::string& text, std::size_t at) {
    return static_cast<unsigned char>(text[at]) == 0xC2 && WellFormedUtf8Length(text, at) == 2 &&
           static_cast<unsigned char>(text[at + 1]) < 0xA0;
}

// File names are bytes. Backslashes and control characters are escaped as JSON writes them, so a name holding a
// line break stays on its one line. In JSON, quotes are escaped too and each byte that is no part of well-formed
// UTF-8 becomes U+FFFD, so a strict reader takes every line; the text line keeps such bytes as they are and
// escapes DEL and the C1 controls besides.
std::string escapedName(const std::string& text, bool json) {
    std::string escaped;
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        const auto code = static_cast<unsigned char>(c);
        if (c == '\\' || (json && c == '"')) {
            escaped += '\\';
            escaped += c;
        } else if (code < 0x20 || (!json && (code == 0x7F || isC1Control(text, at)))) {
            const unsigned shown = code < 0x80 ? code : static_cast<unsigned char>(text[++at]);
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", shown);
            escaped += escape;
        } else if (const std::size_t length = json ? WellFormedUtf8Length(text, at) : 1; length > 1) {
            escaped.append(text, at, length);
            at += length;
            continue;
        } else {
            escaped += !json || code < 0x80 ? std::string(1, c) : std::string("\\ufffd");
        }
        ++at;
    }
    return escaped;
}

std::string jsonString(const std::string& text) {
    return "\"" + escapedName(text, true) + "\"";
}

std::string scientific(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 2);
    return std::string(text, result.ptr);
}

std::string layoutKind(const LayoutText::Finding& layout) {
    switch (layout.TextKind) {
    case LayoutText::Kind::Prose:
        return "\"prose\"";
    case LayoutText::Kind::KeyCipher:
        return "\"key_cipher\"";
    case LayoutText::Kind::Base64:
        return "\"base64\"";
    case LayoutText::Kind::Sealed:
        return layout.SealCut ? "\"sealed_cut\"" : "\"sealed\"";
    case LayoutText::Kind::None:
        break;
    }
    return "null";
}

} // namespace

std::string checkTextLine(const std::string& file, const CheckResult& check) {
    return escapedName(file, false) + ": " + VerdictText(check) +
           " | Zeichen: " + std::to_string(check.Layout.Characters) + " | Rate: " + decimal(check.Rate, 3) +
           " | SPA R G B: " + threeRates(check.RateSpa, " ") + " | RS R G B: " + threeRates(check.RateRs, " ") +
           " | Chi-Quadrat-Ende: " + (check.ChiSquareEnd ? std::to_string(*check.ChiSquareEnd) : std::string("keins")) +
           "\n";
}

std::string checkJsonLine(const std::string& file, const CheckResult& check) {
    return "{\"file\":" + jsonString(file) + ",\"layout_text\":" + (check.Layout.HasText ? "true" : "false") +
           ",\"layout_chars\":" + std::to_string(check.Layout.Characters) +
           ",\"layout_end_mark\":" + (check.Layout.EndMark ? "true" : "false") +
           ",\"layout_confidence\":" + decimal(check.Layout.Confidence, 4) + ",\"rate\":" + decimal(check.Rate, 4) +
           ",\"rate_spa\":[" + threeRates(check.RateSpa, ",") + "],\"rate_rs\":[" + threeRates(check.RateRs, ",") +
           "],\"rate_ws\":[" + threeRates(check.RateWs, ",") +
           "],\"chi_square_end\":" + (check.ChiSquareEnd ? std::to_string(*check.ChiSquareEnd) : std::string("null")) +
           ",\"verdict\":\"" + VerdictKey(VerdictOf(check)) + "\",\"layout_kind\":" + layoutKind(check.Layout) +
           ",\"layout_false_alarm\":" + scientific(check.Layout.FalseAlarm) +
           ",\"rate_threshold\":" + decimal(check.RateThreshold, 4) +
           ",\"judgeable\":" + (check.Judgeable ? "true" : "false") + ",\"not_judgeable_reason\":" +
           (check.Judgeable ? std::string("null") : jsonString(check.NotJudgeableReason)) +
           ",\"rate_grey\":" + (check.RateGreyPlane ? decimal(*check.RateGreyPlane, 4) : std::string("null")) + "}\n";
}
