// PictureDocument: where the shown picture came from, its file format and PNG colour chunks, and the rules for
// opening and saving picture files.
#pragma once

#include "platform/PictureFile.h"

#include <QString>

#include <functional>
#include <optional>

class PictureDocument {
public:
    // Asked before a PNG that needs converting is converted; false leaves everything as it was.
    using ConversionQuestion = std::function<bool()>;

    struct OpenedFile {
        PictureFileContent File;
        // A photo keeps its hidden text only when saved as BMP or PNG, which the user is told.
        bool IsPhoto = false;
    };

    // Reads and checks a picture file without changing the document; nothing when the conversion was declined.
    // Photos are told by their content, so a BMP or PNG under any name takes its own reader. Throws PixtarnError.
    static std::optional<OpenedFile> Read(const QString& path, const ConversionQuestion& mayConvert,
                                          const FileProgress& progress = {});
    // A dropped file is taken when the open dialog would list it.
    static bool IsPictureName(const QString& path);

    // The picture of the file is now the one shown: its format and colour chunks are kept for saving.
    void Opened(OpenedFile& opened);
    // A picture made anew has no file behind it whose colour chunks would describe it.
    void Forget();
    // The format the save dialog offers first: the one the picture was opened or last saved in.
    PictureFormat Format() const { return FFormat; }
    // The name's extension picks the format; a name without one gets the chosen one, a name with another (".tif")
    // gets the chosen type's extension appended. A lossy name is refused with RefusedInput. The PNG's colour
    // chunks go into a PNG saved of it. Returns the name written.
    QString Save(const TBitmap& picture, const QString& path, PictureFormat chosen, const FileProgress& progress = {});

private:
    PictureFormat FFormat = PictureFormat::Bmp;
    PngColourChunks FChunks;
};
