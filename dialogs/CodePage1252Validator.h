// Keys and passphrases are used as code page 1252 bytes; a character the code page lacks would silently become
// "?", so their edits refuse such characters as they are typed or pasted.
#pragma once

#include <QStringView>
#include <QValidator>

#include <optional>
#include <string>

class CodePage1252Validator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override;
};

// The bytes of a key or passphrase, one per character; nothing when a character has none, which the
// validator does not let through.
std::optional<std::string> KeyBytes(QStringView typed);
