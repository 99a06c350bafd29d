// The window's stealth hiding: the pane's text hidden in the view's picture with a passphrase, and read back.
#include "mainwindow/UFmStegano.h"

#include "mainwindow/ImageView.h"
#include "mainwindow/TGauge.h"
#include "mainwindow/TextPane.h"
#include "platform/PixtarnError.h"

#include <QMetaObject>
#include <QScopeGuard>

namespace {

const QString kHideTitle = QStringLiteral("Unauffällig verstecken");
const QString kRevealTitle = QStringLiteral("Unauffällig auslesen");

} // namespace

// The engine reports from its own thread; the gauge is set on the window's, in the order of the reports, and goes
// back to 0 whether the work ended or failed part-way.
std::string TFmStegano::runWithStealthGauge(const std::function<std::string(const KManage::StealthProgress&)>& work) {
    GStatus->SetMaxValue(100);
    const KManage::StealthProgress progress = [gauge = GStatus, shown = -1](int percent) mutable {
        if (percent == shown)
            return;
        shown = percent;
        QMetaObject::invokeMethod(
            gauge, [gauge, percent] { gauge->SetProgress(percent); }, Qt::QueuedConnection);
    };
    const auto gaugeBack = qScopeGuard([this] { GStatus->SetProgress(0); });
    return runBesideTheWindow([&] { return work(progress); });
}

// The pane's text goes into a copy of the view's picture, which replaces the view's once the work is done; a
// text beyond what hides unnoticed is refused before the passphrase is asked for. The text is the
// command's own: a command that comes in meanwhile lets go of the pane's bytes, which the work still reads.
void TFmStegano::CmdStealthHide() {
    const TBitmap& shown = pictureToWorkOn();
    std::string text = takePaneBytes();
    const WipeOnExit textWiped(text);
    KManage::CheckStealthFits(shown.Width(), shown.Height(), text.size());
    const std::optional<SecretBytes> passphrase = askPassphrase(true, kHideTitle);
    if (!passphrase)
        return;
    const EngineRun run(FRuns);
    TBitmap picture = ImCutOut->CurrentPicture();
    const SealSettings settings = FSealSettings;
    runWithStealthGauge([&](const KManage::StealthProgress& progress) {
        KManage::HideStealthText(picture, text, *passphrase, settings, progress);
        return std::string();
    });
    ImCutOut->SetPicture(std::move(picture));
    showPictureSize();
    FStatus->ShowRunTime(FRuns.Elapsed());
}

// The text found replaces the pane's as one step that Ctrl+Z takes back; a wrong passphrase, a changed picture
// and a picture without such a text give one message and change nothing.
void TFmStegano::CmdStealthReveal() {
    pictureToWorkOn();
    const std::optional<SecretBytes> passphrase = askPassphrase(false, kRevealTitle);
    if (!passphrase)
        return;
    const EngineRun run(FRuns);
    // A copy, which shares the pixels: a command that comes in meanwhile may replace the view's picture.
    const TBitmap picture = ImCutOut->CurrentPicture();
    const SealSettings settings = FSealSettings;
    std::string text = runWithStealthGauge([&](const KManage::StealthProgress& progress) {
        return KManage::RevealStealthText(picture, *passphrase, settings, progress);
    });
    const WipeOnExit textWiped(text);
    if (text.find('\0') != std::string::npos)
        throw RefusedInput("Der versteckte Text enthält ein Zeichen mit dem Code 0; alles dahinter ginge im "
                           "Textfeld verloren. pixtarn-cli reveal --stealth liest ihn vollständig in eine Datei.");
    showText(text);
    FStatus->ShowRunTime(FRuns.Elapsed());
}
