#include "cli/CheckReport.h"

#include "analysis/CheckVerdict.h"

#include <charconv>
#include <cstdio>

namespace {

// Locale-free, so scripts always get a decimal point.
std::string decimal(double value, int digits) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, digits);
    return std::string(text, result.ptr);
}

std::string threeRates(const std::array<double, 3>& rates, const char* separator) {
    return decimal(rates[0], 3) + separator + decimal(rates[1], 3) + separator + decimal(rates[2], 3);
}

// File names are bytes; quotes, backslashes and control bytes are escaped, everything else passes.
std::string jsonString(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (code < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", code);
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

} // namespace

std::string checkTextLine(const std::string& file, const CheckResult& check) {
    return file + ": " + VerdictText(check) + " | Zeichen: " + std::to_string(check.Layout.Characters) +
           " | Rate: " + decimal(check.Rate, 3) + " | SPA R G B: " + threeRates(check.RateSpa, " ") +
           " | RS R G B: " + threeRates(check.RateRs, " ") +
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
           "}\n";
}
