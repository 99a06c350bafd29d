#include "analysis/CheckVerdict.h"

#include <cmath>

std::string GermanThousands(std::uint64_t number) {
    std::string digits = std::to_string(number);
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), 1, '.');
    return digits;
}

Verdict VerdictOf(const CheckResult& check) {
    // A text in Pixtarn's layout is weighed against the picture's own bits, which holds in noise too.
    if (check.Layout.HasText)
        return check.Layout.TextKind == LayoutText::Kind::Sealed ? Verdict::SealedBlock : Verdict::LayoutText;
    if (!check.Judgeable)
        return Verdict::NotJudgeable;
    return check.Rate >= check.RateThreshold ? Verdict::ReplacedBits : Verdict::NoSign;
}

const char* VerdictKey(Verdict verdict) {
    switch (verdict) {
    case Verdict::LayoutText:
        return "layout_text";
    case Verdict::SealedBlock:
        return "sealed_block";
    case Verdict::ReplacedBits:
        return "replaced_bits";
    case Verdict::NoSign:
        return "no_sign";
    case Verdict::NotJudgeable:
        break;
    }
    return "not_judgeable";
}

std::string VerdictText(const CheckResult& check) {
    switch (VerdictOf(check)) {
    case Verdict::LayoutText:
        return "Dieses Bild trägt wahrscheinlich einen versteckten Text von etwa " +
               GermanThousands(check.Layout.Characters) + " Zeichen.";
    case Verdict::SealedBlock:
        if (check.Layout.SealCut)
            return "Dieses Bild trägt den Anfang eines mit einer Passphrase verschlüsselten Blocks, etwa " +
                   GermanThousands(check.Layout.Characters) +
                   " Zeichen ohne seine END-Zeile: der Block ist abgeschnitten und lässt sich nicht entschlüsseln.";
        return "Dieses Bild trägt einen mit einer Passphrase verschlüsselten Block von " +
               GermanThousands(check.Layout.Characters) + " Zeichen.";
    case Verdict::ReplacedBits:
        return "Kein Text in Pixtarns Anordnung, aber in etwa " + std::to_string(std::lround(100 * check.Rate)) +
               " % der niedrigsten Bits stecken wahrscheinlich versteckte Daten.";
    case Verdict::NoSign:
        return "Keine Anzeichen für ersetzte niedrigste Bits gefunden.";
    case Verdict::NotJudgeable:
        break;
    }
    return "Dieses Bild lässt sich nicht beurteilen: " + check.NotJudgeableReason;
}
