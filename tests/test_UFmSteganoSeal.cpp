// The secure encryption and the stealth hiding in the main window: their keys and pop-up items, the passphrase
// dialog, and what the pane and the view show.
#include "tests/CheapSealing.h"
#include "tests/ProgramTestSupport.h"

#include "cipher/StrongCipher.h"
#include "cipher/UKTxtVerschluesseln.h"
#include "dialogs/PassphraseDialog.h"
#include "dialogs/UFmKey.h"
#include "engine/HidingCodec.h"
#include "mainwindow/TextPaneCodec.h"
#include "tests/AllocationProbe.h"
#include "tests/DeepCopy.h"
#include "tests/GreyPicture.h"

#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QTextDocument>
#include <qpa/qwindowsysteminterface.h>

namespace {

constexpr char kBroken[] = "Der Text konnte nicht entschlüsselt werden: falsche Passphrase oder veränderter Text.";
constexpr char kDamaged[] =
    "Der verschlüsselte Block ist beschädigt oder unvollständig und kann nicht entschlüsselt werden.";

std::string everyByteWithLineBreaks() {
    // The loop starts at 1 because the pane cannot hold text behind a byte 0, as the refusal test
    // shows. The codes 10 and 13 occur singly in it and the appended text adds CR LF pairs, so a
    // change to any kind of line break would show.
    std::string text;
    for (int code = 1; code <= 255; ++code)
        text.push_back(static_cast<char>(code));
    return text + "\r\nzweite Zeile\r\n\r\nEnde";
}

std::string sealed(const std::string& plaintext, const std::string& passphrase,
                   SealSettings settings = CheapSealSettings()) {
    return StrongCipher::Seal(plaintext, SecretBytes(passphrase), settings);
}

class SealWindowTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        window().SetSealSettings(CheapSealSettings());
    }

    // Answers the next passphrase dialog as a user would: the passphrase, for sealing its repetition, then Enter;
    // without a passphrase Escape. Returns where the dialog's caption will be.
    std::shared_ptr<QString> answerPassphrase(const std::optional<QString>& passphrase, bool sealing) {
        auto caption = std::make_shared<QString>(QStringLiteral("<not shown>"));
        WhenModalShown<PassphraseDialog>([=](PassphraseDialog* dialog) {
            *caption = dialog->windowTitle();
            auto* first = dialog->findChild<QLineEdit*>(QStringLiteral("EdPassphrase"));
            auto* repeat = dialog->findChild<QLineEdit*>(QStringLiteral("EdRepeat"));
            ASSERT_TRUE(first != nullptr && repeat != nullptr);
            if (!passphrase) {
                QTest::keyClick(first, Qt::Key_Escape);
                return;
            }
            TypeText(first, *passphrase);
            if (sealing)
                TypeText(repeat, *passphrase);
            QTest::keyClick(sealing ? repeat : first, Qt::Key_Return);
        });
        return caption;
    }

    void undo() {
        // The pane needs the focus first, otherwise Ctrl+Z would go to whichever widget has it.
        focusPane(true);
        press(Qt::Key_Z, Qt::ControlModifier);
    }

    // Shift with key on the pane's text, after "vorher", with the dialog answered where it is expected and the
    // message box's answer ready; gives the dialog's caption (null where none was expected) and the pane's bytes
    // before.
    std::pair<std::shared_ptr<QString>, std::string> runRefused(const std::string& text, const QString& message,
                                                                bool dialogShown,
                                                                const std::optional<QString>& passphrase, bool sealing,
                                                                Qt::Key key) {
        setPaneText("vorher");
        setPaneText(text);
        std::string before = pane().Bytes();
        MessageBox::resetRecord();
        if (!message.isEmpty())
            MessageBox::setNextAnswer(QMessageBox::Ok);
        std::shared_ptr<QString> caption;
        if (dialogShown)
            caption = answerPassphrase(passphrase, sealing);
        press(key, Qt::ShiftModifier);
        return {caption, before};
    }

    // After a refused command: its message (none when empty), no busy cursor, and no step of its own in the
    // pane's history, whose text before was "vorher".
    void expectRefusalShown(const QString& title, const QString& message) {
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor is gone";
        const auto box = lastBox();
        if (message.isEmpty()) {
            EXPECT_FALSE(box.has_value());
        } else {
            ASSERT_TRUE(box.has_value());
            EXPECT_EQ(box->title, title);
            EXPECT_EQ(box->text, message);
        }
        undo();
        EXPECT_EQ(pane().Bytes(), "vorher") << "the refused command left no step of its own";
    }
};

// Sealing replaces the pane's text with the armoured block, unsealing gives the text back byte for byte, and
// each is one step that Ctrl+Z takes back.
TEST_F(SealWindowTest, SealsAndUnsealsThePanesTextAsOneUndoableStepEach) {
    const struct {
        const char* label;
        std::string text;
        QString passphrase;
        bool byPopUp;
    } rows[] = {
        {"every byte value and CR LF by the keys", everyByteWithLineBreaks(), QStringLiteral("Kühle Brise über €"),
         false},
        {"a short text by the pop-up menu", "kurz", QStringLiteral("Sommerregen7"), true},
        {"a long text of many lines by the keys", std::string(3000, 'x') + "\r\n" + std::string(2000, 'y'),
         QStringLiteral("abc"), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        setPaneText(row.text);
        ASSERT_EQ(pane().Bytes(), row.text);
        const std::string passphraseBytes = TextPaneCodec::FromPaneText(row.passphrase);

        auto caption = answerPassphrase(row.passphrase, true);
        if (row.byPopUp)
            item("SicherVerschluesseln2").trigger();
        else
            press(Qt::Key_F4, Qt::ShiftModifier);
        EXPECT_EQ(*caption, QStringLiteral("Sicher verschlüsseln"));
        const std::string armoured = pane().Bytes();
        ASSERT_TRUE(armoured.starts_with("-----BEGIN PIXTARN-----\r\n")) << armoured.substr(0, 40);
        EXPECT_TRUE(armoured.ends_with("\r\n-----END PIXTARN-----\r\n"));
        EXPECT_EQ(StrongCipher::Unseal(armoured, SecretBytes(passphraseBytes)), row.text);
        EXPECT_EQ(StrongCipher::ReadSealedText(armoured).MemLimitKiB, 8u);
        EXPECT_EQ(panel(5), QString::number(armoured.size()));

        caption = answerPassphrase(row.passphrase, false);
        if (row.byPopUp)
            item("SicherEntschluesseln2").trigger();
        else
            press(Qt::Key_F5, Qt::ShiftModifier);
        EXPECT_EQ(*caption, QStringLiteral("Sicher entschlüsseln"));
        EXPECT_EQ(pane().Bytes(), row.text);

        undo();
        EXPECT_EQ(pane().Bytes(), armoured);
        undo();
        EXPECT_EQ(pane().Bytes(), row.text);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor is gone";
        EXPECT_FALSE(lastBox().has_value());
    }
}

// Keys typed while the key derivation runs come through the window system's queue, as a user's do; they are
// dropped, so the pane shows the sealed block exactly. A key typed afterwards lands as usual.
TEST_F(SealWindowTest, KeysTypedDuringTheDerivationDoNotLandInTheSealedText) {
    SealSettings slower = CheapSealSettings();
    slower.MemLimitKiB = 32 * 1024; // long enough for the keys to come while it runs
    window().SetSealSettings(slower);
    const auto typeThroughTheWindowSystem = [this](const QString& letters) {
        QApplication::setActiveWindow(&window());
        pane().setFocus();
        for (const QChar letter : letters)
            for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
                QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
                    window().windowHandle(), type, Qt::Key_A + (letter.unicode() - u'a'), Qt::NoModifier,
                    QString(letter));
    };
    setPaneText("geheim");
    const bool busyMeanwhile = [&] {
        bool busy = false;
        WhenModalShown<PassphraseDialog>([&](PassphraseDialog* dialog) {
            for (const char* name : {"EdPassphrase", "EdRepeat"})
                TypeText(dialog->findChild<QLineEdit*>(QLatin1String(name)), QStringLiteral("Sommerregen7"));
            // Due once the dialog has closed and the derivation runs.
            QTimer::singleShot(0, [&] {
                busy = QApplication::overrideCursor() != nullptr;
                typeThroughTheWindowSystem(QStringLiteral("xyz"));
            });
            QTest::keyClick(dialog->findChild<QLineEdit*>(QStringLiteral("EdRepeat")), Qt::Key_Return);
        });
        press(Qt::Key_F4, Qt::ShiftModifier);
        return busy;
    }();
    ASSERT_TRUE(busyMeanwhile) << "the keys came while the derivation ran";
    QApplication::processEvents();
    const std::string armoured = pane().Bytes();
    ASSERT_TRUE(armoured.starts_with("-----BEGIN PIXTARN-----\r\n")) << armoured.substr(0, 30);
    ASSERT_TRUE(armoured.ends_with("-----END PIXTARN-----\r\n")) << armoured.substr(armoured.size() - 30);
    EXPECT_EQ(StrongCipher::Unseal(armoured, SecretBytes("Sommerregen7")), "geheim");

    QTextCursor end = pane().textCursor();
    end.movePosition(QTextCursor::End);
    pane().setTextCursor(end);
    typeThroughTheWindowSystem(QStringLiteral("q"));
    QApplication::processEvents();
    EXPECT_EQ(pane().Bytes(), armoured + "q") << "keys typed afterwards land";
}

// A refusal shows its message and leaves the pane's text exactly as it was, undo history included.
TEST_F(SealWindowTest, RefusalsShowTheirMessageAndChangeNothing) {
    const std::string good = sealed("geheim", "richtig");
    std::string changedCharacter = good;
    changedCharacter[40] = changedCharacter[40] == 'A' ? 'B' : 'A';
    SealSettings costly = CheapSealSettings();
    costly.OpsLimit = 11;
    costly.MaxOpsLimit = 11;
    const struct {
        const char* label;
        std::string text;
        std::optional<QString> passphrase; // nothing: the dialog is not expected, or is left with Escape
        bool dialogShown;
        QString title;
        QString message; // empty: no message
    } rows[] = {
        {"wrong passphrase", good, QStringLiteral("falsch"), true, "Fehler", kBroken},
        {"passphrase in other case", good, QStringLiteral("Richtig"), true, "Fehler", kBroken},
        {"a changed Base64 character", changedCharacter, QStringLiteral("richtig"), true, "Fehler", kBroken},
        {"END line missing", good.substr(0, good.rfind("-----END")), QStringLiteral("richtig"), true, "Fehler",
         kDamaged},
        {"more passes than allowed", sealed("teuer", "richtig", costly), QStringLiteral("richtig"), true, "Fehler",
         "Der verschlüsselte Text verlangt eine zu aufwendige Schlüsselableitung (11 Durchgänge über 8 KiB "
         "Speicher); angenommen werden höchstens 10 Durchgänge über 1 GiB."},
        {"a text with a byte 0", sealed(std::string("vor\0nach", 8), "richtig"), QStringLiteral("richtig"), true,
         "Fehler",
         "Der entschlüsselte Text enthält ein Zeichen mit dem Code 0; alles dahinter ginge im Textfeld verloren. "
         "pixtarn-cli unseal entschlüsselt ihn vollständig in eine Datei."},
        {"no sealed block", "ein gewöhnlicher Text", std::nullopt, false, "Fehler",
         "Der Text enthält keinen sicher verschlüsselten Block (eine Zeile „-----BEGIN PIXTARN-----“ fehlt)."},
        {"dialog left with Escape", good, std::nullopt, true, "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const auto [caption, before] =
            runRefused(row.text, row.message, row.dialogShown, row.passphrase, false, Qt::Key_F5);
        if (caption) {
            EXPECT_EQ(*caption, QStringLiteral("Sicher entschlüsseln"));
        }
        EXPECT_EQ(pane().Bytes(), before);
        expectRefusalShown(row.title, row.message);
    }
}

// Stealth hiding puts the pane's text into the view's picture, changing colour values by one at most, and reading it
// back replaces the pane's text as one step that Ctrl+Z takes back.
TEST_F(SealWindowTest, HidesUnnoticedAndReadsBackAsOneUndoableStep) {
    const struct {
        const char* label;
        TPixelFormat format;
        std::string text;
        bool byPopUp;
        bool grey; // made grey with Ctrl+G first: it stays grey
    } rows[] = {
        {"every byte value at 24 bits by the keys", TPixelFormat::pf24bit, everyByteWithLineBreaks(), false, false},
        {"a short text at 32 bits by the pop-up menus", TPixelFormat::pf32bit, "kurz", true, false},
        {"an empty text by the keys", TPixelFormat::pf24bit, "", false, false},
        {"a grey picture", TPixelFormat::pf24bit, everyByteWithLineBreaks(), false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        openPicture(writePicture(QStringLiteral("bild.bmp"), 200, 160, row.format));
        if (row.grey)
            press(Qt::Key_G, Qt::ControlModifier);
        const TBitmap cover = view().CurrentPicture();
        ASSERT_EQ(IsGrey(cover), row.grey);
        setPaneText(row.text);
        const std::uint64_t capacity = KManage::StealthCapacity(200, 160);
        EXPECT_EQ(window().findChild<QLabel*>(QStringLiteral("Panel3"))->toolTip(),
                  QStringLiteral("Unauffällig versteckt passen noch %1 von %2 Byte hinein.")
                      .arg(capacity - row.text.size())
                      .arg(capacity));
        auto caption = answerPassphrase(QStringLiteral("Kühle Brise über €"), true);
        if (row.byPopUp)
            item("UnauffaelligVerstecken2").trigger();
        else
            press(Qt::Key_F3, Qt::ShiftModifier);
        EXPECT_EQ(*caption, QStringLiteral("Unauffällig verstecken"));
        EXPECT_FALSE(lastBox().has_value());
        const TBitmap hidden = view().CurrentPicture();
        ASSERT_EQ(hidden.PixelFormat(), row.format);
        int changed = 0;
        for (std::int32_t y = 0; y < cover.Height(); ++y)
            for (std::size_t i = 0; i < cover.Stride(); ++i) {
                const int change = hidden.Row(y)[i] - cover.Row(y)[i];
                ASSERT_LE(std::abs(change), i % cover.BytesPerPixel() == 3 ? 0 : 1);
                changed += change != 0;
            }
        EXPECT_GT(changed, 0);
        EXPECT_EQ(IsGrey(hidden), row.grey);
        EXPECT_EQ(KManage::RevealStealthText(
                      hidden, SecretBytes(TextPaneCodec::FromPaneText(QStringLiteral("Kühle Brise über €"))),
                      CheapSealSettings()),
                  row.text);
        EXPECT_EQ(pane().Bytes(), row.text) << "hiding leaves the pane as it was";

        setPaneText("vorher");
        caption = answerPassphrase(QStringLiteral("Kühle Brise über €"), false);
        if (row.byPopUp)
            item("UnauffaelligAuslesen2").trigger();
        else
            press(Qt::Key_F2, Qt::ShiftModifier);
        EXPECT_EQ(*caption, QStringLiteral("Unauffällig auslesen"));
        EXPECT_EQ(pane().Bytes(), row.text);
        if (!row.text.empty()) {
            undo();
            EXPECT_EQ(pane().Bytes(), "vorher");
        }
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor is gone";
        EXPECT_EQ(gauge().PercentDone(), 0);
        EXPECT_FALSE(lastBox().has_value());
    }
}

TEST_F(SealWindowTest, StealthRefusalsShowOneMessageAndChangeNothing) {
    openPicture(writePicture(QStringLiteral("bild.bmp"), 200, 160));
    const TBitmap cover = view().CurrentPicture();
    TBitmap carrier = cover;
    KManage::HideStealthText(carrier, "geheim", SecretBytes(std::string_view("richtig")), CheapSealSettings());
    TBitmap withZero = cover;
    KManage::HideStealthText(withZero, std::string("vor\0nach", 8), SecretBytes(std::string_view("richtig")),
                             CheapSealSettings());
    TBitmap changed = carrier;
    for (std::int32_t y = 0; y < changed.Height(); ++y)
        changed.Row(y)[5] ^= 1u;
    const std::uint64_t capacity = KManage::StealthCapacity(200, 160);
    const QString notFound =
        QStringLiteral("Das Bild enthält keinen unauffällig versteckten Text zu dieser Passphrase, oder es wurde "
                       "verändert.");
    const struct {
        const char* label;
        std::optional<TBitmap> picture; // nothing: no picture in the view
        std::string text;
        bool hiding;
        std::optional<QString> passphrase; // nothing: the dialog is not expected, or is left with Escape
        bool dialogShown;
        QString title;
        QString message; // empty: no message
    } rows[] = {
        {"wrong passphrase", carrier, "vorher", false, QStringLiteral("falsch"), true, "Fehler", notFound},
        {"changed picture", changed, "vorher", false, QStringLiteral("richtig"), true, "Fehler", notFound},
        {"picture without such a text", cover, "vorher", false, QStringLiteral("richtig"), true, "Fehler", notFound},
        {"a text with a byte 0", withZero, "vorher", false, QStringLiteral("richtig"), true, "Fehler",
         "Der versteckte Text enthält ein Zeichen mit dem Code 0; alles dahinter ginge im Textfeld verloren. "
         "pixtarn-cli reveal --stealth liest ihn vollständig in eine Datei."},
        {"no picture to read", std::nullopt, "vorher", false, std::nullopt, false, "Fehler",
         "Es ist kein Bild geladen."},
        {"no picture to hide in", std::nullopt, "vorher", true, std::nullopt, false, "Fehler",
         "Es ist kein Bild geladen."},
        {"text beyond the capacity", cover, std::string(capacity + 1, 'x'), true, std::nullopt, false, "Fehler",
         QStringLiteral("Der Text ist zu lang für unauffälliges Verstecken: %1 Byte; das Bild fasst unauffällig "
                        "höchstens %2 Byte (0,1 Bit je Farbwert).")
             .arg(capacity + 1)
             .arg(capacity)},
        {"dialog left with Escape", cover, "vorher", true, std::nullopt, true, "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        if (row.picture)
            view().SetPicture(*row.picture);
        else
            item("Bildlschen1").trigger();
        const auto [caption, before] = runRefused(row.text, row.message, row.dialogShown, row.passphrase, row.hiding,
                                                  row.hiding ? Qt::Key_F3 : Qt::Key_F2);
        if (caption) {
            EXPECT_EQ(*caption,
                      row.hiding ? QStringLiteral("Unauffällig verstecken") : QStringLiteral("Unauffällig auslesen"));
        }
        EXPECT_EQ(pane().Bytes(), before);
        EXPECT_EQ(view().HasPicture(), row.picture.has_value());
        if (row.picture) {
            EXPECT_TRUE(view().CurrentPicture().SamePixels(*row.picture));
        }
        expectRefusalShown(row.title, row.message);
    }
}

// Hiding that fails once the work is under way leaves the gauge at 0, as every other failed run does, and the
// picture as it was.
TEST_F(SealWindowTest, AStealthHideThatFailsPartWaySetsTheGaugeBack) {
    // A cost plane of this many pixels is more than the memory lets the test have: the hiding fails after the
    // derivation, with the gauge part-way.
    constexpr std::int32_t kWidth = 8192;
    constexpr std::int32_t kHeight = 8200;
    ASSERT_GT(sizeof(float) * kWidth * kHeight, AllocationProbe::kRefusedAbove);
    TBitmap large(kWidth, kHeight);
    large.Row(0)[0] = 0;
    view().SetPicture(large);
    const auto [caption, before] =
        runRefused("kurz", QStringLiteral("Für diesen Befehl reicht der Arbeitsspeicher nicht aus."), true,
                   QStringLiteral("richtig"), true, Qt::Key_F3);
    EXPECT_EQ(*caption, QStringLiteral("Unauffällig verstecken"));
    EXPECT_EQ(gauge().PercentDone(), 0);
    EXPECT_TRUE(view().CurrentPicture().SamePixels(large));
    EXPECT_EQ(pane().Bytes(), before);
    expectRefusalShown(QStringLiteral("Pixtarn"),
                       QStringLiteral("Für diesen Befehl reicht der Arbeitsspeicher nicht aus."));
}

// The work beside the window drops input, but the window still takes its other events, and a menu item may
// still be triggered (the desktop's own menu bar, accessibility): such a command must neither find the run's
// text or picture gone nor hand the run its own.
TEST_F(SealWindowTest, CommandsStartedDuringAStealthRunDisturbNeitherRun) {
    // A derivation that takes a while, so the command surely comes while the work runs.
    SealSettings slow = CheapSealSettings();
    slow.MemLimitKiB = 32 * 1024;
    window().SetSealSettings(slow);
    const std::string text(300, 'a');
    const SecretBytes passphrase(std::string_view("richtig"));
    TBitmap cover = SmoothPicture(200, 160);
    HidingCodec::HideText(cover, std::string("alt\0", 4), [] {});
    TBitmap carrier = cover;
    KManage::HideStealthText(carrier, text, passphrase, slow);
    const struct {
        const char* label;
        bool hiding;
        const char* during; // the item triggered while the work runs
        std::function<void(SealWindowTest&)> check;
    } rows[] = {
        {"a text read into the pane during hiding", true, "BildzuText1",
         [&](SealWindowTest& t) {
             EXPECT_EQ(t.pane().Bytes(), "alt");
             EXPECT_EQ(KManage::RevealStealthText(t.view().CurrentPicture(), passphrase, slow), text)
                 << "the text hidden is the one the pane held when the command started";
         }},
        {"the picture made grey during reading", false, "Graustufen1",
         [&](SealWindowTest& t) {
             EXPECT_EQ(t.pane().Bytes(), text) << "the run read the picture it started on";
             const TColor pixel = t.view().CurrentPicture().Pixel(3, 3);
             EXPECT_TRUE(GetRValue(pixel) == GetGValue(pixel) && GetGValue(pixel) == GetBValue(pixel));
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        MessageBox::resetRecord();
        // The only holder of its pixels, as a picture opened from a file is.
        view().SetPicture(deepCopy(row.hiding ? cover : carrier));
        setPaneText(row.hiding ? text : "vorher");
        int ran = 0;
        QTimer whileBusy;
        QObject::connect(&whileBusy, &QTimer::timeout, [&] {
            if (QApplication::overrideCursor() == nullptr || QApplication::activeModalWidget() != nullptr)
                return;
            whileBusy.stop();
            ++ran;
            item(row.during).trigger();
        });
        whileBusy.start(1);
        answerPassphrase(QStringLiteral("richtig"), row.hiding);
        press(row.hiding ? Qt::Key_F3 : Qt::Key_F2, Qt::ShiftModifier);
        EXPECT_EQ(ran, 1) << "the command came while the work ran";
        EXPECT_FALSE(lastBox().has_value()) << lastBox().value_or(MessageBox::Shown{}).text.toStdString();
        row.check(*this);
    }
}

// The text a command seals or hides, the one it gives back and the passphrase pass through buffers of the window's
// own; none of them goes back to the heap unwiped.
TEST_F(SealWindowTest, NoBufferLetGoOfStillHoldsTheTextOrThePassphrase) {
    const std::string text = "Klartext, der nach dem Befehl in keinem freigegebenen Speicher mehr steht";
    const QString passphrase = QStringLiteral("Passphrase, die ebenso verschwindet");
    const std::string passphraseBytes = passphrase.toStdString();
    openPicture(writePicture(QStringLiteral("bild.bmp"), 200, 160));
    TBitmap carrier = view().CurrentPicture();
    KManage::HideStealthText(carrier, text, SecretBytes(passphraseBytes), CheapSealSettings());
    std::string encrypted = text;
    KTxtVerschluesseln::EncryptText(encrypted, "k");
    const struct {
        const char* label;
        std::string pane;
        std::optional<TBitmap> picture;
        Qt::Key key;
        bool withKey; // the text cipher's key dialog instead of the passphrase dialog
        bool sealing;
        std::string after;
    } rows[] = {
        {"sealing", text, std::nullopt, Qt::Key_F4, false, true, ""},
        {"unsealing", sealed(text, passphraseBytes), std::nullopt, Qt::Key_F5, false, false, text},
        {"hiding unnoticed", text, std::nullopt, Qt::Key_F3, false, true, text},
        {"reading unnoticed", "vorher", carrier, Qt::Key_F2, false, false, text},
        {"encrypting with a key", text, std::nullopt, Qt::Key_F4, true, true, ""},
        {"decrypting with a key", encrypted, std::nullopt, Qt::Key_F5, true, false, text},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        if (row.picture)
            view().SetPicture(*row.picture);
        setPaneText(row.pane);
        if (row.withKey) {
            WhenModalShown<TFmKey>([](TFmKey* dialog) {
                auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("EdKey"));
                ASSERT_NE(edit, nullptr);
                TypeText(edit, QStringLiteral("k"));
                QTest::keyClick(edit, Qt::Key_Return);
            });
        } else {
            answerPassphrase(passphrase, row.sealing);
        }
        AllocationProbe::WatchFreedBlocks(text, passphraseBytes);
        press(row.key, row.withKey ? Qt::NoModifier : Qt::ShiftModifier);
        EXPECT_EQ(AllocationProbe::StopWatchingFreedBlocks(), 0);
        EXPECT_FALSE(lastBox().has_value());
        if (!row.after.empty()) {
            EXPECT_EQ(pane().Bytes(), row.after);
        }
    }
}

// Both items follow the hiding and text cipher items after a separator, in the menu and in the pane's pop-up.
TEST_F(SealWindowTest, ItemsFollowTheTextCipherAfterASeparator) {
    const struct {
        const char* menu;
        QStringList captions;
    } menus[] = {
        {"Codieren1",
         {"Bild zu Text", "", "Text zu Bild", "", "Sicher verschlüsseln...", "Sicher entschlüsseln...", "",
          "Unauffällig verstecken...", "Unauffällig auslesen..."}},
        {"PopMenText",
         {"Ausschneiden", "Kopieren", "Einfügen", "Löschen", "Alles markieren", "", "Text zu Bild",
          "Text verschlüsseln", "Text entschlüsseln", "", "Sicher verschlüsseln...", "Sicher entschlüsseln...", "",
          "Unauffällig verstecken...", "Unauffällig auslesen...", "", "Text öffnen", "Text speichern"}},
        {"PopMenBild",
         {"Bild zu Text", "Unauffällig verstecken...", "Unauffällig auslesen...", "", "Zufallsbild", "Graustufen",
          "Farbverlauf", "Bildgröße", "Bild prüfen...", "", "Bild öffnen", "Bild speichern", "Bild löschen"}},
    };
    for (const auto& menu : menus) {
        SCOPED_TRACE(menu.menu);
        QStringList captions;
        for (QAction* action : window().findChild<QMenu*>(QLatin1String(menu.menu))->actions())
            captions << (action->isSeparator() ? QString() : ShownCaption(*action));
        EXPECT_EQ(captions, menu.captions);
    }
}

} // namespace
