// TFmStegano: the program's main window with the picture view, the text pane, the status bar and the menus.
#pragma once

#include "cipher/SealSettings.h"
#include "cipher/SecretBytes.h"
#include "engine/UKManage.h"
#include "mainwindow/MenuImages.h"
#include "platform/PictureFile.h"

#include <QElapsedTimer>
#include <QKeySequence>
#include <QMainWindow>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

class QFileDialog;
class QGroupBox;
class QLabel;
class QMenu;
class QScrollArea;
class QStatusBar;
class TFmCheck;
class TFmColGrad;
class TFmKey;
class TFmPassphrase;
class TFmGroesse;
class TFormularInfo;
class TGauge;
class TImageView;
class TextPane;

class TFmStegano : public QMainWindow {
    Q_OBJECT
public:
    explicit TFmStegano(QWidget* parent = nullptr);
    ~TFmStegano() override;

    // The three dialogs created once at start-up, after the main window.
    void useDialogs(TFmColGrad* colGrad, TFmKey* key, TFmGroesse* groesse);

    // During a hide or recover run, pending events are processed at most every this many milliseconds
    // (and at a run's first report). Tests that follow every single report set 0.
    void setEventInterval(int milliseconds);

    // The key derivation's work for the secure encryption and the most a sealed text may ask for;
    // tests lower them so that a derivation costs no noticeable time.
    void setSealSettings(const SealSettings& settings);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // What a menu item starts: a command of the window, or a lambda taking the window.
    using Command = std::function<void(TFmStegano&)>;
    // One row of a menu's table: object name, caption, shortcut, picture, command. The caption "-"
    // makes a separator line; an item without a command only shows.
    struct MenuItem {
        const char* name;
        const char* caption;
        QKeySequence shortcut;
        std::optional<MenuImage> image;
        Command command;
    };

    void FormCreate();
    void createComponents();
    void createStatusBar();
    void createMenus();
    void createPopupMenus();
    void showMenuImagesAtTheirSize();
    // Builds a menu, or the menu bar itself, from its table; every item runs through the command guard.
    void addItems(QWidget* menu, std::span<const MenuItem> items, bool largeImages);
    QMenu* addMenuTitle(const char* name, const char* caption);
    void runGuarded(const Command& command);

    // Items that do more than start a command; every other item's table row names its command.
    void Beenden1Click();
    void An1Click();
    void Aus1Click();
    void Info1Click();
    void Loeschen1Click();

    // Commands.
    void OpenPicture();
    void SavePicture();
    void OpenText();
    void SaveText();
    void loadPicture(const QString& path);
    // The picture of a PNG or BMP file; a PNG that needs converting is converted only when the user agrees.
    std::optional<PictureFileContent> readPictureFile(const QString& path);
    void showPhotoNote(const TBitmap& photo);
    void forgetPictureFile();
    void loadText(const QString& path);
    void clearPicture();
    void cmdPictureToText();
    void cmdTextToPicture();
    void CmdEncrypt();
    void CmdDecrypt();
    void CmdSeal();
    void CmdUnseal();
    void CmdRandomPicture();
    void CmdGreyScale();
    void CmdGradient();
    void CmdResizePicture();
    void cmdCheckPicture();

    // Status bar and engine callbacks.
    void UpdateCapacity();
    void MTextChange();
    void EngineProgress(std::uint8_t Kind);
    void processPendingEvents();
    void checkProgress(std::uint32_t permille);
    void EngineResult(const TBitmap* Bitmap, const std::string& Text, bool IsText);

    // Filters are separated by ";;"; the selected one, if given, is chosen first.
    QString chooseFile(QFileDialog* dialog, const QString& filter, const QString& defaultSuffix,
                       const QString& selectedFilter = {});
    // A text put into the pane the way every result is: only when it differs, up to its first byte 0.
    void showText(const std::string& text);
    void setPixelPanel(std::int64_t pixels);
    void showRunTime();
    void fixView();
    void runWithFixedView(const std::function<void()>& makePicture);
    void cipherCommand(bool encrypting);
    bool confirmHidingLongText(std::size_t length, std::uint64_t capacity);
    bool confirmLossyEncryption(const std::string& text, const std::string& key);
    void sealCommand(bool sealing);
    std::optional<SecretBytes> askPassphrase(bool sealing);
    // Runs work on a thread of its own while the window keeps painting under a busy cursor; its error is thrown here.
    std::string runBesideTheWindow(const std::function<std::string()>& work);

    QStatusBar* StatusBar = nullptr;
    std::array<QLabel*, 7> FPanels{};
    TGauge* GStatus = nullptr;
    QGroupBox* GrBoText = nullptr;
    TextPane* MText = nullptr;
    QGroupBox* GrBoBild = nullptr;
    QScrollArea* SBScroll = nullptr;
    TImageView* ImCutOut = nullptr;
    QFileDialog* OpDia = nullptr;
    QFileDialog* SaDia = nullptr;
    QMenu* PopMenBild = nullptr;
    QMenu* PopMenText = nullptr;

    std::uint32_t FStartTicks = 0;
    KManage FManage;
    TFormularInfo* FInfoForm = nullptr;
    TFmCheck* FCheckForm = nullptr;
    TFmColGrad* FmColGrad = nullptr;
    TFmKey* FmKey = nullptr;
    TFmGroesse* FmGroesse = nullptr;
    TFmPassphrase* FmPassphrase = nullptr;
    SealSettings FSealSettings;
    // Hide and recover runs in progress; a close during one ends them at their next report.
    int FRunDepth = 0;
    bool FClosing = false;
    // The end mark (a byte 0) the running hide adds to the pane's text, counted in the gauge's maximum.
    int FEndMarkBytes = 0;
    // Often enough that the window reacts at once, rarely enough that a long run is not slowed down.
    int FEventInterval = 10;
    QElapsedTimer FEventsProcessed;
    // Where the shown picture came from: a PNG's colour chunks go into a PNG saved of it, and its
    // format is the one the save dialog offers first.
    PictureFormat FPictureFormat = PictureFormat::Bmp;
    PngColourChunks FPictureChunks;
};
