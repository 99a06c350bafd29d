// TFmStegano: the program's main window with the picture view, the text pane, the status bar and the menus.
#pragma once

#include "cipher/SealSettings.h"
#include "cipher/SecretBytes.h"
#include "engine/UKManage.h"
#include "mainwindow/EngineRun.h"
#include "mainwindow/MenuTable.h"
#include "mainwindow/PictureDocument.h"
#include "mainwindow/StatusPanels.h"

#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

class FileChooser;
class QGroupBox;
class QMenu;
class QScrollArea;
class CheckWindow;
class TFmColGrad;
class TFmKey;
class PassphraseDialog;
class TFmGroesse;
class TFormularInfo;
class TGauge;
class ImageView;
class TextPane;
class PaneTextBuilder;

class TFmStegano : public QMainWindow {
    Q_OBJECT
public:
    explicit TFmStegano(QWidget* parent = nullptr);
    ~TFmStegano() override;

    // The three dialogs created once at start-up, after the main window.
    void UseDialogs(TFmColGrad* colGrad, TFmKey* key, TFmGroesse* groesse);

    // During a hide or recover run, pending events are processed at most every this many milliseconds
    // (and at a run's first report). Tests that follow every single report set 0.
    void SetEventInterval(int milliseconds);

    // The key derivation's work for the secure encryption and the most a sealed text may ask for;
    // tests lower them so that a derivation costs no noticeable time.
    void SetSealSettings(const SealSettings& settings);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The table's handlers are the window's commands.
    friend struct MenuTable;

    void FormCreate();
    void createComponents();
    void createMenus();
    void createPopupMenus();
    void showMenuImagesAtTheirSize();
    // Builds a menu, or the menu bar itself, from its list; every item runs through the command guard.
    void addItems(QWidget* menu, std::span<const MenuTable::Slot> entries, bool inPopup);
    void runGuarded(const std::function<void(TFmStegano&)>& command);

    // Items that do more than start a command; every other item's table row names its command.
    void Beenden1Click();
    void An1Click();
    void Aus1Click();
    void Info1Click();
    void Loeschen1Click();

    // Commands, each started by one row of the menu table: the four file flows have their own names, every
    // other command is Cmd followed by what it does (docs/names.md).
    void OpenPicture();
    void SavePicture();
    void OpenText();
    void SaveText();
    void CmdClearPicture();
    void CmdPictureToText();
    void CmdTextToPicture();
    void CmdEncrypt();
    void CmdDecrypt();
    void CmdSeal();
    void CmdUnseal();
    void CmdStealthHide();
    void CmdStealthReveal();
    void CmdRandomPicture();
    void CmdGreyScale();
    void CmdGradient();
    void CmdResizePicture();
    void CmdCheckPicture();

    // Status bar and engine callbacks.
    void UpdateCapacity();
    void MTextChange();
    void EngineProgress(std::uint8_t Kind);
    void checkProgress(std::uint32_t permille);
    void EngineResult(const TBitmap* Bitmap, const std::string& Text, bool IsText);

    // Everything is read and checked before the view changes, so a refused file leaves all as it was.
    void loadPicture(const QString& path);
    // A large PNG takes a while to read or write: the busy cursor and the gauge show it, the window repaints.
    void runFileWork(const std::function<void(const FileProgress&)>& work);
    void showPhotoNote(const TBitmap& photo);
    // A text file in UTF-8 is converted, and the characters the pane cannot hold are named.
    void loadText(const QString& path);
    void showRefusedCharacters(const QString& characters);
    static QString listedCharacters(const QString& characters);
    // The pane's bytes, converted once in a command as long as the pane does not change; a command that
    // changes them takes them. Wiped when the command ends, as they may be a secret.
    const std::string& paneBytes();
    std::string takePaneBytes();
    void forgetPaneBytes();
    // A text put into the pane the way every result is: only when it differs, up to its first byte 0; a text
    // read from the picture takes the document its builder filled meanwhile.
    void showText(const std::string& text, PaneTextBuilder* builder = nullptr);
    // The pixel count of the view as it is now, and the characters that fit beside the text.
    void showPictureSize();
    // The picture view is a widget, and widgets have a largest size.
    static void checkViewSize(std::int64_t width, std::int64_t height);
    void fixView();
    void runWithFixedView(const std::function<void()>& makePicture);
    void cipherCommand(bool encrypting);
    bool confirmHidingLongText(std::size_t length, std::uint64_t capacity);
    bool confirmLossyEncryption(const std::string& text, const std::string& key);
    void sealCommand(bool sealing);
    // The dialog's title is the command's where one is given.
    std::optional<SecretBytes> askPassphrase(bool sealing, const QString& title = {});
    // The view's picture, refused when there is none.
    const TBitmap& pictureToWorkOn() const;
    // Runs a stealth work as runBesideTheWindow does, with a progress report that sets the gauge.
    std::string runWithStealthGauge(const std::function<std::string(const KManage::StealthProgress&)>& work);
    // Runs work on a thread of its own while the window keeps painting under a busy cursor and drops input; its
    // error is thrown here.
    std::string runBesideTheWindow(const std::function<std::string()>& work);

    std::unique_ptr<StatusPanels> FStatus;
    TGauge* GStatus = nullptr;
    QGroupBox* GrBoText = nullptr;
    TextPane* MText = nullptr;
    QGroupBox* GrBoBild = nullptr;
    QScrollArea* SBScroll = nullptr;
    ImageView* ImCutOut = nullptr;
    std::unique_ptr<FileChooser> OpDia;
    std::unique_ptr<FileChooser> SaDia;
    QMenu* PopMenBild = nullptr;
    QMenu* PopMenText = nullptr;

    KManage FManage;
    TFormularInfo* FInfoForm = nullptr;
    CheckWindow* FCheckForm = nullptr;
    // The file the shown picture was opened from or saved to, empty once it changed; counted up at each change.
    QString FPictureName;
    std::uint64_t FPictureRevision = 0;
    TFmColGrad* FmColGrad = nullptr;
    TFmKey* FmKey = nullptr;
    TFmGroesse* FmGroesse = nullptr;
    PassphraseDialog* FmPassphrase = nullptr;
    SealSettings FSealSettings;
    EngineRuns FRuns;
    // The end mark (a byte 0) the running hide adds to the pane's text, counted in the gauge's maximum.
    int FEndMarkBytes = 0;
    // Fills the pane's next document while the running read of the picture goes on.
    PaneTextBuilder* FTextBuilder = nullptr;
    PictureDocument FDocument;
    std::optional<std::string> FPaneBytes;
    std::uint64_t FPaneBytesRevision = 0;
    bool FPlaced = false;
};
