#include "cipher/RoundTripCheck.h"

std::vector<std::string> LossyEncryptionReasons(const RoundTripCheck& check, CipherSetting setting,
                                                std::string_view changedNames) {
    const bool window = setting == CipherSetting::Window;
    std::vector<std::string> reasons{std::string("Der verschlüsselte Text lässt sich mit diesem ") +
                                     (window ? "Key" : "Schlüssel") + " nicht genau wieder entschlüsseln:"};
    if (check.ChangedCharacters > 0) {
        std::string changed = std::to_string(check.ChangedCharacters) + " Zeichen " +
                              (check.ChangedCharacters == 1 ? "käme" : "kämen") +
                              " beim Entschlüsseln verändert zurück";
        if (!changedNames.empty())
            changed += ": " + std::string(changedNames);
        reasons.push_back(changed + ".");
    }
    if (check.HoldsZeroByte)
        reasons.push_back(std::string("Die Verschlüsselung enthält ein Zeichen mit dem Code 0; alles dahinter ginge ") +
                          (window ? "im Textfeld" : "beim Verstecken im Bild") + " verloren.");
    return reasons;
}
