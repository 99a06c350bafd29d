// The window's text ciphers: encrypt and decrypt with a key, seal and unseal with a passphrase.
#include "mainwindow/UFmStegano.h"

#include "cipher/RoundTripCheck.h"
#include "dialogs/CentreOverMainWindow.h"
#include "dialogs/CodePage1252Validator.h"
#include "dialogs/MessageBox.h"
#include "dialogs/PassphraseDialog.h"
#include "dialogs/UFmKey.h"
#include "mainwindow/TextPane.h"
#include "platform/CodePage1252.h"
#include "platform/PixtarnError.h"

#include <QApplication>
#include <QEventLoop>
#include <QStringList>
#include <QThread>

#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace {

// Characters as the reader of a message recognises them: blanks and invisible ones by name or code.
QString characterNames(const std::string& characters) {
    QStringList names;
    for (const char byte : characters) {
        const auto code = static_cast<unsigned char>(byte);
        const QChar shown(CodePage1252::CharacterOf(code));
        if (code == ' ')
            names << QStringLiteral("Leerzeichen");
        else if (code == '\t')
            names << QStringLiteral("Tabulator");
        else if (!shown.isPrint() || shown.isSpace())
            names << QStringLiteral("Code %1").arg(code);
        else
            names << QString(shown);
    }
    return names.join(QStringLiteral(", "));
}

// A key or passphrase is typed as text and used as code page 1252 bytes; its edit lets no other character in.
std::string typedBytes(const QString& typed, const char* refusal) {
    std::optional<std::string> bytes = KeyBytes(typed);
    if (!bytes)
        throw RefusedInput(refusal);
    return std::move(*bytes);
}

} // namespace

bool TFmStegano::confirmLossyEncryption(const std::string& text, const std::string& key) {
    const RoundTripCheck check = KManage::CheckRoundTrip(text, key);
    if (check.Exact())
        return true;
    const QString names = characterNames(check.ChangedKinds);
    QStringList reasons;
    for (const std::string& reason : LossyEncryptionReasons(check, CipherSetting::Window, names.toStdString()))
        reasons << QString::fromStdString(reason);
    const QString problem = reasons.join(u'\n') + QStringLiteral("\n\nSoll der Text trotzdem verschlüsselt werden?");
    return MessageBox::question(this, QStringLiteral("Verschlüsseln"), problem, QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No) == QMessageBox::Yes;
}

void TFmStegano::cipherCommand(bool encrypting) {
    FmKey->setWindowTitle(encrypting ? QStringLiteral("Verschlüsseln") : QStringLiteral("Entschlüsseln"));
    if (MText->ByteCount() == 0)
        return;
    CentreOverMainWindow(FmKey, this);
    if (FmKey->exec() != TFmKey::kKeyAccepted)
        return;
    const std::string key = typedBytes(FmKey->GetKey(), TFmKey::kRefusedCharacterHint);
    if (key.empty())
        return;
    std::string text = paneBytes();
    const WipeOnExit textWiped(text);
    if (encrypting && !confirmLossyEncryption(text, key))
        return;
    if (encrypting)
        FManage.EncryptText(text, key);
    else
        FManage.DecryptText(text, key);
    if (text.empty())
        throw RefusedInput(encrypting ? "Der Text wurde nicht erfolgreich verschlüsselt"
                                      : "Der Text wurde nicht erfolgreich entschlüsselt");
    showText(text);
}

void TFmStegano::CmdEncrypt() {
    cipherCommand(true);
}

void TFmStegano::CmdDecrypt() {
    cipherCommand(false);
}

// Secure encryption.

std::optional<SecretBytes> TFmStegano::askPassphrase(bool sealing, const QString& title) {
    FmPassphrase->SetSealing(sealing);
    if (!title.isEmpty())
        FmPassphrase->setWindowTitle(title);
    CentreOverMainWindow(FmPassphrase, this);
    if (FmPassphrase->exec() != QDialog::Accepted)
        return std::nullopt;
    // The ordinary buffers the passphrase passed through are wiped.
    QString typed = FmPassphrase->TakePassphrase();
    std::string bytes = typedBytes(typed, PassphraseDialog::kRefusedCharacterHint);
    WipeBytes(typed.data(), static_cast<std::size_t>(typed.size()) * sizeof(QChar));
    SecretBytes passphrase(bytes);
    WipeString(bytes);
    return passphrase;
}

namespace {

// While the work runs, the pane's text is about to be replaced: a key held back until afterwards would land in
// the result, and a click would start a command on a text that is going away. So input is dropped, not held.
class InputDropper : public QObject {
public:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
        }
    }
};

} // namespace

std::string TFmStegano::runBesideTheWindow(const std::function<std::string()>& work) {
    std::string result;
    std::exception_ptr failure;
    QEventLoop loop;
    const std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            result = work();
        } catch (const PixtarnError& refusal) {
            // A wrong passphrase, a changed text, a picture without such a text: the command's own refusals,
            // shown like every other one.
            failure = std::make_exception_ptr(RefusedInput(refusal.what()));
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    InputDropper dropper;
    QCoreApplication::instance()->installEventFilter(&dropper);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    thread->start();
    loop.exec();
    thread->wait();
    // What arrived up to the end is dropped too, before the result is shown.
    QCoreApplication::processEvents();
    QCoreApplication::instance()->removeEventFilter(&dropper);
    QApplication::restoreOverrideCursor();
    if (failure)
        std::rethrow_exception(failure);
    return result;
}

// The result replaces the pane's text as one step that Ctrl+Z takes back; a refusal changes nothing.
void TFmStegano::sealCommand(bool sealing) {
    // A copy: a command that comes in during the work lets go of the pane's bytes. When sealing it is the secret.
    std::string text = paneBytes();
    const WipeOnExit textWiped(text);
    if (sealing && text.empty())
        return;
    // A pane without a sealed block is refused before anyone is asked for a passphrase.
    if (!sealing) {
        try {
            KManage::CheckSealedText(text);
        } catch (const PixtarnError& error) {
            throw RefusedInput(error.what());
        }
    }
    const std::optional<SecretBytes> passphrase = askPassphrase(sealing);
    if (!passphrase)
        return;
    const SealSettings settings = FSealSettings;
    std::string result = runBesideTheWindow([&] {
        return sealing ? KManage::SealText(text, *passphrase, settings)
                       : KManage::UnsealText(text, *passphrase, settings);
    });
    if (result.find('\0') != std::string::npos) {
        WipeString(result);
        throw RefusedInput("Der entschlüsselte Text enthält ein Zeichen mit dem Code 0; alles dahinter ginge im "
                           "Textfeld verloren. pixtarn-cli unseal entschlüsselt ihn vollständig in eine Datei.");
    }
    showText(result);
    if (!sealing)
        WipeString(result);
}

void TFmStegano::CmdSeal() {
    sealCommand(true);
}

void TFmStegano::CmdUnseal() {
    sealCommand(false);
}
