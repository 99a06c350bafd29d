// PictureDocument: where the shown picture came from, its file format and PNG colour chunks, and the rules for
// opening and saving picture files.
#include "mainwindow/PictureDocument.h"

#include "mainwindow/FileChooser.h"
#include "mainwindow/PhotoReader.h"
#include "platform/PixtarnError.h"

#include <QFileInfo>
#include <QStringList>

#include <utility>

std::optional<PictureDocument::OpenedFile>
PictureDocument::Read(const QString& path, const ConversionQuestion& mayConvert, const FileProgress& progress) {
    const std::string file = LocalPath(path);
    if (!IsPngFile(file) && PhotoReader::IsPhoto(path))
        return OpenedFile{PictureFileContent{PhotoReader::Read(path), PictureFormat::Bmp, {}}, true};
    try {
        return OpenedFile{LoadPictureFile(file, PngConversion::Refuse, FourthByte::Keep, progress), false};
    } catch (const EPngNeedsConversion&) {
        if (!mayConvert())
            return std::nullopt;
        return OpenedFile{LoadPictureFile(file, PngConversion::Convert, FourthByte::Keep, progress), false};
    }
}

bool PictureDocument::IsPictureName(const QString& path) {
    static const QStringList suffixes = {QStringLiteral("bmp"),  QStringLiteral("png"),  QStringLiteral("jpg"),
                                         QStringLiteral("jpeg"), QStringLiteral("webp"), QStringLiteral("gif"),
                                         QStringLiteral("tif"),  QStringLiteral("tiff")};
    return suffixes.contains(QFileInfo(path).suffix().toLower());
}

void PictureDocument::Opened(OpenedFile& opened) {
    FFormat = opened.File.Format;
    FChunks = std::move(opened.File.Chunks);
}

void PictureDocument::Forget() {
    FFormat = PictureFormat::Bmp;
    FChunks = {};
}

QString PictureDocument::Save(const TBitmap& picture, const QString& path, PictureFormat chosen,
                              const FileProgress& progress) {
    if (IsLossyName(LocalPath(path)))
        throw RefusedInput(std::string(kLossyFormatMessage) + ".");
    const std::optional<PictureFormat> named = SavingFormatOfName(LocalPath(path));
    // "x.tif" written as a BMP would claim a format it does not have; the chosen type's extension goes behind it.
    const QString saved = named || QFileInfo(path).suffix().isEmpty()
                              ? path
                              : path + (chosen == PictureFormat::Png ? QStringLiteral(".png") : QStringLiteral(".bmp"));
    const PictureFormat format = named.value_or(chosen);
    SavePictureFile(picture, LocalPath(saved), format, FChunks, progress);
    FFormat = format;
    return saved;
}
