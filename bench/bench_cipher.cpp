#include "bench/BenchRatio.h"
#include "cipher/StrongCipher.h"
#include "cipher/UKTxtVerschluesseln.h"

#include <sodium.h>

#include <array>
#include <random>
#include <string>

namespace {

constexpr std::size_t kTextBytes = 10 * 1000 * 1000;

// Words of German text with a line break every few dozen characters, umlauts included.
std::string germanText() {
    const char* const words[] = {"Der",    "Text",    "wird",      "im",  "Bild",  "versteckt", "und", "später",
                                 "wieder", "gelesen", "Schlüssel", "für", "Größe", "Ähnlich",   "ganz"};
    std::mt19937 random(7);
    std::string text;
    text.reserve(kTextBytes + 16);
    std::size_t lineLength = 0;
    while (text.size() < kTextBytes) {
        const std::string word = words[random() % std::size(words)];
        text += word;
        lineLength += word.size() + 1;
        if (lineLength > 60) {
            text += "\r\n";
            lineLength = 0;
        } else {
            text += ' ';
        }
    }
    text.resize(kTextBytes);
    return text;
}

template <bool encrypting> void cipherAgainstCopy(benchmark::State& state) {
    const std::string text = germanText();
    const std::string key = "Geheimschlüssel";
    std::string work;
    RunAgainstBaseline(
        state, [&] { work = text; },
        [&] {
            std::string copy = text;
            benchmark::DoNotOptimize(copy.data());
        },
        [&] {
            if (encrypting)
                KTxtVerschluesseln::EncryptText(work, key);
            else
                KTxtVerschluesseln::DecryptText(work, key);
            benchmark::DoNotOptimize(work.data());
        });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTextBytes));
}

BENCHMARK_TEMPLATE(cipherAgainstCopy, true)
    ->Name("EncryptText_10MB_vs_copy")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(cipherAgainstCopy, false)
    ->Name("DecryptText_10MB_vs_copy")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

constexpr std::size_t kSealedTextBytes = 1000 * 1000;

// The key derivation is the cost by design; the ratio shows what encryption and armour add to it.
template <bool sealing> void sealAgainstPwhash(benchmark::State& state) {
    const std::string text = germanText().substr(0, kSealedTextBytes);
    const SecretBytes passphrase(std::string_view("Kühle Brise über dem Hafen"));
    const SealSettings settings;
    const std::string sealed = sealing ? std::string() : StrongCipher::Seal(text, passphrase);
    std::array<unsigned char, 32> key{};
    const std::array<unsigned char, 16> salt{};
    RunAgainstBaseline(
        state,
        [&] {
            const int failed = crypto_pwhash(key.data(), key.size(), reinterpret_cast<const char*>(passphrase.data()),
                                             passphrase.size(), salt.data(), settings.OpsLimit,
                                             std::size_t{settings.MemLimitKiB} * 1024, crypto_pwhash_ALG_ARGON2ID13);
            benchmark::DoNotOptimize(failed);
            benchmark::DoNotOptimize(key.data());
        },
        [&] {
            const std::string result =
                sealing ? StrongCipher::Seal(text, passphrase) : StrongCipher::Unseal(sealed, passphrase);
            benchmark::DoNotOptimize(result.data());
        });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSealedTextBytes));
}

BENCHMARK_TEMPLATE(sealAgainstPwhash, true)
    ->Name("Seal_1MB_vs_crypto_pwhash")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(sealAgainstPwhash, false)
    ->Name("Unseal_1MB_vs_crypto_pwhash")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace
