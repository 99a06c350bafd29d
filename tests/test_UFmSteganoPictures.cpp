#include "tests/PhotoFile.h"
#include "tests/ProgramTestSupport.h"

#include "mainwindow/StartArguments.h"
#include "platform/BmpCodec.h"
#include "platform/PictureFile.h"
#include "platform/PngCodec.h"

#include <QComboBox>
#include <QImageWriter>
#include <QMimeData>
#include <QUrl>

namespace {

const QString kPngFixtures = QDir::cleanPath(QStringLiteral(PIXTARN_TEST_DATA "/png")) + u'/';
const QString kPhotos = QDir::cleanPath(QStringLiteral(PIXTARN_TEST_DATA "/photos")) + u'/';
const QString kBitmapFilter = QStringLiteral("Bitmap (*.bmp)");
const QString kPngFilter = QStringLiteral("PNG (*.png)");

std::string local(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString photoNote(int bits) {
    return QStringLiteral("Das Foto ist als %1-Bit-Bild geöffnet. Ein versteckter Text bleibt nur erhalten, wenn Sie "
                          "das Bild als BMP oder PNG speichern.")
        .arg(bits);
}

// The format a file really has, by its first bytes.
std::string formatOnDisk(const QString& path) {
    const std::string bytes = ReadFileBytes(path);
    if (bytes.starts_with("\x89PNG"))
        return "png";
    if (bytes.starts_with("BM"))
        return "bmp";
    return bytes == "<missing>" ? "missing" : "other";
}

TBitmap loadAny(const QString& path) {
    return LoadPictureFile(local(path), PngConversion::Convert).Picture;
}

std::vector<std::uint8_t> alphaBytes(const TBitmap& picture) {
    std::vector<std::uint8_t> alpha;
    if (picture.PixelFormat() != TPixelFormat::pf32bit)
        return alpha;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            alpha.push_back(picture.Row(y)[4 * x + 3]);
    return alpha;
}

// With alpha, colours that a premultiplied step would change: every alpha from 1 to 255 under varied
// colours (0 is left out: the WebP encoder is free to change colours nobody can see).
QRgb patternColour(int x, int y, bool alpha) {
    return qRgba(201 - x, 77 + 3 * y, 13 + x + y, alpha ? 1 + (y * 32 + x) % 255 : 255);
}

QImage pattern(bool alpha) {
    QImage image(32, 16, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, patternColour(x, y, alpha));
    return image;
}

TBitmap patternPicture(bool alpha) {
    TBitmap picture(32, 16, alpha ? TPixelFormat::pf32bit : TPixelFormat::pf24bit);
    picture.SetHasAlpha(alpha);
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const QRgb colour = patternColour(x, y, alpha);
            picture.SetPixel(x, y,
                             RGB(static_cast<std::uint8_t>(qRed(colour)), static_cast<std::uint8_t>(qGreen(colour)),
                                 static_cast<std::uint8_t>(qBlue(colour))));
            if (alpha)
                picture.Row(y)[4 * x + 3] = static_cast<std::uint8_t>(qAlpha(colour));
        }
    return picture;
}

class PictureFilesTest : public ProgramTest {
protected:
    // Picks the filter in the dialog's type list with the arrow keys, then types the name.
    void savePictureAs(const QString& path, const QString& filter) {
        WhenModalShown<QFileDialog>([path, filter](QFileDialog* dialog) {
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            ASSERT_NE(types, nullptr);
            QApplication::setActiveWindow(dialog);
            types->setFocus(Qt::TabFocusReason);
            for (int tries = types->count(); types->currentText() != filter && tries > 0; --tries)
                QTest::keyClick(types, Qt::Key_Down);
            for (int tries = types->count(); types->currentText() != filter && tries > 0; --tries)
                QTest::keyClick(types, Qt::Key_Up);
            EXPECT_EQ(types->currentText(), filter);
            AnswerFileDialog(path);
        });
        press(Qt::Key_S, Qt::ControlModifier);
    }

    // The dialog's filters as the user sees them, and the one chosen first; the dialog is then cancelled.
    std::pair<QStringList, QString> filtersOffered(Qt::Key key) {
        std::pair<QStringList, QString> offered;
        WhenModalShown<QFileDialog>([&offered](QFileDialog* dialog) {
            offered = {dialog->nameFilters(), dialog->selectedNameFilter()};
            dialog->reject();
        });
        press(key, Qt::ControlModifier);
        return offered;
    }

    void hideText(const std::string& text) {
        setPaneText(text);
        press(Qt::Key_F3);
    }

    void drop(const QString& path) { ASSERT_TRUE(ProgramTest::drop({path})) << path.toStdString(); }
};

TEST_F(PictureFilesTest, PictureDialogsOfferPngBesideBitmapAndPhotosToOpen) {
    const auto opened = filtersOffered(Qt::Key_O);
    EXPECT_EQ(opened.first, QStringList({"Bilder (*.bmp *.png)", "Bitmap (*.bmp)", "PNG (*.png)",
                                         "Fotos (*.jpg *.jpeg *.webp *.gif *.tif *.tiff)"}));
    EXPECT_EQ(opened.second, QStringLiteral("Bilder (*.bmp *.png)"));

    const auto saved = filtersOffered(Qt::Key_S);
    EXPECT_EQ(saved.first, QStringList({kBitmapFilter, kPngFilter}));
    EXPECT_EQ(saved.second, kBitmapFilter) << "BMP stays the default";
    openPicture(kPngFixtures + "pngsuite/basn2c08.png");
    EXPECT_EQ(filtersOffered(Qt::Key_S).second, kPngFilter) << "a picture from a PNG is offered as PNG";
    EXPECT_EQ(MessageBox::shownCount(), 0);
}

// Saved as PNG, a plain 32-bit BMP keeps its colours and its text and does not turn transparent.
TEST_F(PictureFilesTest, APlain32BitBmpSavedAsPngKeepsItsColoursAndText) {
    TBitmap picture(24, 10, TPixelFormat::pf32bit);
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            picture.SetPixel(x, y, RGB(static_cast<std::uint8_t>(10 * x), static_cast<std::uint8_t>(20 * y), 99));
    const QString bmp = inFolder(QStringLiteral("plain32.bmp"));
    SaveBmpFile(picture, local(bmp));
    openPicture(bmp);
    hideText("im Bild");
    const QString png = inFolder(QStringLiteral("kopie.png"));
    savePicture(png);
    ASSERT_EQ(formatOnDisk(png), "png");
    EXPECT_EQ(ReadFileBytes(png)[25], 2) << "colour type RGB";
    const PngPicture saved = LoadPngFile(local(png));
    TBitmap colours = view().CurrentPicture();
    colours.ConvertTo24Bit();
    EXPECT_TRUE(saved.Picture.SamePixels(colours));
    setPaneText("");
    item("Bildlschen1").trigger();
    openPicture(png);
    press(Qt::Key_F2);
    EXPECT_EQ(pane().Bytes(), "im Bild");
    EXPECT_EQ(MessageBox::shownCount(), 0);
}

TEST_F(PictureFilesTest, PngPicturesKeepTheirHiddenTextAlphaAndColourChunksThroughSaveAndReopen) {
    const struct {
        const char* file;
        TPixelFormat format;
    } files[] = {
        {"pngsuite/basn2c08.png", TPixelFormat::pf24bit},
        {"pngsuite/basn6a08.png", TPixelFormat::pf32bit},
        {"testpngs/rgb-alpha-8-sRGB.png", TPixelFormat::pf32bit},
    };
    const std::string secret("Geheim\r\n\xE4\xF6\xFC im PNG", 18);
    for (const auto& file : files) {
        SCOPED_TRACE(file.file);
        const QString path = kPngFixtures + QLatin1String(file.file);
        const PngPicture original = LoadPngFile(local(path));
        openPicture(path);
        ASSERT_EQ(MessageBox::shownCount(), 0);
        EXPECT_EQ(view().size(), QSize(original.Picture.Width(), original.Picture.Height()));
        EXPECT_EQ(panel(1), QString::number(original.Picture.Width() * original.Picture.Height()));
        EXPECT_EQ(view().CurrentPicture().PixelFormat(), file.format);
        ExpectShows(shownPicture(), original.Picture);

        hideText(secret);
        const QString copy = inFolder(QStringLiteral("kopie.png"));
        savePicture(copy);
        ASSERT_EQ(formatOnDisk(copy), "png");
        const PngPicture saved = LoadPngFile(local(copy));
        EXPECT_TRUE(saved.Picture.SamePixels(view().CurrentPicture()));
        EXPECT_EQ(saved.Picture.PixelFormat(), file.format);
        EXPECT_EQ(alphaBytes(saved.Picture), alphaBytes(original.Picture)) << "hiding leaves the alpha alone";
        EXPECT_EQ(saved.Chunks, original.Chunks);

        setPaneText("");
        item("Bildlschen1").trigger();
        openPicture(copy);
        press(Qt::Key_F2);
        EXPECT_EQ(pane().Bytes(), secret);
        EXPECT_EQ(MessageBox::shownCount(), 0);
    }
}

// Pictures the program writes are packed in pieces on several cores; other programs must read them as one picture.
TEST(PngForOtherReaders, QtReadsEveryPixelOfAPicturePackedInPieces) {
    for (const bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "RGBA" : "RGB");
        TBitmap picture(800, 700, alpha ? TPixelFormat::pf32bit : TPixelFormat::pf24bit);
        picture.SetHasAlpha(alpha);
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width(); ++x) {
                std::uint8_t* pixel = picture.Row(y) + x * picture.BytesPerPixel();
                pixel[0] = static_cast<std::uint8_t>(x * y);
                pixel[1] = static_cast<std::uint8_t>(x + 3 * y);
                pixel[2] = static_cast<std::uint8_t>((x ^ y) * 7);
                if (alpha)
                    pixel[3] = static_cast<std::uint8_t>(255 - (x + y) % 200);
            }
        const std::vector<std::uint8_t> bytes = EncodePng(picture);
        QImage image;
        ASSERT_TRUE(image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG"));
        image = image.convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(800, 700));
        int wrong = 0;
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width(); ++x) {
                const std::uint8_t* pixel = picture.Row(y) + x * picture.BytesPerPixel();
                wrong += image.pixel(x, y) != qRgba(pixel[2], pixel[1], pixel[0], alpha ? pixel[3] : 255);
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(PictureFilesTest, TheNamesExtensionPicksTheFormatElseTheChosenFilter) {
    const QString bmp = writePicture(QStringLiteral("start.bmp"), 9, 7);
    const QString png = kPngFixtures + "pngsuite/basn2c08.png";
    const struct {
        const QString& openFirst;
        const char* typed;
        const QString* filter; // nullptr: as the dialog offers it
        const char* written;
        const char* format;
    } cases[] = {
        {bmp, "a.png", nullptr, "a.png", "png"},
        {bmp, "b", nullptr, "b.bmp", "bmp"},
        {bmp, "c", &kPngFilter, "c.png", "png"},
        {bmp, "d.PNG", nullptr, "d.PNG", "png"},
        {bmp, "e.dat", &kPngFilter, "e.dat.png", "png"},
        {bmp, "f.bmp", &kPngFilter, "f.bmp", "bmp"},
        {png, "g", nullptr, "g.png", "png"},
        {png, "h.bmp", nullptr, "h.bmp", "bmp"},
        {png, "i", &kBitmapFilter, "i.bmp", "bmp"},
        {png, "j.dat", &kBitmapFilter, "j.dat.bmp", "bmp"},
        // A name of another picture format would claim what the file is not: the chosen type's extension follows.
        {bmp, "k.tif", nullptr, "k.tif.bmp", "bmp"},
        {bmp, "l.TIFF", &kPngFilter, "l.TIFF.png", "png"},
        {png, "m.tif", nullptr, "m.tif.png", "png"},
        {bmp, "urlaub.2024", nullptr, "urlaub.2024.bmp", "bmp"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(testing::Message() << QFileInfo(entry.openFirst).fileName().toStdString() << " saved as "
                                        << entry.typed);
        openPicture(entry.openFirst);
        const QString typed = inFolder(QLatin1String(entry.typed));
        if (entry.filter != nullptr)
            savePictureAs(typed, *entry.filter);
        else
            savePicture(typed);
        const QString written = inFolder(QLatin1String(entry.written));
        EXPECT_EQ(formatOnDisk(written), entry.format);
        EXPECT_TRUE(loadAny(written).SamePixels(view().CurrentPicture()));
        EXPECT_EQ(MessageBox::shownCount(), 0);
        EXPECT_EQ(formatOnDisk(typed), entry.typed == std::string_view(entry.written) ? entry.format : "missing");
    }
}

TEST_F(PictureFilesTest, LossyNamesAreRefusedAndNothingIsWritten) {
    openPicture(writePicture(QStringLiteral("start.bmp"), 9, 7));
    WriteFileBytes(inFolder(QStringLiteral("alt.jpg")), "alter Inhalt");
    for (const char* name : {"alt.jpg", "neu.JPEG", "neu.webp", "neu.gif", "neu.Jpg"}) {
        SCOPED_TRACE(name);
        const QString path = inFolder(QLatin1String(name));
        const std::string before = ReadFileBytes(path);
        MessageBox::resetRecord();
        MessageBox::setNextAnswer(QMessageBox::Ok);
        savePicture(path);
        ASSERT_EQ(MessageBox::shownCount(), 1);
        EXPECT_EQ(lastBox()->title, QStringLiteral("Fehler"));
        EXPECT_EQ(lastBox()->icon, QMessageBox::Critical);
        EXPECT_EQ(lastBox()->text,
                  QStringLiteral("Bilder im Format JPEG, WebP oder GIF verändern beim Speichern die Farben und "
                                 "zerstören so den versteckten Text; speichern Sie als BMP oder PNG."));
        EXPECT_EQ(ReadFileBytes(path), before);
    }
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({"alt.jpg", "start.bmp"}));
}

TEST_F(PictureFilesTest, PngKindsThatNeedConvertingOpenOnlyWhenTheUserAgrees) {
    const struct {
        const char* file;
        TPixelFormat format;
    } files[] = {
        {"pngsuite/basn3p08.png", TPixelFormat::pf24bit}, // palette
        {"pngsuite/basn0g08.png", TPixelFormat::pf24bit}, // grey
        {"pngsuite/basn4a08.png", TPixelFormat::pf32bit}, // grey with alpha
        {"pngsuite/basn2c16.png", TPixelFormat::pf24bit}, // 16 bits
    };
    const QString start = writePicture(QStringLiteral("start.bmp"), 9, 7);
    for (const auto& file : files) {
        SCOPED_TRACE(file.file);
        const QString path = kPngFixtures + QLatin1String(file.file);
        openPicture(start);
        const TBitmap before = view().CurrentPicture();
        for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
            MessageBox::resetRecord();
            MessageBox::setNextAnswer(answer);
            openPicture(path);
            ASSERT_EQ(MessageBox::shownCount(), 1);
            EXPECT_EQ(lastBox()->text, QString::fromUtf8(kPngConversionQuestion));
            EXPECT_EQ(lastBox()->icon, QMessageBox::Question);
            EXPECT_EQ(lastBox()->buttons, QMessageBox::Yes | QMessageBox::No);
        }
        const TBitmap converted = LoadPngFile(local(path), PngConversion::Convert).Picture;
        EXPECT_TRUE(view().CurrentPicture().SamePixels(converted)) << "converted only after Ja";
        EXPECT_FALSE(before.SamePixels(converted));
        EXPECT_EQ(view().CurrentPicture().PixelFormat(), file.format);
        EXPECT_EQ(view().size(), QSize(32, 32));
        EXPECT_EQ(panel(1), QStringLiteral("1024"));
    }

    // "Nein" leaves the view, its size and the status bar as they were.
    openPicture(start);
    MessageBox::setNextAnswer(QMessageBox::No);
    openPicture(kPngFixtures + "pngsuite/basn3p08.png");
    EXPECT_EQ(view().size(), QSize(9, 7));
    EXPECT_EQ(panel(1), QStringLiteral("63"));
    ExpectShows(shownPicture(), SmoothPicture(9, 7));
}

TEST_F(PictureFilesTest, PhotosOpenAsStartingPicturesWithTheNoteToSaveThemAsBmpOrPng) {
    const QString tiff = inFolder(QStringLiteral("bild.tif"));
    const QString webp = inFolder(QStringLiteral("durchscheinend.webp"));
    ASSERT_TRUE(QImageWriter(tiff, "tiff").write(pattern(false)));
    QImageWriter lossless(webp, "webp");
    lossless.setQuality(100);
    ASSERT_TRUE(lossless.write(pattern(true)));
    const QString gif = inFolder(QStringLiteral("bild.gif"));
    {
        // Qt writes no GIF; a 2 x 1 one with a red and a transparent pixel, written byte by byte.
        const unsigned char bytes[] = {'G', 'I', 'F', '8', '9',  'a',  2, 0, 1, 0,    0x80, 0, 0,    255, 0,
                                       0,   0,   0,   255, 0x21, 0xF9, 4, 1, 0, 0,    1,    0, 0x2C, 0,   0,
                                       0,   0,   2,   0,   1,    0,    0, 2, 2, 0x44, 0x0A, 0, 0x3B};
        WriteFileBytes(gif, std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
    }
    // A photo under a BMP name is still a photo; its content decides.
    const QString jpegAsBmp = inFolder(QStringLiteral("foto.bmp"));
    WriteFileBytes(jpegAsBmp, ReadFileBytes(kPhotos + "hubble_deep_field-200x160.jpg"));

    const TBitmap hubble = ReadPhoto(local(kPhotos + "hubble_deep_field-200x160.jpg"));
    TBitmap gifPicture = TBitmap::Uninitialised(2, 1, TPixelFormat::pf32bit);
    for (const auto& [x, blue, green, red, alpha] : {std::array<int, 5>{0, 0, 0, 255, 255}, {1, 255, 0, 0, 0}})
        for (const int channel : {0, 1, 2, 3})
            gifPicture.Row(0)[4 * x + channel] =
                static_cast<std::uint8_t>(std::array{blue, green, red, alpha}[channel]);
    const struct {
        const char* name;
        QString path;
        const TBitmap expected;
    } photos[] = {
        {"JPEG", kPhotos + "hubble_deep_field-200x160.jpg", hubble},
        {"JPEG named .bmp", jpegAsBmp, hubble},
        {"TIFF", tiff, patternPicture(false)},
        {"WebP with alpha", webp, patternPicture(true)},
        {"GIF with a transparent pixel", gif, gifPicture},
    };
    for (const auto& photo : photos) {
        SCOPED_TRACE(photo.name);
        MessageBox::resetRecord();
        MessageBox::setNextAnswer(QMessageBox::Ok);
        openPicture(photo.path);
        ASSERT_EQ(MessageBox::shownCount(), 1);
        const int bits = static_cast<int>(photo.expected.PixelFormat());
        EXPECT_EQ(lastBox()->text, photoNote(bits));
        EXPECT_EQ(lastBox()->icon, QMessageBox::Information);
        EXPECT_EQ(static_cast<int>(view().CurrentPicture().PixelFormat()), bits);
        EXPECT_EQ(view().size(), QSize(photo.expected.Width(), photo.expected.Height()));
        EXPECT_EQ(panel(1), QString::number(photo.expected.Width() * photo.expected.Height()));
        EXPECT_TRUE(view().CurrentPicture().SamePixels(photo.expected)) << "every byte, alpha included";
    }

    // The photo carries a text once saved as PNG.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    openPicture(kPhotos + "hubble_deep_field-200x160.jpg");
    hideText("Aus dem Foto");
    savePicture(inFolder(QStringLiteral("foto")));
    savePictureAs(inFolder(QStringLiteral("foto")), kPngFilter);
    EXPECT_EQ(formatOnDisk(inFolder(QStringLiteral("foto.bmp"))), "bmp");
    EXPECT_EQ(formatOnDisk(inFolder(QStringLiteral("foto.png"))), "png");
    for (const char* saved : {"foto.bmp", "foto.png"}) {
        SCOPED_TRACE(saved);
        setPaneText("");
        openPicture(inFolder(QLatin1String(saved)));
        press(Qt::Key_F2);
        EXPECT_EQ(pane().Bytes(), "Aus dem Foto");
    }
}

TEST_F(PictureFilesTest, UnreadableAndOversizedPhotosAreRefusedAndChangeNothing) {
    const std::string jpeg = ReadFileBytes(kPhotos + "hubble_deep_field-200x160.jpg");
    // The frame header claims 60000 x 60000 pixels, far beyond the picture limit; nothing that large is requested.
    std::string huge = jpeg;
    const std::size_t frame = huge.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    huge.replace(frame + 5, 4, "\xEA\x60\xEA\x60");
    // The cut one ends within its tables, before the frame header at byte 158.
    const struct {
        const char* name;
        std::string bytes;
        const char* message;
    } files[] = {
        {"abgeschnitten.jpg", jpeg.substr(0, 150), "Das Foto „abgeschnitten.jpg“ kann nicht gelesen werden."},
        {"riesig.jpg", huge, "Das Bild ist mit 60000 × 60000 Pixeln zu groß"},
    };
    openPicture(writePicture(QStringLiteral("start.bmp"), 9, 7));
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const QString path = inFolder(QString::fromUtf8(file.name));
        WriteFileBytes(path, file.bytes);
        MessageBox::resetRecord();
        MessageBox::setNextAnswer(QMessageBox::Ok);
        openPicture(path);
        ASSERT_EQ(MessageBox::shownCount(), 1);
        EXPECT_EQ(lastBox()->icon, QMessageBox::Critical);
        EXPECT_TRUE(lastBox()->text.startsWith(QString::fromUtf8(file.message))) << lastBox()->text.toStdString();
        EXPECT_EQ(view().size(), QSize(9, 7));
        EXPECT_EQ(panel(1), QStringLiteral("63"));
        ExpectShows(shownPicture(), SmoothPicture(9, 7));
    }
}

TEST_F(PictureFilesTest, DropAndStartArgumentsTakeTheFilesTheOpenDialogOffers) {
    for (const char* name : {"a.bmp", "a.png", "a.PNG", "a.jpg", "a.jpeg", "a.webp", "a.gif", "a.tif", "a.tiff",
                             "a.txt", "a.pdf", "a.svg", "a"}) {
        SCOPED_TRACE(name);
        const QString suffix = QFileInfo(QLatin1String(name)).suffix().toLower();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(inFolder(QLatin1String(name)))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        enter.ignore();
        QApplication::sendEvent(&window(), &enter);
        EXPECT_EQ(enter.isAccepted(), !suffix.isEmpty() && suffix != "pdf" && suffix != "svg");
    }

    drop(kPngFixtures + "pngsuite/basn6a08.png");
    EXPECT_EQ(MessageBox::shownCount(), 0);
    EXPECT_TRUE(view().CurrentPicture().SamePixels(LoadPngFile(local(kPngFixtures + "pngsuite/basn6a08.png")).Picture));

    MessageBox::setNextAnswer(QMessageBox::Ok);
    StartArguments::OpenAsDropped(&window(), {kPhotos + "hubble_deep_field-200x160.jpg"});
    ASSERT_EQ(MessageBox::shownCount(), 1);
    EXPECT_EQ(lastBox()->text, photoNote(24));
    EXPECT_EQ(view().size(), QSize(200, 160));

    StartArguments::OpenAsDropped(&window(), {kPhotos + "chelsea-160x160.png"});
    EXPECT_EQ(MessageBox::shownCount(), 1) << "a PNG photo is a PNG: no note";
    EXPECT_EQ(view().size(), QSize(160, 160));
}

} // namespace
