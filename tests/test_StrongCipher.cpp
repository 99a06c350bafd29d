/*
 * Tests sealing a text under a passphrase, unsealing it, and the armoured block between the two.
 * Expected values come from outside the code under test: a stored known answer, a second Base64
 * encoder written here, and header bytes spelled out as literals. The tampering tests seal one
 * text, take it apart into raw message bytes or into lines, change one thing, put it together
 * again and check which kind of error comes back. That kind matters as much as the refusal,
 * because damage, excessive key-derivation cost and an absent block are told apart. The last test
 * covers the byte buffer that carries passphrases and the wiping of strings.
 */
#include "cipher/StrongCipher.h"

#include "platform/TextFile.h"
#include "tests/CheapSealing.h"
#include "tests/FileTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The inputs of tests/data/sealed/make_known_answer.py, which made known-answer.txt without our code.
const std::string kKnownPassphrase = "K\xFChle Brise \xFC"
                                     "ber dem Hafen";
// Literals are split after an escape when the next letter is a hex digit, because a hex escape
// swallows every hex digit behind it: \xFC followed directly by "cke" would be read as \xFCC and
// not as one byte and three letters.
const std::string kKnownPlaintext = "Treffpunkt: Br\xFC"
                                    "cke am Fluss, Dienstag 7 Uhr.\r\n"
                                    "Gr\xF6\xDF"
                                    "e: 3 \xD7 4 m \x96 Preis 12 \x80.\r\n"
                                    "\tEnde\r\n";

std::string knownAnswer() {
    return ReadBytes(std::string(PIXTARN_TEST_DATA) + "/sealed/known-answer.txt");
}

// Gives recognisable bytes for a fixed salt or nonce: countingFrom<16>(0x10) is 0x10 to 0x1F,
// countingFrom<24>(100) is 100 to 123. The cast wraps modulo 256 if the count runs past 255.
template <std::size_t N> std::array<unsigned char, N> countingFrom(unsigned char first) {
    std::array<unsigned char, N> bytes{};
    for (std::size_t i = 0; i < N; ++i)
        bytes[i] = static_cast<unsigned char>(first + i);
    return bytes;
}

// The fresh-salt test also seals through here, so CheapSealSettings has to leave salt and nonce
// unset; fixed ones would make both seals equal.
std::string sealCheaply(const std::string& plaintext, const std::string& passphrase) {
    return StrongCipher::Seal(plaintext, SecretBytes(passphrase), CheapSealSettings());
}

// Passes no settings, so Unseal's own default limits apply. Tests that need other limits call
// Unseal directly or go through refusesWithin.
std::string unseal(const std::string& text, const std::string& passphrase) {
    return StrongCipher::Unseal(text, SecretBytes(passphrase));
}

// Splits at CR LF only; a lone line feed stays inside its line. A final line break adds no empty
// line, so "a\r\n" gives one line and "a\r\nb" gives two.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    // Keeps a last line that has no line break behind it, which would otherwise be lost.
    if (at < text.size())
        lines.push_back(text.substr(at));
    return lines;
}

// Ends every line with CR LF, the last one too, so it undoes splitLines exactly only for a text
// that itself ends in a line break, as a sealed text does.
std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// The armour written out from its description, apart from the code under test.
std::string armourByHand(const std::string& message) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string base64;
    // Takes three bytes at a time into a 24-bit group, the first byte highest. Bytes beyond the
    // end count as zero, so the group is always full when it is cut into four 6-bit digits.
    for (std::size_t at = 0; at < message.size(); at += 3) {
        std::uint32_t group = 0;
        for (std::size_t i = 0; i < 3; ++i)
            group = group << 8 | (at + i < message.size() ? static_cast<unsigned char>(message[at + i]) : 0u);
        // n bytes need n + 1 Base64 characters and the rest is padding. A lone 'a' (0x61) gives
        // the group 0x610000 and present = 2: digits 24 and 16 are "YQ", followed by "==".
        const std::size_t present = std::min<std::size_t>(3, message.size() - at) + 1;
        for (std::size_t i = 0; i < 4; ++i)
            base64 += i < present ? alphabet[(group >> (18 - 6 * i)) & 63] : '=';
    }
    std::vector<std::string> lines{"-----BEGIN PIXTARN-----"};
    // Body lines hold 64 characters and only the last may be shorter. Since the loop stops at the
    // exact end, 256 characters give four lines and no empty fifth one.
    for (std::size_t at = 0; at < base64.size(); at += 64)
        lines.push_back(base64.substr(at, 64));
    lines.push_back("-----END PIXTARN-----");
    return joinLines(lines);
}

// Decodes the armour without a passphrase, through the parser under test. The argument must be a
// block that parser accepts, so the tampering helpers call it on the untouched text and change the
// bytes afterwards.
std::string messageOf(const std::string& armoured) {
    return StrongCipher::ReadSealedText(armoured).Bytes;
}

// From 0 the text holds a zero byte as well, from 1 it doesn't. Either way it contains a lone CR
// and a lone LF besides the real line breaks, which sealing must not normalise. The counter is an
// int because an unsigned char could never exceed 255 and the loop would not end.
std::string allByteValues(int from) {
    std::string text;
    for (int code = from; code <= 255; ++code)
        text.push_back(static_cast<char>(code));
    return text + "\r\nzweite Zeile\r\n";
}

// Checks reading alone against a foreign result; a mistake made alike in Seal and Unseal would
// pass every round trip but fail here.
TEST(StrongCipher, DecryptsTheKnownAnswerMadeByAnotherImplementation) {
    EXPECT_EQ(unseal(knownAnswer(), kKnownPassphrase), kKnownPlaintext);
}

TEST(StrongCipher, ProducesTheKnownAnswerByteForByteWithItsSaltAndNonce) {
    // Only salt and nonce are set. Both cost values stay at their defaults and are written into
    // the header, so changing a default breaks this comparison with the stored file.
    SealSettings settings;
    settings.Salt = countingFrom<16>(0x10);
    settings.Nonce = countingFrom<24>(0xA0);
    // The known answer has no line break behind its END line, as sealed texts had before they got one.
    EXPECT_EQ(StrongCipher::Seal(kKnownPlaintext, SecretBytes(kKnownPassphrase), settings), knownAnswer() + "\r\n");
}

TEST(StrongCipher, RoundTripsEveryByteValueAndEveryLengthAcrossLineBorders) {
    std::vector<std::string> texts{"", allByteValues(1), allByteValues(0), std::string(1000, '\0'), "\r\n\r\n"};
    // The message is 69 bytes longer than the text (53 header, 16 tag), so these lengths give 70
    // to 169 bytes. That covers each padding case, and lines filled exactly: at 48 bytes a line,
    // length 27 gives 96 bytes or two full lines, and length 75 gives 144 or three.
    for (std::size_t length = 1; length <= 100; ++length)
        texts.push_back(allByteValues(1).substr(0, length));
    for (const std::string& text : texts) {
        SCOPED_TRACE("length " + std::to_string(text.size()));
        const std::string sealed = sealCheaply(text, "Passphrase mit \xC4");
        EXPECT_EQ(unseal(sealed, "Passphrase mit \xC4"), text);
        // SealedLength must be exact and not just an upper bound, since the length limit for
        // sealing is searched with it further down.
        EXPECT_EQ(sealed.size(), StrongCipher::SealedLength(text.size()));
        EXPECT_EQ(sealed, armourByHand(messageOf(sealed)));
        // The ciphertext is as long as the text, with no block padding, so the message length
        // gives the text length away and can be checked by plain addition.
        EXPECT_EQ(messageOf(sealed).size(), StrongCipher::kHeaderBytes + text.size() + StrongCipher::kTagBytes);
    }
}

TEST(StrongCipher, SealingTwiceDrawsFreshSaltAndNonce) {
    const SealedMessage first = StrongCipher::ReadSealedText(sealCheaply("gleicher Text", "gleich"));
    const SealedMessage second = StrongCipher::ReadSealedText(sealCheaply("gleicher Text", "gleich"));
    // Both fields are compared separately, since one fresh value would be enough to make the two
    // sealed texts differ.
    EXPECT_NE(first.Salt, second.Salt);
    EXPECT_NE(first.Nonce, second.Nonce);
}

TEST(StrongCipher, ReadsTheHeaderFieldsAsWritten) {
    SealSettings settings = CheapSealSettings();
    // Both costs differ from 1 and from each other, so swapped fields or a wrong byte order would
    // show in the header bytes.
    settings.OpsLimit = 2;
    settings.MemLimitKiB = 64;
    settings.Salt = countingFrom<16>(1);
    settings.Nonce = countingFrom<24>(100);
    const std::string sealed = StrongCipher::Seal("abc", SecretBytes(std::string("x")), settings);
    const std::string message = messageOf(sealed);
    // Pins the layout: "PXT", a version byte at 3, an algorithm byte at 4, then passes at 5 and
    // KiB at 9 as four bytes each, lowest first, so 64 is 40 00 00 00. Salt follows at 13 and
    // nonce at 29. The explicit length 13 is needed because the literal contains zero bytes and
    // would otherwise end at the first.
    EXPECT_EQ(message.substr(0, 13), std::string("PXT\x01\x01\x02\0\0\0\x40\0\0\0", 13));
    const SealedMessage read = StrongCipher::ReadSealedText(sealed);
    EXPECT_EQ(read.OpsLimit, 2u);
    EXPECT_EQ(read.MemLimitKiB, 64u);
    EXPECT_EQ(read.Salt, *settings.Salt);
    EXPECT_EQ(read.Nonce, *settings.Nonce);
}

TEST(StrongCipher, RefusesEveryWrongPassphrase) {
    const std::string sealed = sealCheaply("geheim", "Sommerregen");
    // Near misses show that a passphrase is taken byte for byte: no case folding, no trimming of
    // spaces or line breaks, no prefix match. The empty one is refused as a wrong passphrase here,
    // while Seal rejects it with a message of its own.
    for (const std::string wrong : {"sommerregen", "Sommerrege", "Sommerregen ", "", "Sommerregen\r\n"}) {
        SCOPED_TRACE(wrong);
        try {
            unseal(sealed, wrong);
            ADD_FAILURE() << "accepted";
        } catch (const WrongPassphraseError& error) {
            EXPECT_STREQ(error.what(),
                         "Der Text konnte nicht entschlüsselt werden: falsche Passphrase oder veränderter Text.");
        }
    }
}

// The kinds of error a refusal is sorted into. Broken also takes in WrongPassphraseError, which
// derives from SealBrokenError.
enum class Refusal { Broken, Limits, NoBlock };

// One way to spoil a sealed text. The change gets the whole armoured text and returns the spoilt
// one, so that changes to bytes and changes to lines fit in the same table.
struct Tampering {
    const char* what;
    std::function<std::string(const std::string& armoured)> change;
    Refusal expected;
};

// Turns a change of raw bytes into a change of the armoured text. The bytes are armoured afresh,
// so Base64 and markers stay well formed and the refusal has to come from the header checks or the
// tag. The change is captured by value because the returned function outlives the call.
std::function<std::string(const std::string&)> inMessage(std::function<void(std::string&)> change) {
    return [change](const std::string& armoured) {
        std::string message = messageOf(armoured);
        change(message);
        return armourByHand(message);
    };
}

std::function<std::string(const std::string&)> inLines(std::function<void(std::vector<std::string>&)> change) {
    return [change](const std::string& armoured) {
        std::vector<std::string> lines = splitLines(armoured);
        change(lines);
        return joinLines(lines);
    };
}

// Writes the lowest byte first, as the header stores its limits: (1u << 20) + 1 is 0x00100001 and
// becomes 01 00 10 00. The message must already reach at least four bytes past the offset.
void setUint32(std::string& message, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i)
        message[at + i] = static_cast<char>(value >> (8 * i));
}

// Unseals and compares the kind of error with the expected one. An accepted text is a failure too,
// reported by its length alone, and an exception of another type leaves the function and fails the
// test.
void refusesWithin(const std::string& text, const std::string& passphrase, const SealSettings& settings,
                   Refusal expected) {
    try {
        const std::string plaintext = StrongCipher::Unseal(text, SecretBytes(passphrase), settings);
        ADD_FAILURE() << "accepted, gave " << plaintext.size() << " bytes";
    } catch (const SealBrokenError& error) {
        EXPECT_EQ(expected, Refusal::Broken) << error.what();
    } catch (const SealLimitsError& error) {
        EXPECT_EQ(expected, Refusal::Limits) << error.what();
    } catch (const NoSealedTextError& error) {
        EXPECT_EQ(expected, Refusal::NoBlock) << error.what();
    }
}

void refuses(const std::string& text, const std::string& passphrase, Refusal expected) {
    refusesWithin(text, passphrase, {}, expected);
}

TEST(StrongCipher, RefusesEveryTampering) {
    // Fields are hit by offset: costs at 5 and 9, salt from 13, nonce from 29 to 52, ciphertext
    // from 53. Values that stay within the limits but differ from the sealed ones end as Broken,
    // as do those below the least allowed (0 passes, 7 KiB); only values above a maximum (11
    // passes, 1048577 KiB) count as Limits.
    const Tampering tamperings[] = {
        {"magic", inMessage([](std::string& m) { m[0] = 'Q'; }), Refusal::Broken},
        {"version", inMessage([](std::string& m) { m[3] = 2; }), Refusal::Broken},
        {"algorithm", inMessage([](std::string& m) { m[4] = 2; }), Refusal::Broken},
        {"opslimit", inMessage([](std::string& m) { m[5] = 2; }), Refusal::Broken},
        {"opslimit zero", inMessage([](std::string& m) { m[5] = 0; }), Refusal::Broken},
        {"memlimit", inMessage([](std::string& m) { m[9] = 9; }), Refusal::Broken},
        {"memlimit below Argon2id's least", inMessage([](std::string& m) { m[9] = 7; }), Refusal::Broken},
        {"salt", inMessage([](std::string& m) { m[13] ^= 1; }), Refusal::Broken},
        {"nonce", inMessage([](std::string& m) { m[52] ^= 0x80; }), Refusal::Broken},
        {"ciphertext", inMessage([](std::string& m) { m[60] ^= 1; }), Refusal::Broken},
        {"tag", inMessage([](std::string& m) { m.back() ^= 1; }), Refusal::Broken},
        {"last byte cut", inMessage([](std::string& m) { m.pop_back(); }), Refusal::Broken},
        {"byte appended", inMessage([](std::string& m) { m.push_back('x'); }), Refusal::Broken},
        {"header alone", inMessage([](std::string& m) { m.resize(StrongCipher::kHeaderBytes); }), Refusal::Broken},
        {"opslimit above the limit", inMessage([](std::string& m) { setUint32(m, 5, 11); }), Refusal::Limits},
        {"memlimit above the limit", inMessage([](std::string& m) { setUint32(m, 9, (1u << 20) + 1); }),
         Refusal::Limits},
        {"opslimit at its largest", inMessage([](std::string& m) { setUint32(m, 5, 0xFFFFFFFF); }), Refusal::Limits},
        {"Base64 line cut by four", inLines([](auto& lines) { lines[1].resize(60); }), Refusal::Broken},
        {"Base64 line cut by one", inLines([](auto& lines) { lines[2].pop_back(); }), Refusal::Broken},
        {"Base64 line missing", inLines([](auto& lines) { lines.erase(lines.begin() + 2); }), Refusal::Broken},
        {"Base64 lines swapped", inLines([](auto& lines) { std::swap(lines[1], lines[2]); }), Refusal::Broken},
        {"character outside Base64", inLines([](auto& lines) { lines[1][10] = '*'; }), Refusal::Broken},
        {"padding removed", inLines([](auto& lines) { lines[lines.size() - 2].pop_back(); }), Refusal::Broken},
        // Behind the body the message is whole and the tag holds: only reading the body to its end refuses these.
        {"characters after the padding", inLines([](auto& lines) { lines[lines.size() - 2] += "#!"; }),
         Refusal::Broken},
        {"Base64 after the padding", inLines([](auto& lines) { lines[lines.size() - 2] += "QUFB"; }), Refusal::Broken},
        {"space after the padding", inLines([](auto& lines) { lines[lines.size() - 2] += ' '; }), Refusal::Broken},
        {"byte 0 after the padding", inLines([](auto& lines) { lines[lines.size() - 2] += '\0'; }), Refusal::Broken},
        {"a line of text before END", inLines([](auto& lines) {
             lines.insert(lines.end() - 1, "Gr\xFC\xDF"
                                           "e");
         }),
         Refusal::Broken},
        {"END line missing", inLines([](auto& lines) { lines.pop_back(); }), Refusal::Broken},
        {"END line changed", inLines([](auto& lines) { lines.back().pop_back(); }), Refusal::Broken},
        {"BEGIN line missing", inLines([](auto& lines) { lines.erase(lines.begin()); }), Refusal::NoBlock},
        {"BEGIN line indented", inLines([](auto& lines) { lines[0] = " " + lines[0]; }), Refusal::NoBlock},
    };
    // 122 bytes of plaintext: a message of 191 bytes, four Base64 lines, the last with one padding character.
    const std::string sealed = sealCheaply(std::string(122, 'a'), "richtig");
    ASSERT_EQ(splitLines(sealed).size(), 6u);
    // 26 counts back over the final line break (2), the END marker (21) and the three characters
    // compared. Without padding here, "padding removed" would cut a data character and test
    // something else.
    ASSERT_EQ(sealed.substr(sealed.size() - 26, 3), "=\r\n");
    for (const Tampering& tampering : tamperings) {
        SCOPED_TRACE(tampering.what);
        const std::string changed = tampering.change(sealed);
        // Guards against a change that changes nothing, for example writing 2 into a field that
        // already holds 2; the text would then rightly be accepted.
        ASSERT_NE(changed, sealed);
        refuses(changed, "richtig", tampering.expected);
    }
}

TEST(StrongCipher, RefusesEverySingleChangedByteOfTheMessage) {
    const std::string sealed = sealCheaply("kurz", "richtig");
    const std::string message = messageOf(sealed);
    for (std::size_t at = 0; at < message.size(); ++at) {
        // Flips the lowest and the highest bit of each byte. "kurz" makes a message of 53 + 4 + 16
        // = 73 bytes, so this loop unseals 146 times, which is why the text is short and the
        // sealing cheap.
        for (const int flip : {0x01, 0x80}) {
            SCOPED_TRACE("byte " + std::to_string(at) + " xor " + std::to_string(flip));
            std::string changed = message;
            changed[at] = static_cast<char>(changed[at] ^ flip);
            // Only the two limit fields can ask for more than is allowed; every other change is an altered text.
            const std::uint32_t ops =
                StrongCipher::ReadSealedText(sealed).OpsLimit ^ (at >= 5 && at < 9 ? flip << 8 * (at - 5) : 0);
            // Works out the limit that the changed header will ask for, by moving the flip to its
            // place in the number. At byte 11, 0x80 becomes 0x800000, or 8388608 KiB, which is
            // above the 1048576 allowed, so Limits is expected there and not Broken.
            const std::uint32_t mem =
                StrongCipher::ReadSealedText(sealed).MemLimitKiB ^ (at >= 9 && at < 13 ? flip << 8 * (at - 9) : 0);
            const bool aboveLimits = ops > StrongCipher::kMaxOpsLimit || mem > StrongCipher::kMaxMemLimitKiB;
            refuses(armourByHand(changed), "richtig", aboveLimits ? Refusal::Limits : Refusal::Broken);
        }
    }
}

// Lowers only what is accepted, not the cost that a text sealed with these settings would get.
SealSettings lowLimits() {
    SealSettings settings;
    settings.MaxOpsLimit = 2;
    settings.MaxMemLimitKiB = 64;
    return settings;
}

TEST(StrongCipher, LimitsAreCheckedAtTheirBorders) {
    struct Row {
        std::uint32_t ops, memKiB;
        Refusal expected; // NoBlock stands for accepted here
        SealSettings settings;
    };
    // The maxima themselves are accepted and the next value up is refused, for the default limits
    // (10 passes, 1 GiB) and for lowered ones alike. Values below the least are Broken under both.
    // CheckLimits gets numbers and no passphrase, so the 1 GiB row costs no key derivation.
    const Row rows[] = {{1, 8, Refusal::NoBlock, {}},
                        {10, 8, Refusal::NoBlock, {}},
                        {1, 1u << 20, Refusal::NoBlock, {}},
                        {11, 8, Refusal::Limits, {}},
                        {1, (1u << 20) + 1, Refusal::Limits, {}},
                        {0, 8, Refusal::Broken, {}},
                        {1, 7, Refusal::Broken, {}},
                        {0xFFFFFFFF, 0xFFFFFFFF, Refusal::Limits, {}},
                        {2, 64, Refusal::NoBlock, lowLimits()},
                        {3, 64, Refusal::Limits, lowLimits()},
                        {2, 65, Refusal::Limits, lowLimits()},
                        {0, 64, Refusal::Broken, lowLimits()}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.ops) + " passes, " + std::to_string(row.memKiB) + " KiB, at most " +
                     std::to_string(row.settings.MaxOpsLimit) + " over " + std::to_string(row.settings.MaxMemLimitKiB));
        Refusal got = Refusal::NoBlock;
        try {
            StrongCipher::CheckLimits(row.ops, row.memKiB, row.settings);
        } catch (const SealLimitsError&) {
            got = Refusal::Limits;
        } catch (const SealBrokenError&) {
            got = Refusal::Broken;
        }
        EXPECT_EQ(got, row.expected);
    }
}

TEST(StrongCipher, TheLimitMessageNamesWhatWasAskedAndWhatIsAllowed) {
    const struct {
        SealSettings settings;
        const char* allowed;
    } rows[] = {{{}, "10 Durchgänge über 1 GiB."}, {lowLimits(), "2 Durchgänge über 64 KiB."}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.allowed);
        try {
            // 2u << 20 is 2097152 KiB, so both numbers exceed both sets of limits. The amount
            // asked for is always printed in KiB, while the allowed one turns into GiB when it
            // comes out even.
            StrongCipher::CheckLimits(12, 2u << 20, row.settings);
            ADD_FAILURE() << "accepted";
        } catch (const SealLimitsError& error) {
            EXPECT_EQ(std::string(error.what()), std::string("Der verschlüsselte Text verlangt eine zu aufwendige "
                                                             "Schlüsselableitung (12 Durchgänge über 2097152 KiB "
                                                             "Speicher); angenommen werden höchstens ") +
                                                     row.allowed);
        }
    }
}

// Lowered limits refuse the known answer's 256 MiB before any key is derived, and still read what keeps within.
TEST(StrongCipher, UnsealingKeepsWithinTheLimitsItIsGiven) {
    refusesWithin(knownAnswer(), kKnownPassphrase, lowLimits(), Refusal::Limits);
    SealSettings settings = CheapSealSettings();
    settings.OpsLimit = 2;
    settings.MemLimitKiB = 64;
    const std::string sealed = StrongCipher::Seal("innerhalb", SecretBytes(std::string("pass")), settings);
    EXPECT_EQ(StrongCipher::Unseal(sealed, SecretBytes(std::string("pass")), lowLimits()), "innerhalb");
    // One KiB above the lowered maximum. Sealing still works because the lowered limits are handed
    // only to the unsealing call.
    settings.MemLimitKiB = 65;
    refusesWithin(StrongCipher::Seal("darüber", SecretBytes(std::string("pass")), settings), "pass", lowLimits(),
                  Refusal::Limits);
}

TEST(StrongCipher, FindsTheBlockAmongOtherLinesAndWithLineFeedsAlone) {
    const std::string sealed = sealCheaply("mitten drin", "pass");
    // Rebuilds the block with bare line feeds, as a text that has lost its carriage returns would
    // arrive.
    std::string withLineFeeds;
    for (const std::string& line : splitLines(sealed))
        withLineFeeds += line + "\n";
    const std::string texts[] = {"Vorwort\r\n" + sealed + "\r\nNachwort", withLineFeeds, sealed + "\r\n"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(StrongCipher::HoldsSealedText(text));
        EXPECT_EQ(unseal(text, "pass"), "mitten drin");
    }
    // The BEGIN marker must fill its line: text before it or even one space behind it means there
    // is no block. The END marker is treated more leniently, as the next test shows.
    EXPECT_FALSE(StrongCipher::HoldsSealedText("Vorwort -----BEGIN PIXTARN-----\r\nabc"));
    EXPECT_FALSE(StrongCipher::HoldsSealedText("-----BEGIN PIXTARN----- \r\nabc"));
    EXPECT_FALSE(StrongCipher::HoldsSealedText("ein ganz gewöhnlicher Text"));
}

// Texts as they come back: revealed in full with the picture's leftover bytes, from a Windows editor, sealed
// before the armour ended with a line break.
TEST(StrongCipher, ReadsTheBlockUpToItsEndMarkerWhateverFollows) {
    const std::string sealed = sealCheaply("mitten drin", "pass");
    ASSERT_TRUE(sealed.ends_with("\r\n-----END PIXTARN-----\r\n"));
    // Drops the final CR LF so that the rows can put bytes directly behind the END marker.
    const std::string withoutFinalBreak = sealed.substr(0, sealed.size() - 2);
    // Rows with zero bytes build their strings with an explicit length; without it each would stop
    // at its first zero and the leftovers would never be tested.
    const struct {
        const char* what;
        std::string text;
    } rows[] = {
        {"as sealed", sealed},
        {"leftover bytes with zeros behind the line break", sealed + std::string("\0\x01\xFF\0abc\n\0", 9)},
        {"leftover bytes on the END line itself", withoutFinalBreak + std::string("\0\0\x7F\xC3garbage", 11)},
        {"a byte 0 right behind END", withoutFinalBreak + std::string(1, '\0')},
        {"sealed before the final line break", withoutFinalBreak},
        {"UTF-8 byte-order mark before BEGIN", "\xEF\xBB\xBF" + sealed},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_TRUE(StrongCipher::HoldsSealedText(row.text));
        EXPECT_EQ(unseal(row.text, "pass"), "mitten drin");
    }
    // A byte-order mark is skipped only directly before the marker; with an x in between, BEGIN no
    // longer starts its line.
    EXPECT_FALSE(StrongCipher::HoldsSealedText("\xEF\xBB\xBFx-----BEGIN PIXTARN-----\r\nabc"));
}

// The passphrase is named only where the block is whole and only the tag fails.
TEST(StrongCipher, AWholeBlockWithTheWrongPassphraseSpeaksOfThePassphrase) {
    const std::string sealed = sealCheaply("geheim", "richtig");
    const std::string damaged =
        "Der verschlüsselte Block ist beschädigt oder unvollständig und kann nicht entschlüsselt werden.";
    const std::string wrong = "Der Text konnte nicht entschlüsselt werden: falsche Passphrase oder veränderter Text.";
    // Every row but the first uses the right passphrase, so blaming the passphrase there would
    // mislead the user.
    const struct {
        const char* what;
        std::string text, passphrase, message;
    } rows[] = {
        {"wrong passphrase", sealed, "falsch", wrong},
        {"END line missing", sealed.substr(0, sealed.rfind("-----END")), "richtig", damaged},
        {"Base64 broken", inLines([](auto& lines) { lines[1][3] = '*'; })(sealed), "richtig", damaged},
        {"another version", inMessage([](std::string& m) { m[3] = 2; })(sealed), "richtig", damaged},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        try {
            unseal(row.text, row.passphrase);
            ADD_FAILURE() << "accepted";
        } catch (const SealBrokenError& error) {
            EXPECT_EQ(error.what(), row.message);
            // Catching the base class lets all rows share one handler; the cast then checks that
            // the derived type goes with the passphrase message and with no other. refusesWithin
            // can't see this difference, as it counts both as Broken.
            EXPECT_EQ(dynamic_cast<const WrongPassphraseError*>(&error) != nullptr, row.message == wrong);
        }
    }
}

// Returns the message of the refusal, or "accepted", which matches none of the expected messages
// and so fails the comparison.
std::string sealRefusal(const std::string& plaintext, const std::string& passphrase) {
    try {
        StrongCipher::Seal(plaintext, SecretBytes(passphrase), CheapSealSettings());
    } catch (const PixtarnError& error) {
        return error.what();
    }
    return "accepted";
}

TEST(StrongCipher, SealRefusesAnEmptyPassphraseAndATextTooLongToReadBack) {
    EXPECT_EQ(sealRefusal("Text", ""), "Die Passphrase darf nicht leer sein.");
    std::uint64_t fits = 0, tooLong = kMaxTextFileBytes;
    // Bisects for the shortest text that is too long. Throughout, a text of length fits stays
    // within the file limit once sealed and one of length tooLong does not, so the loop ends with
    // the two next to each other. This needs SealedLength to grow steadily with its argument.
    while (tooLong - fits > 1) {
        const std::uint64_t middle = fits + (tooLong - fits) / 2;
        (StrongCipher::SealedLength(middle) <= kMaxTextFileBytes ? fits : tooLong) = middle;
    }
    // Uses the very first refused length, so an off-by-one in the check would show. The armour
    // adds about three eighths, so with a limit of 256 MiB this string takes roughly 186 MiB.
    EXPECT_EQ(sealRefusal(std::string(tooLong, 'x'), "pass"),
              "Der Text ist zu lang für die sichere Verschlüsselung: verschlüsselt wäre er länger als 256 MiB.");
}

TEST(SecretBytes, HoldsItsBytesAndMovesThemWithoutCopies) {
    SecretBytes first(std::string_view("geheim"));
    EXPECT_EQ(first.view(), "geheim");
    // Noted before the move: the same address afterwards proves that the buffer itself changed
    // hands and no second copy of the secret was left behind.
    const unsigned char* held = first.data();
    SecretBytes second(std::move(first));
    EXPECT_EQ(second.data(), held);
    EXPECT_EQ(second.view(), "geheim");
    EXPECT_TRUE(SecretBytes(4).view() == std::string_view("\0\0\0\0", 4));
    // Must be longer than the small buffer inside std::string, so that the characters lie in
    // separately allocated memory.
    std::string text = "geheimer Schlüssel, länger als ein kurzer Puffer";
    const char* buffer = text.data();
    const std::size_t capacity = text.capacity();
    WipeString(text);
    EXPECT_TRUE(text.empty());
    // Looks at the old memory over its full capacity, not just the former length. This relies on
    // WipeString emptying the string without releasing its buffer; otherwise the pointer would
    // dangle.
    EXPECT_EQ(std::string(buffer, capacity), std::string(capacity, '\0'));
}

} // namespace
