#include "analysis/CheckVerdict.h"

#include <cmath>

std::string GermanThousands(std::uint64_t number) {
    std::string digits = std::to_string(number);
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), 1, '.');
    return digits;
}

std::string VerdictText(const CheckResult& check) {
    if (check.Layout.HasText)
        return "Dieses Bild trägt wahrscheinlich einen versteckten Text von etwa " +
               GermanThousands(check.Layout.Characters) + " Zeichen.";
    if (check.Rate >= kReplacedBitsRate)
        return "Kein Text in Pixtarns Anordnung, aber in etwa " + std::to_string(std::lround(100 * check.Rate)) +
               " % der niedrigsten Bits stecken wahrscheinlich versteckte Daten.";
    return "Kein versteckter Text erkennbar.";
}
