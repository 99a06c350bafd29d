// The window's file commands: open and save pictures and texts, from the menus or dropped on the window.
#include "mainwindow/UFmStegano.h"

#include "dialogs/MessageBox.h"
#include "mainwindow/FileChooser.h"
#include "mainwindow/ImageView.h"
#include "mainwindow/StartArguments.h"
#include "mainwindow/TGauge.h"
#include "mainwindow/TextPane.h"
#include "platform/PixtarnError.h"
#include "platform/TextFile.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace {

// Built when first asked for: the chooser's filters live in another file, whose constants may not be made yet
// while this file's are.
QString openPictureFilters() {
    return QStringLiteral("Bilder (*.bmp *.png);;") + FileChooser::kBitmapFilter + QStringLiteral(";;") +
           FileChooser::kPngFilter + QStringLiteral(";;Fotos (*.jpg *.jpeg *.webp *.gif *.tif *.tiff)");
}
QString savePictureFilters() {
    return FileChooser::kBitmapFilter + QStringLiteral(";;") + FileChooser::kPngFilter;
}
const QString kTextFilter = QStringLiteral("Text (*.txt)");

bool takesDropped(const QUrl& url) {
    if (!url.isLocalFile())
        return false;
    const QString path = url.toLocalFile();
    return PictureDocument::IsPictureName(path) || QFileInfo(path).suffix().toLower() == QStringLiteral("txt");
}

} // namespace

void TFmStegano::OpenPicture() {
    const QString path = OpDia->Choose(openPictureFilters(), QString());
    if (!path.isEmpty())
        loadPicture(path);
}

void TFmStegano::runFileWork(const std::function<void(const FileProgress&)>& work) {
    const EngineRun run(FRuns);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // The gauge goes back to where a stopped hide left it, which the next hide goes on from.
    const auto restore = qScopeGuard([this, maximum = GStatus->MaxValue(), progress = GStatus->Progress()] {
        QApplication::restoreOverrideCursor();
        GStatus->SetMaxValue(maximum);
        GStatus->SetProgress(progress);
    });
    work([this](std::uint64_t done, std::uint64_t total) {
        if (GStatus->isHidden() || total == 0)
            FRuns.Report();
        else
            checkProgress(static_cast<std::uint32_t>(std::min<std::uint64_t>(done, total) * 1000 / total));
    });
}

void TFmStegano::loadPicture(const QString& path) {
    const auto mayConvert = [this] {
        // The question is no part of the wait.
        QApplication::restoreOverrideCursor();
        const auto busyAgain = qScopeGuard([] { QApplication::setOverrideCursor(Qt::BusyCursor); });
        return MessageBox::question(this, QStringLiteral("Pixtarn"), QString::fromUtf8(kPngConversionQuestion),
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
    };
    std::optional<PictureDocument::OpenedFile> file;
    runFileWork([&](const FileProgress& progress) { file = PictureDocument::Read(path, mayConvert, progress); });
    if (!file)
        return;
    const TBitmap& picture = file->File.Picture;
    checkViewSize(picture.Width(), picture.Height());
    fixView();
    ImCutOut->resize(picture.Width(), picture.Height());
    ImCutOut->SetPicture(picture);
    // A new picture is seen from its top-left corner, wherever the last one was scrolled to.
    SBScroll->ensureVisible(0, 0, 0, 0);
    FDocument.Opened(*file);
    FPictureName = QFileInfo(path).fileName();
    showPictureSize();
    if (file->IsPhoto)
        showPhotoNote(picture);
}

void TFmStegano::showPhotoNote(const TBitmap& photo) {
    MessageBox::information(this, QStringLiteral("Pixtarn"),
                            QStringLiteral("Das Foto ist als %1-Bit-Bild geöffnet. Ein versteckter Text bleibt nur "
                                           "erhalten, wenn Sie das Bild als BMP oder PNG speichern.")
                                .arg(static_cast<int>(photo.PixelFormat())));
}

void TFmStegano::SavePicture() {
    // A picture without pixels makes no valid picture file: the user learns so before choosing a name.
    if (ImCutOut->HasPicture() && ImCutOut->CurrentPicture().Empty())
        throw RefusedInput(QStringLiteral("Das Bild hat keine Pixel (%1 × %2) und wird deshalb nicht gespeichert. "
                                          "Mit „Bildgröße“ bekommt es eine Breite und Höhe von mindestens 1.")
                               .arg(ImCutOut->CurrentPicture().Width())
                               .arg(ImCutOut->CurrentPicture().Height())
                               .toStdString());
    const bool png = FDocument.Format() == PictureFormat::Png;
    const QString path = SaDia->Choose(savePictureFilters(), png ? QStringLiteral("png") : QStringLiteral("bmp"),
                                       png ? FileChooser::kPngFilter : FileChooser::kBitmapFilter);
    if (path.isEmpty() || !ImCutOut->HasPicture())
        return;
    const PictureFormat chosen =
        SaDia->SelectedFilter() == FileChooser::kPngFilter ? PictureFormat::Png : PictureFormat::Bmp;
    // A copy: the events processed for the gauge may replace the shown picture.
    const TBitmap picture = ImCutOut->CurrentPicture();
    const std::uint64_t revision = FPictureRevision;
    QString saved;
    runFileWork([&](const FileProgress& progress) { saved = FDocument.Save(picture, path, chosen, progress); });
    // A picture opened or changed meanwhile is not the one in the file.
    if (revision == FPictureRevision)
        FPictureName = QFileInfo(saved).fileName();
}

void TFmStegano::OpenText() {
    const QString path = OpDia->Choose(kTextFilter, QString());
    if (!path.isEmpty())
        loadText(path);
}

void TFmStegano::loadText(const QString& path) {
    const TextFileContent content = DecodeTextFile(LoadTextFile(LocalPath(path)));
    showText(NormaliseLineBreaks(content.Bytes));
    UpdateCapacity();
    if (!content.Missing.empty())
        MessageBox::information(this, QStringLiteral("Pixtarn"),
                                QStringLiteral("Die Textdatei ist in UTF-8 geschrieben und wurde in die Codepage 1252 "
                                               "des Textfelds umgewandelt. Diese Zeichen gibt es darin nicht; sie "
                                               "stehen als „?“ im Text: ") +
                                    listedCharacters(QString::fromStdString(content.Missing)));
}

void TFmStegano::showRefusedCharacters(const QString& characters) {
    MessageBox::information(this, QStringLiteral("Pixtarn"),
                            QStringLiteral("Diese Zeichen gibt es in der Codepage 1252 des Textfelds nicht; sie "
                                           "wurden nicht übernommen: ") +
                                listedCharacters(characters));
}

// A text in another script lacks thousands of characters: the first few are named and the rest counted, so the
// notice fits the screen with its button.
QString TFmStegano::listedCharacters(const QString& characters) {
    constexpr qsizetype kNamedAtMost = 30;
    QStringList each;
    qsizetype more = 0;
    for (qsizetype at = 0; at < characters.size(); ++at) {
        const bool pair = characters.at(at).isHighSurrogate() && at + 1 < characters.size();
        if (each.size() < kNamedAtMost)
            each << characters.mid(at, pair ? 2 : 1);
        else
            ++more;
        at += pair ? 1 : 0;
    }
    const QString named = each.join(QStringLiteral(", "));
    return more == 0 ? named : named + QStringLiteral(" und %1 weitere").arg(more);
}

void TFmStegano::SaveText() {
    const QString path = SaDia->Choose(kTextFilter, QStringLiteral("txt"));
    if (!path.isEmpty())
        SaveTextFile(LocalPath(path), paneBytes());
}

void TFmStegano::CmdClearPicture() {
    ImCutOut->ClearPicture();
    FDocument.Forget();
    FStatus->SetPixelCount(0);
    UpdateCapacity();
}

void TFmStegano::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (std::any_of(urls.begin(), urls.end(), takesDropped))
        event->acceptProposedAction();
}

// Several files open one after the other, as on the command line; one the window does not take is refused
// with a message and the others still open.
void TFmStegano::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (std::none_of(urls.begin(), urls.end(), takesDropped))
        return;
    event->acceptProposedAction();
    for (const QUrl& url : urls) {
        const QString path = url.isLocalFile() ? url.toLocalFile() : url.toString();
        if (!takesDropped(url)) {
            runGuarded([&path](TFmStegano&) { throw RefusedInput(StartArguments::NotOpenable(path)); });
            continue;
        }
        const bool picture = PictureDocument::IsPictureName(path);
        runGuarded(
            [&path, picture](TFmStegano& window) { picture ? window.loadPicture(path) : window.loadText(path); });
    }
}
