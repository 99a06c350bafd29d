// The properties each fuzz target checks on one input; the fuzzers and the tests replaying their findings share them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

using FuzzInput = std::span<const std::uint8_t>;

// Arbitrary bytes through the BMP reader, from memory and from a file; what it accepts survives a round trip.
void CheckBmpReader(FuzzInput input);
// Arbitrary bytes through the PNG reader, as they are and converted, from memory and from a file; what it accepts
// is written and read back unchanged, pixels and colour chunks alike.
void CheckPngReader(FuzzInput input);
// PNG files made around arbitrary rows, their check sums right: our row reader decides as libspng does and a
// well-formed file opens; a picture of the input's bytes is written and read back exactly by either reader.
void CheckPngRows(FuzzInput input);
// The bit-depth gate answers alike from memory and from a file, or refuses input too short to hold the field.
void CheckBmpGate(FuzzInput input);
// A text file is loaded exactly, decoded from UTF-8 where it is in UTF-8, its line breaks made uniform, and it is
// saved whole or not at all.
void CheckTextFile(FuzzInput input);
// Encrypting and decrypting never change the length and match a plain character-by-character walk.
void CheckCipher(FuzzInput input);
// A sealed text is read within low limits or refused with one of its three errors; what decrypts is exactly
// what sealing its plaintext again with the same parameters gives.
void CheckSealedText(FuzzInput input);
// Hiding then reading gives the text back as far as it fits, changing only the carrying bits.
void CheckHidingCodec(FuzzInput input);
// Reading a stealth text from any picture, raw or in a BMP or PNG file, with the input's passphrase finds nothing or
// a text; hiding refuses what it must, and a text that fits is hidden and read back, no colour value moving by more
// than one and no fourth byte at all; changed in a few values, the carrier gives the text or nothing.
void CheckStealthCodec(FuzzInput input);
// Inputs for CheckStealthCodec whose pictures carry a text hidden with their own passphrase, raw and as BMP and PNG
// files, so that the fuzzer starts past the check of the length, which arbitrary pictures hardly ever pass.
std::vector<std::vector<std::uint8_t>> StealthCodecSeeds();
