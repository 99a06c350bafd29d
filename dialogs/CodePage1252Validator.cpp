/*
 * Rejects the whole input at its first character without a code page 1252 byte; empty input is
 * acceptable.
 */
#include "dialogs/CodePage1252Validator.h"

#include "platform/CodePage1252.h"

QValidator::State CodePage1252Validator::validate(QString& input, int& /*position*/) const {
    for (const QChar character : input)
        if (!CodePage1252::ByteOf(character.unicode()))
            return Invalid;
    return Acceptable;
}
