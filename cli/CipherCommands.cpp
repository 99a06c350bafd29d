#include "cli/CipherCommands.h"

#include "cipher/RoundTripCheck.h"
#include "cipher/SecretBytes.h"
#include "platform/PixtarnError.h"
#include "platform/TextFile.h"

namespace {

// The window's warning, as a refusal: the command line cannot ask back.
void refuseLossyEncryption(const CommandRun& run, const std::string& text, const std::string& key) {
    if (run.Args.Has("--allow-lossy"))
        return;
    const RoundTripCheck check = KManage::CheckRoundTrip(text, key);
    if (check.Exact())
        return;
    std::string problem;
    for (const std::string& reason : LossyEncryptionReasons(check, CipherSetting::CommandLine))
        problem += (problem.empty() ? "" : " ") + reason;
    const std::string uniform = NormaliseLineBreaks(text);
    if (uniform != text && KManage::CheckRoundTrip(uniform, key).ChangedCharacters == 0)
        problem += " Die Ursache sind Zeilenumbrüche ohne CR; --crlf macht sie einheitlich und vermeidet das.";
    throw PixtarnError(problem + " Mit --allow-lossy wird trotzdem verschlüsselt");
}

void cipher(const CommandRun& run, bool encrypting) {
    const SecretSource keySource = SecretSourceFor(run);
    std::string text = run.Files.ReadText(run.Args.Arguments[0]);
    const WipeOnExit textWiped(text);
    ApplyCrlfOption(run, text);
    if (run.Args.Has("--crlf") && text.size() > kMaxTextFileBytes)
        throw PixtarnError("Mit einheitlichen Zeilenumbrüchen ist der Text " + std::to_string(text.size()) +
                           " Byte lang; erlaubt sind höchstens " + std::to_string(kMaxTextFileBytes) + " Byte");
    std::string key = ReadKey(keySource);
    const WipeOnExit keyWiped(key);
    KManage manage;
    if (encrypting) {
        refuseLossyEncryption(run, text, key);
        manage.EncryptText(text, key);
    } else {
        manage.DecryptText(text, key);
    }
    run.Files.WriteText(text, run.Args.Arguments[1]);
}

} // namespace

void EncryptCommand(const CommandRun& run) {
    cipher(run, true);
}

void DecryptCommand(const CommandRun& run) {
    cipher(run, false);
}

void SealCommand(const CommandRun& run) {
    std::string text = run.Files.ReadText(run.Args.Arguments[0]);
    const WipeOnExit textWiped(text);
    const SecretBytes passphrase = ReadPassphrase(SecretSourceFor(run), true);
    WarnOfWeakPassphrase(run, passphrase);
    run.Files.WriteText(KManage::SealText(text, passphrase, run.Seal), run.Args.Arguments[1]);
}

void UnsealCommand(const CommandRun& run) {
    const std::string text = run.Files.ReadText(run.Args.Arguments[0]);
    // A text without a sealed block is refused before anyone is asked for a passphrase.
    KManage::CheckSealedText(text);
    const SecretBytes passphrase = ReadPassphrase(SecretSourceFor(run), false);
    std::string plain = KManage::UnsealText(text, passphrase, run.Seal);
    const WipeOnExit plainWiped(plain);
    run.Files.WriteText(plain, run.Args.Arguments[1]);
}
