#include "mainwindow/UFmStegano.h"

#include "cipher/UKTxtVerschluesseln.h"
#include "dialogs/CentreOverMainWindow.h"
#include "dialogs/FInfo.h"
#include "dialogs/MessageBox.h"
#include "dialogs/UFmColourGradient.h"
#include "dialogs/UFmGroesse.h"
#include "dialogs/UFmKey.h"
#include "dialogs/WebAddress.h"
#include "engine/HidingCodec.h"
#include "mainwindow/CommandGuard.h"
#include "mainwindow/MenuImageStyle.h"
#include "mainwindow/MenuImages.h"
#include "mainwindow/TGauge.h"
#include "mainwindow/TImageView.h"
#include "mainwindow/TextPane.h"
#include "mainwindow/TextPaneCodec.h"
#include "platform/BmpCodec.h"
#include "platform/BmpGate.h"
#include "platform/PixtarnError.h"
#include "platform/RandomGenerator.h"
#include "platform/TextFile.h"
#include "platform/TickCounter.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollArea>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

const QString kErrorTitle = QStringLiteral("Fehler");
constexpr int kTextBoxHeight = 218;
// Widths of the status bar's panels 0 to 6; panel 7 takes the rest and holds the gauge.
constexpr std::array<int, 7> kPanelWidths = {35, 50, 125, 50, 75, 50, 50};
const std::array<QString, 7> kPanelStartTexts = {QStringLiteral("Pixel:"),
                                                 QStringLiteral("0"),
                                                 QStringLiteral("Restliche Textzeichen:"),
                                                 QStringLiteral("0"),
                                                 QStringLiteral("Textzeichen:"),
                                                 QStringLiteral("0"),
                                                 QString()};
enum Panel { PixelCount = 1, Remaining = 3, TextLength = 5, RunTime = 6 };

std::string localPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// The picture view is a widget, and widgets have a largest size.
void checkViewSize(std::int64_t width, std::int64_t height) {
    if (width > QWIDGETSIZE_MAX || height > QWIDGETSIZE_MAX)
        throw PixtarnError("Das Bild ist mit " + std::to_string(width) + " × " + std::to_string(height) +
                           " Pixeln zu groß für die Anzeige");
}

// A run of the engine that processes events; the counter tells a close that a run is going on, and
// the close request ends with the last run it stopped.
class RunScope {
public:
    RunScope(int& depth, bool& closing) : FDepth(depth), FClosing(closing) { ++FDepth; }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;
    ~RunScope() {
        if (--FDepth == 0)
            FClosing = false;
    }

private:
    int& FDepth;
    bool& FClosing;
};

} // namespace

TFmStegano::TFmStegano(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("FmStegano"));
    setWindowTitle(QStringLiteral("Pixtarn in Bilddateien - Von Drosvik"));
    setWindowIcon(WindowIcon());
    setAcceptDrops(true);
    move(719, 230);
    resize(width(), 574);
    createComponents();
    createStatusBar();
    createMenus();
    createPopupMenus();
    showMenuImagesAtTheirSize();
    FormCreate();
}

// The main menu's images are 37 x 36 and the pop-up menus' 21 x 20. Made last, the styles outlive
// the menus they serve.
void TFmStegano::showMenuImagesAtTheirSize() {
    auto* large = new MenuImageStyle(37);
    auto* small = new MenuImageStyle(21);
    for (QStyle* style : {static_cast<QStyle*>(large), static_cast<QStyle*>(small)})
        style->setParent(this);
    for (QMenu* menu : menuBar()->findChildren<QMenu*>())
        menu->setStyle(large);
    for (QMenu* popup : {PopMenBild, PopMenText})
        popup->setStyle(small);
}

TFmStegano::~TFmStegano() = default;

void TFmStegano::UseDialogs(TFmColGrad* colGrad, TFmKey* key, TFmGroesse* groesse) {
    FmColGrad = colGrad;
    FmKey = key;
    FmGroesse = groesse;
}

void TFmStegano::FormCreate() {
    FInfoForm = new TFormularInfo(this);
    const QString author = ShownWebAddress(AuthorWebAddress());
    FInfoForm->SetProgramName(QStringLiteral("Pixtarn in Bilddateien"));
    FInfoForm->SetVersion(QStringLiteral("2.0.9"));
    FInfoForm->AppendToDonationText(author);
    // The info text's lines are separated by LF CR, in that order.
    FInfoForm->SetInfoText(QStringLiteral("Quelle: ") + author + QStringLiteral("\n\r") +
                           QStringLiteral("Mithilfe dieses Programms kann man einen Text in ein Bitmap speichern "
                                          "und wieder laden.\n\rGeschrieben von Drosvik!"));
    FInfoForm->SetFormIcon(windowIcon());
    RandomGenerator::Randomize();
    resize(575, height());
    FManage.FOnResult = [this](const TBitmap* Bitmap, const std::string& Text, bool IsText) {
        EngineResult(Bitmap, Text, IsText);
    };
    FManage.FOnProgress = [this](std::uint8_t Kind) { EngineProgress(Kind); };
    FManage.SetShowProgress(true);
}

void TFmStegano::createComponents() {
    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    GrBoBild = new QGroupBox(QStringLiteral("Bild"), client);
    GrBoBild->setObjectName(QStringLiteral("GrBoBild"));
    auto* pictureLayout = new QVBoxLayout(GrBoBild);
    SBScroll = new QScrollArea(GrBoBild);
    SBScroll->setObjectName(QStringLiteral("SBScroll"));
    SBScroll->setFrameShape(QFrame::NoFrame);
    ImCutOut = new TImageView;
    ImCutOut->setObjectName(QStringLiteral("ImCutOut"));
    ImCutOut->setContextMenuPolicy(Qt::CustomContextMenu);
    // The view first fills the scroll box and follows its size.
    SBScroll->setWidgetResizable(true);
    SBScroll->setWidget(ImCutOut);
    pictureLayout->addWidget(SBScroll);

    GrBoText = new QGroupBox(QStringLiteral("Text"), client);
    GrBoText->setObjectName(QStringLiteral("GrBoText"));
    GrBoText->setFixedHeight(kTextBoxHeight);
    auto* textLayout = new QVBoxLayout(GrBoText);
    MText = new TextPane(GrBoText);
    MText->setObjectName(QStringLiteral("MText"));
    MText->setContextMenuPolicy(Qt::CustomContextMenu);
    textLayout->addWidget(MText);
    connect(MText, &TextPane::BytesChanged, this, &TFmStegano::MTextChange);

    layout->addWidget(GrBoBild, 1);
    layout->addWidget(GrBoText);
    setCentralWidget(client);

    OpDia = new QFileDialog(this);
    OpDia->setObjectName(QStringLiteral("OpDia"));
    OpDia->setAcceptMode(QFileDialog::AcceptOpen);
    OpDia->setFileMode(QFileDialog::AnyFile);
    SaDia = new QFileDialog(this);
    SaDia->setObjectName(QStringLiteral("SaDia"));
    SaDia->setAcceptMode(QFileDialog::AcceptSave);
    SaDia->setFileMode(QFileDialog::AnyFile);
    SaDia->setOption(QFileDialog::DontConfirmOverwrite);
    for (QFileDialog* dialog : {OpDia, SaDia})
        dialog->setOption(QFileDialog::DontUseNativeDialog);
}

void TFmStegano::createStatusBar() {
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    for (std::size_t index = 0; index < FPanels.size(); ++index) {
        auto* panel = new QLabel(kPanelStartTexts[index], StatusBar);
        panel->setObjectName(QStringLiteral("Panel%1").arg(index));
        panel->setMinimumWidth(kPanelWidths[index]);
        StatusBar->addWidget(panel);
        FPanels[index] = panel;
    }
    GStatus = new TGauge(StatusBar);
    GStatus->setObjectName(QStringLiteral("GStatus"));
    // The panels' texts come first; the gauge takes what is left, however little.
    GStatus->setMinimumWidth(kPanelWidths[0]);
    StatusBar->addWidget(GStatus, 1);
    setStatusBar(StatusBar);
}

QAction* TFmStegano::addItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut,
                             int imageIndex, Handler handler) {
    QAction* item = menu->addAction(caption);
    item->setObjectName(QLatin1String(name));
    item->setShortcut(shortcut);
    if (imageIndex >= 0)
        item->setIcon(MenuImageIcon(imageIndex, menu->parent() == menuBar()));
    connect(item, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    return item;
}

void TFmStegano::createMenus() {
    QMenuBar* mainMenu = menuBar();
    mainMenu->setObjectName(QStringLiteral("MainMenu"));
    auto image = [](MenuImage which) { return static_cast<int>(which); };

    QMenu* datei = mainMenu->addMenu(QStringLiteral("Datei"));
    datei->setObjectName(QStringLiteral("Datei1"));
    addItem(datei, "OpenP", QStringLiteral("Öffnen (Bild)"), Qt::CTRL | Qt::Key_O, image(MenuImage::OpenPicture),
            &TFmStegano::OpenPClick);
    addItem(datei, "SaveP", QStringLiteral("Speichern (Bild)"), Qt::CTRL | Qt::Key_S, image(MenuImage::SavePicture),
            &TFmStegano::SavePClick);
    datei->addSeparator()->setObjectName(QStringLiteral("N1"));
    addItem(datei, "OpenT", QStringLiteral("Öffnen (Text)"), Qt::CTRL | Qt::SHIFT | Qt::Key_O,
            image(MenuImage::OpenText), &TFmStegano::OpenTClick);
    addItem(datei, "SaveT", QStringLiteral("Speichern (Text)"), Qt::CTRL | Qt::SHIFT | Qt::Key_S,
            image(MenuImage::SaveText), &TFmStegano::SaveTClick);
    datei->addSeparator()->setObjectName(QStringLiteral("N2"));
    addItem(datei, "Beenden1", QStringLiteral("Beenden"), {}, image(MenuImage::Quit), &TFmStegano::Beenden1Click);

    QMenu* eigenschaften = mainMenu->addMenu(QStringLiteral("Eigenschaften"));
    eigenschaften->setObjectName(QStringLiteral("Eigenschaften1"));
    eigenschaften->menuAction()->setVisible(false);
    QMenu* fortschritt = eigenschaften->addMenu(QStringLiteral("Fortschrittsanzeige"));
    fortschritt->setObjectName(QStringLiteral("Fortschrittsanzeige1"));
    auto* progressGroup = new QActionGroup(this);
    An1 = addItem(fortschritt, "An1", QStringLiteral("An"), {}, -1, &TFmStegano::An1Click);
    Aus1 = addItem(fortschritt, "Aus1", QStringLiteral("Aus"), {}, -1, &TFmStegano::Aus1Click);
    for (QAction* item : {An1, Aus1}) {
        item->setCheckable(true);
        progressGroup->addAction(item);
    }
    An1->setChecked(true);

    QMenu* codieren = mainMenu->addMenu(QStringLiteral("Codieren"));
    codieren->setObjectName(QStringLiteral("Codieren1"));
    addItem(codieren, "BildzuText1", QStringLiteral("Bild zu Text"), Qt::Key_F2, image(MenuImage::PictureToText),
            &TFmStegano::BildzuText1Click);
    codieren->addSeparator()->setObjectName(QStringLiteral("N5"));
    addItem(codieren, "TextzuBild1", QStringLiteral("Text zu Bild"), Qt::Key_F3, image(MenuImage::TextToPicture),
            &TFmStegano::TextzuBild1Click);

    QMenu* bild = mainMenu->addMenu(QStringLiteral("Bild"));
    bild->setObjectName(QStringLiteral("Bild1"));
    addItem(bild, "Zufallsbild1", QStringLiteral("Zufallsbild"), Qt::CTRL | Qt::Key_R, image(MenuImage::RandomPicture),
            &TFmStegano::Zufallsbild1Click);
    addItem(bild, "Graustufen1", QStringLiteral("Graustufen"), Qt::CTRL | Qt::Key_G, image(MenuImage::GreyScale),
            &TFmStegano::Graustufen1Click);
    addItem(bild, "Farbverlauf1", QStringLiteral("Farbverlauf"), Qt::CTRL | Qt::Key_F, image(MenuImage::Gradient),
            &TFmStegano::Farbverlauf1Click);
    addItem(bild, "Bildgroesse1", QStringLiteral("Bildgröße"), Qt::CTRL | Qt::Key_B, image(MenuImage::PictureSize),
            &TFmStegano::Bildgroesse1Click);

    QMenu* text = mainMenu->addMenu(QStringLiteral("Text"));
    text->setObjectName(QStringLiteral("ext1"));
    addItem(text, "Verschlsseln1", QStringLiteral("Verschlüsseln"), Qt::Key_F4, image(MenuImage::Encrypt),
            &TFmStegano::Verschlsseln1Click);
    addItem(text, "Entschlsseln1", QStringLiteral("Entschlüsseln"), Qt::Key_F5, image(MenuImage::Decrypt),
            &TFmStegano::Entschlsseln1Click);

    QAction* info = mainMenu->addAction(QStringLiteral("Info"));
    info->setObjectName(QStringLiteral("Info1"));
    connect(info, &QAction::triggered, this, &TFmStegano::Info1Click);
}

void TFmStegano::createPopupMenus() {
    auto image = [](MenuImage which) { return static_cast<int>(which); };
    PopMenBild = new QMenu(this);
    PopMenBild->setObjectName(QStringLiteral("PopMenBild"));
    addItem(PopMenBild, "BildzuText2", QStringLiteral("Bild zu Text"), Qt::Key_F2, image(MenuImage::PictureToText),
            &TFmStegano::BildzuText2Click);
    PopMenBild->addSeparator()->setObjectName(QStringLiteral("N3"));
    addItem(PopMenBild, "Zufallsbild2", QStringLiteral("Zufallsbild"), Qt::CTRL | Qt::Key_R,
            image(MenuImage::RandomPicture), &TFmStegano::Zufallsbild2Click);
    addItem(PopMenBild, "Graustufen2", QStringLiteral("Graustufen"), Qt::CTRL | Qt::Key_G, image(MenuImage::GreyScale),
            &TFmStegano::Graustufen2Click);
    addItem(PopMenBild, "Farbverlauf2", QStringLiteral("Farbverlauf"), Qt::CTRL | Qt::Key_F, image(MenuImage::Gradient),
            &TFmStegano::Farbverlauf2Click);
    addItem(PopMenBild, "Bildgre1", QStringLiteral("Bildgröße"), Qt::CTRL | Qt::Key_B, image(MenuImage::PictureSize),
            &TFmStegano::Bildgre1Click);
    PopMenBild->addSeparator()->setObjectName(QStringLiteral("N4"));
    addItem(PopMenBild, "NeuesBildffnen1", QStringLiteral("Bild öffnen"), Qt::CTRL | Qt::Key_O,
            image(MenuImage::OpenPicture), &TFmStegano::NeuesBildffnen1Click);
    addItem(PopMenBild, "Bildspeichern1", QStringLiteral("Bild speichern"), Qt::CTRL | Qt::Key_S,
            image(MenuImage::SavePicture), &TFmStegano::Bildspeichern1Click);
    addItem(PopMenBild, "Bildlschen1", QStringLiteral("Bild löschen"), {}, -1, &TFmStegano::Bildlschen1Click);

    PopMenText = new QMenu(this);
    PopMenText->setObjectName(QStringLiteral("PopMenText"));
    addItem(PopMenText, "Ausschneiden1", QStringLiteral("Ausschneiden"), Qt::CTRL | Qt::Key_X, -1,
            &TFmStegano::Ausschneiden1Click);
    addItem(PopMenText, "Kopieren1", QStringLiteral("Kopieren"), Qt::CTRL | Qt::Key_C, -1, &TFmStegano::Kopieren1Click);
    addItem(PopMenText, "Einfuegen1", QStringLiteral("Einfügen"), Qt::CTRL | Qt::Key_V, -1,
            &TFmStegano::Einfuegen1Click);
    addItem(PopMenText, "Loeschen1", QStringLiteral("Löschen"), {}, -1, &TFmStegano::Loeschen1Click);
    addItem(PopMenText, "Allesmarkieren1", QStringLiteral("Alles markieren"), Qt::CTRL | Qt::Key_A, -1,
            &TFmStegano::Allesmarkieren1Click);
    PopMenText->addSeparator()->setObjectName(QStringLiteral("N7"));
    addItem(PopMenText, "TextzuBild2", QStringLiteral("Text zu Bild"), Qt::Key_F3, image(MenuImage::TextToPicture),
            &TFmStegano::TextzuBild2Click);
    addItem(PopMenText, "EncodeText2", QStringLiteral("Text verschlüsseln"), Qt::Key_F4, image(MenuImage::Encrypt),
            &TFmStegano::EncodeText2Click);
    addItem(PopMenText, "DecodeText2", QStringLiteral("Text entschlüsseln"), Qt::Key_F5, image(MenuImage::Decrypt),
            &TFmStegano::DecodeText2Click);
    PopMenText->addSeparator()->setObjectName(QStringLiteral("N6"));
    addItem(PopMenText, "extffnen1", QStringLiteral("Text öffnen"), Qt::CTRL | Qt::SHIFT | Qt::Key_O,
            image(MenuImage::OpenText), &TFmStegano::extffnen1Click);
    addItem(PopMenText, "extspeichern1", QStringLiteral("Text speichern"), Qt::CTRL | Qt::SHIFT | Qt::Key_S,
            image(MenuImage::SaveText), &TFmStegano::extspeichern1Click);

    // The pop-up items show their keys but take them only while their menu is open; otherwise the
    // main menu's items and the pane's own editing keys act, so no key is claimed twice.
    for (QMenu* popup : {PopMenBild, PopMenText})
        for (QAction* item : popup->actions())
            item->setShortcutContext(Qt::WidgetShortcut);
    connect(ImCutOut, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopMenBild->popup(ImCutOut->mapToGlobal(at)); });
    connect(MText, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopMenText->popup(MText->viewport()->mapToGlobal(at)); });
}

void TFmStegano::runGuarded(Handler command) {
    CommandGuard::Run(this, [this, command] { (this->*command)(); });
}

void TFmStegano::OpenPClick() {
    runGuarded(&TFmStegano::OpenPicture);
}
void TFmStegano::SavePClick() {
    runGuarded(&TFmStegano::SavePicture);
}
void TFmStegano::OpenTClick() {
    runGuarded(&TFmStegano::OpenText);
}
void TFmStegano::SaveTClick() {
    runGuarded(&TFmStegano::SaveText);
}
void TFmStegano::NeuesBildffnen1Click() {
    runGuarded(&TFmStegano::OpenPicture);
}
void TFmStegano::Bildspeichern1Click() {
    runGuarded(&TFmStegano::SavePicture);
}
void TFmStegano::extffnen1Click() {
    runGuarded(&TFmStegano::OpenText);
}
void TFmStegano::extspeichern1Click() {
    runGuarded(&TFmStegano::SaveText);
}
void TFmStegano::Bildlschen1Click() {
    runGuarded(&TFmStegano::ClearPicture);
}
void TFmStegano::BildzuText1Click() {
    runGuarded(&TFmStegano::CmdPictureToText);
}
void TFmStegano::BildzuText2Click() {
    runGuarded(&TFmStegano::CmdPictureToText);
}
void TFmStegano::TextzuBild1Click() {
    runGuarded(&TFmStegano::CmdTextToPicture);
}
void TFmStegano::TextzuBild2Click() {
    runGuarded(&TFmStegano::CmdTextToPicture);
}
void TFmStegano::Zufallsbild1Click() {
    runGuarded(&TFmStegano::CmdRandomPicture);
}
void TFmStegano::Zufallsbild2Click() {
    runGuarded(&TFmStegano::CmdRandomPicture);
}
void TFmStegano::Graustufen1Click() {
    runGuarded(&TFmStegano::CmdGreyScale);
}
void TFmStegano::Graustufen2Click() {
    runGuarded(&TFmStegano::CmdGreyScale);
}
void TFmStegano::Farbverlauf1Click() {
    runGuarded(&TFmStegano::CmdGradient);
}
void TFmStegano::Farbverlauf2Click() {
    runGuarded(&TFmStegano::CmdGradient);
}
void TFmStegano::Bildgroesse1Click() {
    runGuarded(&TFmStegano::CmdResizePicture);
}
void TFmStegano::Bildgre1Click() {
    runGuarded(&TFmStegano::CmdResizePicture);
}
void TFmStegano::Verschlsseln1Click() {
    runGuarded(&TFmStegano::CmdEncrypt);
}
void TFmStegano::EncodeText2Click() {
    runGuarded(&TFmStegano::CmdEncrypt);
}
void TFmStegano::Entschlsseln1Click() {
    runGuarded(&TFmStegano::CmdDecrypt);
}
void TFmStegano::DecodeText2Click() {
    runGuarded(&TFmStegano::CmdDecrypt);
}

void TFmStegano::Beenden1Click() {
    close();
}

void TFmStegano::An1Click() {
    FManage.SetShowProgress(true);
    GStatus->setVisible(true);
}

void TFmStegano::Aus1Click() {
    FManage.SetShowProgress(false);
    GStatus->setVisible(false);
}

void TFmStegano::Info1Click() {
    CentreOverMainWindow(FInfoForm, this);
    FInfoForm->show();
    FInfoForm->raise();
    FInfoForm->activateWindow();
}

void TFmStegano::Ausschneiden1Click() {
    MText->cut();
}

void TFmStegano::Kopieren1Click() {
    MText->copy();
}

void TFmStegano::Einfuegen1Click() {
    MText->paste();
}

void TFmStegano::Loeschen1Click() {
    QTextCursor cursor = MText->textCursor();
    cursor.removeSelectedText();
    MText->setTextCursor(cursor);
}

void TFmStegano::Allesmarkieren1Click() {
    MText->selectAll();
}

// Files.

QString TFmStegano::chooseFile(QFileDialog* dialog, const QString& filter, const QString& defaultSuffix) {
    dialog->setNameFilter(filter);
    dialog->setDefaultSuffix(defaultSuffix);
    if (dialog->exec() != QDialog::Accepted)
        return {};
    return dialog->selectedFiles().value(0);
}

void TFmStegano::OpenPicture() {
    const QString path = chooseFile(OpDia, QStringLiteral("Bitmap (*.bmp)"), QString());
    if (!path.isEmpty())
        LoadPicture(path);
}

// Everything is read and checked before the view changes, so a refused file leaves all as it was.
void TFmStegano::LoadPicture(const QString& path) {
    if (!PassesBitDepthGate(ReadDeclaredBitCount(localPath(path)))) {
        MessageBox::error(this, kErrorTitle, QString::fromUtf8(kBitDepthTooLowMessage));
        return;
    }
    const TBitmap picture = LoadBmpFile(localPath(path));
    checkViewSize(picture.Width(), picture.Height());
    fixView();
    ImCutOut->resize(picture.Width(), picture.Height());
    ImCutOut->SetPicture(picture);
    setPixelPanel(std::int64_t{ImCutOut->width()} * ImCutOut->height());
    UpdateCapacity();
}

void TFmStegano::SavePicture() {
    const QString path = chooseFile(SaDia, QStringLiteral("Bitmap (*.bmp)"), QStringLiteral("bmp"));
    // A picture without pixels would make no valid BMP file, so nothing is written.
    if (path.isEmpty() || !ImCutOut->HasPicture() || ImCutOut->CurrentPicture().Empty())
        return;
    SaveBmpFile(ImCutOut->CurrentPicture(), localPath(path));
}

void TFmStegano::OpenText() {
    const QString path = chooseFile(OpDia, QStringLiteral("Text (*.txt)"), QString());
    if (!path.isEmpty())
        LoadText(path);
}

void TFmStegano::LoadText(const QString& path) {
    showText(NormaliseLineBreaks(LoadTextFile(localPath(path))));
    UpdateCapacity();
}

void TFmStegano::SaveText() {
    const QString path = chooseFile(SaDia, QStringLiteral("Text (*.txt)"), QStringLiteral("txt"));
    if (!path.isEmpty())
        SaveTextFile(localPath(path), MText->Bytes());
}

void TFmStegano::ClearPicture() {
    ImCutOut->ClearPicture();
    setPixelPanel(0);
    UpdateCapacity();
}

void TFmStegano::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return;
    const QString suffix = QFileInfo(urls.front().toLocalFile()).suffix().toLower();
    if (suffix == QStringLiteral("bmp") || suffix == QStringLiteral("txt"))
        event->acceptProposedAction();
}

void TFmStegano::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return;
    const QString path = urls.front().toLocalFile();
    event->acceptProposedAction();
    const bool picture = QFileInfo(path).suffix().toLower() == QStringLiteral("bmp");
    CommandGuard::Run(this, [this, path, picture] { picture ? LoadPicture(path) : LoadText(path); });
}

// Status bar.

void TFmStegano::setPixelPanel(std::int64_t pixels) {
    FPanels[PixelCount]->setText(QString::number(pixels));
}

void TFmStegano::UpdateCapacity() {
    const std::int64_t length = FPanels[TextLength]->text().toLongLong();
    const std::int64_t pixels = FPanels[PixelCount]->text().toLongLong();
    FPanels[Remaining]->setText(3 * length > pixels ? QStringLiteral("Zu Lang")
                                                    : QString::number((pixels - 3 * length) / 3));
}

void TFmStegano::MTextChange() {
    FPanels[TextLength]->setText(QString::number(MText->ByteCount()));
    UpdateCapacity();
}

void TFmStegano::EngineProgress(std::uint8_t Kind) {
    QCoreApplication::processEvents();
    if (FClosing)
        throw CommandGuard::CommandAborted{};
    if (Kind == 0) {
        GStatus->SetMaxValue(ImCutOut->CurrentPicture().Width());
        GStatus->AddProgress(1);
    } else if (Kind == 1) {
        GStatus->SetMaxValue(static_cast<std::int32_t>(MText->ByteCount() / 10));
        GStatus->AddProgress(1);
    }
    if (GStatus->PercentDone() == 100)
        GStatus->SetProgress(0);
}

// Closing the main window ends the program, so the info window, a window of its own, goes too.
void TFmStegano::closeEvent(QCloseEvent* event) {
    FClosing = FRunDepth > 0;
    FInfoForm->close();
    QMainWindow::closeEvent(event);
}

// Hide and recover.

void TFmStegano::showText(const std::string& text) {
    if (text == MText->Bytes())
        return;
    MText->SetBytes(text);
}

void TFmStegano::EngineResult(const TBitmap* Bitmap, const std::string& Text, bool IsText) {
    if (IsText) {
        showText(Text);
        return;
    }
    ImCutOut->SetPicture(Bitmap != nullptr ? *Bitmap : TBitmap());
    setPixelPanel(std::int64_t{ImCutOut->width()} * ImCutOut->height());
    UpdateCapacity();
}

void TFmStegano::showRunTime() {
    FPanels[RunTime]->setText(QString::number(TickDifference(FStartTicks, GetTickCount())) + QStringLiteral(" ms"));
}

void TFmStegano::CmdPictureToText() {
    const RunScope run(FRunDepth, FClosing);
    FStartTicks = GetTickCount();
    FManage.PictureToText(&ImCutOut->CurrentPicture());
    showRunTime();
}

bool TFmStegano::confirmHidingLongText(std::size_t length, std::uint64_t capacity) {
    const QString question =
        QStringLiteral("Der Text ist zu lang für das Bild: Von seinen %1 Zeichen passen nur %2 hinein, der Rest "
                       "geht verloren.\n\nSoll der gekürzte Text trotzdem im Bild gespeichert werden?")
            .arg(length)
            .arg(capacity);
    return MessageBox::question(this, QStringLiteral("Pixtarn"), question, QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No) == QMessageBox::Yes;
}

// A byte 0 behind the text ends it for every reader, so reading shows exactly the text and not
// what the rest of the picture happens to spell; a text that fills the picture gets none.
void TFmStegano::CmdTextToPicture() {
    std::string text = MText->Bytes();
    const std::uint64_t capacity = HidingCodec::Capacity(ImCutOut->CurrentPicture());
    if (text.size() > capacity && !confirmHidingLongText(text.size(), capacity))
        return;
    if (text.size() < capacity)
        text.push_back('\0');
    const RunScope run(FRunDepth, FClosing);
    FStartTicks = GetTickCount();
    FManage.TextToPicture(text, &ImCutOut->CurrentPicture());
    showRunTime();
}

// Tools.

void TFmStegano::fixView() {
    if (!SBScroll->widgetResizable())
        return;
    const QSize size = ImCutOut->size();
    SBScroll->setWidgetResizable(false);
    ImCutOut->resize(size);
}

bool TFmStegano::confirmLossyEncryption(const std::string& text, const std::string& key) {
    const RoundTripCheck check = KTxtVerschluesseln::CheckRoundTrip(text, key);
    if (check.ChangedCharacters == 0 && !check.HoldsZeroByte)
        return true;
    QString problem = QStringLiteral("Der verschlüsselte Text lässt sich mit diesem Key nicht genau wieder "
                                     "entschlüsseln:");
    if (check.ChangedCharacters > 0)
        problem +=
            QStringLiteral("\n%1 Zeichen kämen beim Entschlüsseln verändert zurück.").arg(check.ChangedCharacters);
    if (check.HoldsZeroByte)
        problem += QStringLiteral("\nDie Verschlüsselung enthält ein Zeichen mit dem Code 0; alles dahinter ginge "
                                  "im Textfeld verloren.");
    problem += QStringLiteral("\n\nSoll der Text trotzdem verschlüsselt werden?");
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
    // The key is typed as text and used as code page 1252 bytes, like the text itself.
    const std::string key = TextPaneCodec::FromPaneText(FmKey->GetKey());
    if (key.empty())
        return;
    std::string text = MText->Bytes();
    if (encrypting && !confirmLossyEncryption(text, key))
        return;
    if (encrypting)
        FManage.EncryptText(text, key);
    else
        FManage.DecryptText(text, key);
    if (text.empty()) {
        MessageBox::error(this, kErrorTitle,
                          encrypting ? QStringLiteral("Der Text wurde nicht erfolgreich verschlüsselt")
                                     : QStringLiteral("Der Text wurde nicht erfolgreich entschlüsselt"));
        return;
    }
    showText(text);
}

void TFmStegano::CmdEncrypt() {
    cipherCommand(true);
}

void TFmStegano::CmdDecrypt() {
    cipherCommand(false);
}

// The picture tools fix the view first; one that fails leaves the view as it was, filling state included.
void TFmStegano::runWithFixedView(const std::function<void()>& makePicture) {
    const bool filling = SBScroll->widgetResizable();
    fixView();
    try {
        makePicture();
    } catch (...) {
        SBScroll->setWidgetResizable(filling);
        throw;
    }
}

void TFmStegano::CmdRandomPicture() {
    runWithFixedView([this] { FManage.RandomPicture(ImCutOut->width(), ImCutOut->height()); });
}

void TFmStegano::CmdGreyScale() {
    runWithFixedView([this] { FManage.GreyScale(&ImCutOut->CurrentPicture()); });
}

void TFmStegano::CmdGradient() {
    CentreOverMainWindow(FmColGrad, this);
    if (FmColGrad->exec() != TFmColGrad::kColoursAccepted)
        return;
    runWithFixedView([this] {
        FManage.ColourGradient(FmColGrad->GetColourFrom(), FmColGrad->GetColourTo(),
                               TRect{0, 0, ImCutOut->width(), ImCutOut->height()});
    });
}

void TFmStegano::CmdResizePicture() {
    CentreOverMainWindow(FmGroesse, this);
    FmGroesse->SetPicWidth(ImCutOut->width());
    FmGroesse->SetPicHeight(ImCutOut->height());
    if (FmGroesse->exec() != TFmGroesse::kSizeAccepted)
        return;
    const std::int32_t newWidth = FmGroesse->GetPicWidth();
    const std::int32_t newHeight = FmGroesse->GetPicHeight();
    if (newWidth < 0 || newHeight < 0) {
        MessageBox::error(this, kErrorTitle, QStringLiteral("Breite und Höhe des Bildes dürfen nicht negativ sein."));
        return;
    }
    TBitmap::CheckSize(newWidth, newHeight);
    checkViewSize(newWidth, newHeight);
    ImCutOut->CurrentPicture().SetSize(newWidth, newHeight);
    fixView();
    ImCutOut->resize(newWidth, newHeight);
    ImCutOut->PictureChanged();
    setPixelPanel(std::int64_t{ImCutOut->width()} * ImCutOut->height());
    UpdateCapacity();
}
