// TFmStegano: the program's main window with the picture view, the text pane, the status bar and the menus.
#pragma once

#include "engine/UKManage.h"

#include <QMainWindow>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QAction;
class QFileDialog;
class QGroupBox;
class QLabel;
class QMenu;
class QScrollArea;
class QStatusBar;
class TFmColGrad;
class TFmKey;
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
    void UseDialogs(TFmColGrad* colGrad, TFmKey* key, TFmGroesse* groesse);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    using Handler = void (TFmStegano::*)();

    void FormCreate();
    void createComponents();
    void createStatusBar();
    void createMenus();
    void createPopupMenus();
    void showMenuImagesAtTheirSize();
    QAction* addItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut,
                     int imageIndex, Handler handler);
    void runGuarded(Handler command);

    // Menu handlers: each only calls its command.
    void OpenPClick();
    void SavePClick();
    void OpenTClick();
    void SaveTClick();
    void Beenden1Click();
    void An1Click();
    void Aus1Click();
    void BildzuText1Click();
    void TextzuBild1Click();
    void Zufallsbild1Click();
    void Graustufen1Click();
    void Farbverlauf1Click();
    void Bildgroesse1Click();
    void Verschlsseln1Click();
    void Entschlsseln1Click();
    void Info1Click();
    void BildzuText2Click();
    void Zufallsbild2Click();
    void Graustufen2Click();
    void Farbverlauf2Click();
    void Bildgre1Click();
    void NeuesBildffnen1Click();
    void Bildspeichern1Click();
    void Bildlschen1Click();
    void Ausschneiden1Click();
    void Kopieren1Click();
    void Einfuegen1Click();
    void Loeschen1Click();
    void Allesmarkieren1Click();
    void TextzuBild2Click();
    void EncodeText2Click();
    void DecodeText2Click();
    void extffnen1Click();
    void extspeichern1Click();

    // Commands.
    void OpenPicture();
    void SavePicture();
    void OpenText();
    void SaveText();
    void LoadPicture(const QString& path);
    void LoadText(const QString& path);
    void ClearPicture();
    void CmdPictureToText();
    void CmdTextToPicture();
    void CmdEncrypt();
    void CmdDecrypt();
    void CmdRandomPicture();
    void CmdGreyScale();
    void CmdGradient();
    void CmdResizePicture();

    // Status bar and engine callbacks.
    void UpdateCapacity();
    void MTextChange();
    void EngineProgress(std::uint8_t Kind);
    void EngineResult(const TBitmap* Bitmap, const std::string& Text, bool IsText);

    QString chooseFile(QFileDialog* dialog, const QString& filter, const QString& defaultSuffix);
    // A text put into the pane the way every result is: only when it differs, up to its first byte 0.
    void showText(const std::string& text);
    void setPixelPanel(std::int64_t pixels);
    void showRunTime();
    void fixView();
    void runWithFixedView(const std::function<void()>& makePicture);
    void cipherCommand(bool encrypting);
    bool confirmHidingLongText(std::size_t length, std::uint64_t capacity);
    bool confirmLossyEncryption(const std::string& text, const std::string& key);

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
    QAction* An1 = nullptr;
    QAction* Aus1 = nullptr;

    std::uint32_t FStartTicks = 0;
    KManage FManage;
    TFormularInfo* FInfoForm = nullptr;
    TFmColGrad* FmColGrad = nullptr;
    TFmKey* FmKey = nullptr;
    TFmGroesse* FmGroesse = nullptr;
    // Hide and recover runs in progress; a close during one ends them at their next report.
    int FRunDepth = 0;
    bool FClosing = false;
};
