/*
 * Builds the main window and carries out its commands. Menu tables become actions that run through
 * a guard, files and dialogs feed the picture view and the text pane, and the engine reports
 * results and progress through callbacks set in FormCreate. The status bar's labels also store the
 * pixel count and text length, so a label must be set before UpdateCapacity reads it. Progress
 * callbacks process pending events during a run; a close request arriving then sets a flag, and
 * the callback throws to end the run. useDialogs has to supply three of the dialogs before their
 * commands run.
 */
#include "mainwindow/UFmStegano.h"

#include "analysis/LowBitView.h"
#include "analysis/PictureCheck.h"
#include "dialogs/CentreOverMainWindow.h"
#include "dialogs/FInfo.h"
#include "dialogs/MessageBox.h"
#include "dialogs/UFmCheck.h"
#include "dialogs/UFmColourGradient.h"
#include "dialogs/UFmGroesse.h"
#include "dialogs/UFmKey.h"
#include "dialogs/UFmPassphrase.h"
#include "dialogs/WebAddress.h"
#include "mainwindow/CommandGuard.h"
#include "mainwindow/MenuImageStyle.h"
#include "mainwindow/MenuImages.h"
#include "mainwindow/PhotoReader.h"
#include "mainwindow/TGauge.h"
#include "mainwindow/TImageView.h"
#include "mainwindow/TextPane.h"
#include "mainwindow/TextPaneCodec.h"
#include "platform/CodePage1252.h"
#include "platform/PictureFile.h"
#include "platform/PixtarnError.h"
#include "platform/RandomGenerator.h"
#include "platform/TextFile.h"
#include "platform/TickCounter.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCompleter>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollArea>
#include <QStatusBar>
#include <QThread>
#include <QTreeView>
#include <QVBoxLayout>

#include <exception>
#include <memory>
#include <string_view>
#include <utility>

namespace {

constexpr int kTextBoxHeight = 218;
constexpr int kEdgeMargin = 6;
constexpr QSize kFileDialogSize(820, 500);
// Widths of the status bar's panels 0 to 6; panel 7 takes the rest and holds the gauge.
constexpr std::array<int, 7> kPanelWidths = {35, 50, 125, 50, 75, 50, 50};
// Even entries are captions and odd ones the starting numbers. The last entry, the run time, stays
// empty until a run has been measured.
const std::array<QString, 7> kPanelStartTexts = {QStringLiteral("Pixel:"),
                                                 QStringLiteral("0"),
                                                 QStringLiteral("Restliche Textzeichen:"),
                                                 QStringLiteral("0"),
                                                 QStringLiteral("Textzeichen:"),
                                                 QStringLiteral("0"),
                                                 QString()};
// Indexes into FPanels for the labels whose text changes while the program runs; they must match
// the order of the two arrays above.
enum Panel { PixelCount = 1, Remaining = 3, TextLength = 5, RunTime = 6 };

// These filters are shown in the dialogs and also compared as whole strings to tell which format
// was chosen, so both uses have to share the same constants.
const QString kBitmapFilter = QStringLiteral("Bitmap (*.bmp)");
const QString kPngFilter = QStringLiteral("PNG (*.png)");
const QString kOpenPictureFilters = QStringLiteral("Bilder (*.bmp *.png);;") + kBitmapFilter + QStringLiteral(";;") +
                                    kPngFilter + QStringLiteral(";;Fotos (*.jpg *.jpeg *.webp *.gif *.tif *.tiff)");
const QString kSavePictureFilters = kBitmapFilter + QStringLiteral(";;") + kPngFilter;

// A dropped file is taken when the open dialog would list it.
bool isPictureName(const QString& path) {
    static const QStringList suffixes = {QStringLiteral("bmp"),  QStringLiteral("png"),  QStringLiteral("jpg"),
                                         QStringLiteral("jpeg"), QStringLiteral("webp"), QStringLiteral("gif"),
                                         QStringLiteral("tif"),  QStringLiteral("tiff")};
    // suffix() gives only what follows the last dot, so "urlaub.alt.JPG" counts as jpg, while a
    // name without a dot gives an empty suffix and is refused.
    return suffixes.contains(QFileInfo(path).suffix().toLower());
}

std::string localPath(const QString& path) {
    // Turns the Unicode path into the byte form in which the system's file functions expect names,
    // since the file readers and writers here take std::string.
    return QFile::encodeName(path).toStdString();
}

// The picture view is a widget, and widgets have a largest size.
void checkViewSize(std::int64_t width, std::int64_t height) {
    // Qt's limit is 16777215 in each direction. The limit itself still passes. The sizes come in
    // as 64-bit numbers, so the comparison cannot overflow.
    if (width > QWIDGETSIZE_MAX || height > QWIDGETSIZE_MAX)
        throw PixtarnError("Das Bild ist mit " + std::to_string(width) + " × " + std::to_string(height) +
                           " Pixeln zu groß für die Anzeige");
}

// A run of the engine that processes events; the counter tells a close that a run is going on, and
// the close request ends with the last run it stopped.
class RunScope {
public:
    // Runs can nest, because the events processed during one may start another command. Each scope
    // adds one to the depth on entry and takes it off on every way out, exceptions included.
    RunScope(int& depth, bool& closing) : FDepth(depth), FClosing(closing) { ++FDepth; }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;
    ~RunScope() {
        // With two nested runs the inner one leaves the depth at 1 and the close request standing,
        // so the outer run stops at its next progress call too. Only the outermost scope clears
        // the request.
        if (--FDepth == 0)
            FClosing = false;
    }

private:
    int& FDepth;
    bool& FClosing;
};

// Characters as the reader of a message recognises them: blanks and invisible ones by name or code.
QString characterNames(const std::string& characters) {
    QStringList names;
    for (const char byte : characters) {
        // The cast keeps bytes from 128 up positive: a no-break space is reported as "Code 160",
        // not as a negative number. A blank, a tab and an "ä" together give "Leerzeichen,
        // Tabulator, ä".
        const auto code = static_cast<unsigned char>(byte);
        const QChar shown(CodePage1252::CharacterOf(code));
        if (code == ' ')
            names << QStringLiteral("Leerzeichen");
        else if (code == '\t')
            names << QStringLiteral("Tabulator");
        else if (!shown.isPrint() || shown.isSpace())
            names << QStringLiteral("Code %1").arg(code);
        else
            names << QString(shown);
    }
    return names.join(QStringLiteral(", "));
}

} // namespace

TFmStegano::TFmStegano(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("FmStegano"));
    setWindowTitle(QStringLiteral("Pixtarn in Bilddateien - Von Drosvik"));
    setWindowIcon(WindowIcon());
    setAcceptDrops(true);
    move(719, 230);
    resize(width(), 574);
    // The order matters. The pop-up menus attach to the scroll box and the text pane, the image
    // styles are handed to menus that must already exist, and FormCreate passes on the window icon
    // set above.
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
    // QWidget::setStyle takes no ownership, so the window becomes the parent that deletes both
    // styles.
    for (QStyle* style : {static_cast<QStyle*>(large), static_cast<QStyle*>(small)})
        style->setParent(this);
    // The search is recursive, so it also reaches the submenu for the progress display. The pop-up
    // menus are children of the window, not of the menu bar, and get their style separately.
    for (QMenu* menu : menuBar()->findChildren<QMenu*>())
        menu->setStyle(large);
    for (QMenu* popup : {PopMenBild, PopMenText})
        popup->setStyle(small);
}

TFmStegano::~TFmStegano() = default;

// The gradient, key and size commands use these pointers directly, so this call has to come before
// any of them can run.
void TFmStegano::useDialogs(TFmColGrad* colGrad, TFmKey* key, TFmGroesse* groesse) {
    FmColGrad = colGrad;
    FmKey = key;
    FmGroesse = groesse;
}

void TFmStegano::FormCreate() {
    FInfoForm = new TFormularInfo(this);
    const QString author = ShownWebAddress(AuthorWebAddress());
    FInfoForm->SetProgramName(QStringLiteral("Pixtarn in Bilddateien"));
    FInfoForm->SetVersion(QStringLiteral(PIXTARN_VERSION));
    FInfoForm->AppendToDonationText(author);
    // The info text's lines are separated by LF CR, in that order.
    FInfoForm->SetInfoText(QStringLiteral("Quelle: ") + author + QStringLiteral("\n\r") +
                           QStringLiteral("Mithilfe dieses Programms kann man einen Text in ein Bitmap speichern "
                                          "und wieder laden.\n\rGeschrieben von Drosvik!"));
    FInfoForm->SetFormIcon(windowIcon());
    FmPassphrase = new TFmPassphrase(this);
    FCheckForm = new TFmCheck(this);
    FCheckForm->setWindowIcon(windowIcon());
    // Text taken from the check window enters the pane through runGuarded, under the same guard as
    // a menu command, because this call does not start from a menu action.
    FCheckForm->FOnTakeText = [this](const std::string& text) {
        runGuarded([&text](TFmStegano& w) { w.showText(text); });
    };
    RandomGenerator::Randomize();
    resize(575, height());
    // Pictures and texts made by the engine come back through EngineResult, which puts them into
    // the view or the pane. The picture tools further down therefore have no result of their own
    // to show.
    FManage.FOnResult = [this](const TBitmap* Bitmap, const std::string& Text, bool IsText) {
        EngineResult(Bitmap, Text, IsText);
    };
    FManage.FOnProgress = [this](std::uint8_t Kind) { EngineProgress(Kind); };
    // Has to agree with the item "An", which createMenus ticks as the starting choice.
    FManage.SetShowProgress(true);
}

void TFmStegano::createComponents() {
    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    // The group boxes' captions keep a small distance from the window's edges.
    layout->setContentsMargins(kEdgeMargin, kEdgeMargin, kEdgeMargin, 0);
    layout->setSpacing(0);

    GrBoBild = new QGroupBox(QStringLiteral("Bild"), client);
    GrBoBild->setObjectName(QStringLiteral("GrBoBild"));
    auto* pictureLayout = new QVBoxLayout(GrBoBild);
    SBScroll = new QScrollArea(GrBoBild);
    SBScroll->setObjectName(QStringLiteral("SBScroll"));
    SBScroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent because QScrollArea::setWidget takes ownership of it below.
    ImCutOut = new TImageView;
    ImCutOut->setObjectName(QStringLiteral("ImCutOut"));
    // The picture's pop-up opens anywhere over the scroll box, so it is reachable even when the view is empty.
    SBScroll->setContextMenuPolicy(Qt::CustomContextMenu);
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
    // Every change of the pane's content, typed, pasted or set by a command, arrives here, so
    // commands that change the text need not update the length panel themselves.
    connect(MText, &TextPane::BytesChanged, this, &TFmStegano::MTextChange);

    // The stretch factor gives the picture box all the height the window gains; the text box keeps
    // its fixed height.
    layout->addWidget(GrBoBild, 1);
    layout->addWidget(GrBoText);
    setCentralWidget(client);

    OpDia = new QFileDialog(this);
    OpDia->setObjectName(QStringLiteral("OpDia"));
    OpDia->setAcceptMode(QFileDialog::AcceptOpen);
    // AnyFile lets the dialog return a typed name for which no file exists, so a missing file has
    // to be dealt with by the reader and not here.
    OpDia->setFileMode(QFileDialog::AnyFile);
    SaDia = new QFileDialog(this);
    SaDia->setObjectName(QStringLiteral("SaDia"));
    SaDia->setAcceptMode(QFileDialog::AcceptSave);
    SaDia->setFileMode(QFileDialog::AnyFile);
    SaDia->setOption(QFileDialog::DontConfirmOverwrite);
    // A name typed without extension gets the one of the format chosen.
    connect(SaDia, &QFileDialog::filterSelected, this, [this](const QString& filter) {
        // The same dialog also saves texts. Their filter matches neither constant, so the suffix
        // "txt" set by chooseFile is left alone.
        if (filter == kBitmapFilter || filter == kPngFilter)
            SaDia->setDefaultSuffix(filter == kPngFilter ? QStringLiteral("png") : QStringLiteral("bmp"));
    });
    for (QFileDialog* dialog : {OpDia, SaDia}) {
        // Only Qt's own dialog has the child widgets that the column set-up below and the
        // completer loop in chooseFile search for; a native dialog would offer none of them.
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setViewMode(QFileDialog::Detail);
        // Large enough that name, size, type and date columns show unclipped: the name takes what the
        // others leave, each of them the width of its caption and contents.
        dialog->resize(kFileDialogSize);
        // "treeView" is a name from inside Qt's dialog. Should it not be found, the pointer is
        // null and the columns simply keep their default widths.
        if (auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
            list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
            // This second call overrides the mode just set for all columns, but for column 0, the
            // file name, alone.
            list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        }
    }
}

void TFmStegano::createStatusBar() {
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    for (std::size_t index = 0; index < FPanels.size(); ++index) {
        auto* panel = new QLabel(kPanelStartTexts[index], StatusBar);
        panel->setObjectName(QStringLiteral("Panel%1").arg(index));
        // A panel is at least as wide as its label's text or the longest number it can show, in any font.
        const int needed =
            std::max(panel->sizeHint().width(), panel->fontMetrics().horizontalAdvance(QStringLiteral("-2147483648")));
        // Captions, at even indexes, need the larger of their listed width and their text; odd
        // panels also reserve room for an eleven-character number. Panel 0 thus gets at least 35
        // and panel 1 at least 50. Panel 6 counts as even and, being empty at the start, reserves
        // no room for a number.
        panel->setMinimumWidth(std::max(kPanelWidths[index], index % 2 == 0 ? panel->sizeHint().width() : needed));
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

void TFmStegano::addItems(QWidget* menu, std::span<const MenuItem> items, bool largeImages) {
    for (const MenuItem& row : items) {
        auto* item = new QAction(QString::fromUtf8(row.caption), menu);
        item->setObjectName(QLatin1String(row.name));
        // Comparing through string_view compares the characters; comparing the two char pointers
        // directly would only compare addresses.
        item->setSeparator(std::string_view(row.caption) == "-");
        item->setShortcut(row.shortcut);
        if (row.image)
            item->setIcon(MenuImageIcon(static_cast<int>(*row.image), largeImages));
        // The lambda keeps its own copy of the command. The tables are local arrays of createMenus
        // and createPopupMenus and are gone when the user picks an item, so a reference to the row
        // would dangle. Rows without a command, such as separators, are left unconnected.
        if (row.command)
            connect(item, &QAction::triggered, this, [this, command = row.command] { runGuarded(command); });
        menu->addAction(item);
    }
}

QMenu* TFmStegano::addMenuTitle(const char* name, const char* caption) {
    QMenu* menu = menuBar()->addMenu(QString::fromUtf8(caption));
    menu->setObjectName(QLatin1String(name));
    return menu;
}

void TFmStegano::createMenus() {
    menuBar()->setObjectName(QStringLiteral("MainMenu"));
    // Each row gives object name, caption, shortcut, image and command in the order addItems reads
    // them; empty braces leave a part out.
    const MenuItem datei[] = {
        {"OpenP", "Öffnen (Bild)", Qt::CTRL | Qt::Key_O, MenuImage::OpenPicture, &TFmStegano::OpenPicture},
        {"SaveP", "Speichern (Bild)", Qt::CTRL | Qt::Key_S, MenuImage::SavePicture, &TFmStegano::SavePicture},
        {"N1", "-", {}, {}, {}},
        {"OpenT", "Öffnen (Text)", Qt::CTRL | Qt::SHIFT | Qt::Key_O, MenuImage::OpenText, &TFmStegano::OpenText},
        {"SaveT", "Speichern (Text)", Qt::CTRL | Qt::SHIFT | Qt::Key_S, MenuImage::SaveText, &TFmStegano::SaveText},
        {"N2", "-", {}, {}, {}},
        {"Beenden1", "Beenden", {}, MenuImage::Quit, &TFmStegano::Beenden1Click},
    };
    const MenuItem fortschritt[] = {
        {"An1", "An", {}, {}, &TFmStegano::An1Click},
        {"Aus1", "Aus", {}, {}, &TFmStegano::Aus1Click},
    };
    const MenuItem codieren[] = {
        {"BildzuText1", "Bild zu Text", Qt::Key_F2, MenuImage::PictureToText, &TFmStegano::cmdPictureToText},
        {"N5", "-", {}, {}, {}},
        {"TextzuBild1", "Text zu Bild", Qt::Key_F3, MenuImage::TextToPicture, &TFmStegano::cmdTextToPicture},
        {"N8", "-", {}, {}, {}},
        {"SicherVerschluesseln1", "Sicher verschlüsseln...", Qt::SHIFT | Qt::Key_F4, {}, &TFmStegano::CmdSeal},
        {"SicherEntschluesseln1", "Sicher entschlüsseln...", Qt::SHIFT | Qt::Key_F5, {}, &TFmStegano::CmdUnseal},
    };
    const MenuItem bild[] = {
        {"Zufallsbild1", "Zufallsbild", Qt::CTRL | Qt::Key_R, MenuImage::RandomPicture, &TFmStegano::CmdRandomPicture},
        {"Graustufen1", "Graustufen", Qt::CTRL | Qt::Key_G, MenuImage::GreyScale, &TFmStegano::CmdGreyScale},
        {"Farbverlauf1", "Farbverlauf", Qt::CTRL | Qt::Key_F, MenuImage::Gradient, &TFmStegano::CmdGradient},
        {"Bildgroesse1", "Bildgröße", Qt::CTRL | Qt::Key_B, MenuImage::PictureSize, &TFmStegano::CmdResizePicture},
        {"Bildpruefen1", "Bild prüfen...", Qt::CTRL | Qt::Key_P, {}, &TFmStegano::cmdCheckPicture},
    };
    const MenuItem text[] = {
        {"Verschlsseln1", "Verschlüsseln", Qt::Key_F4, MenuImage::Encrypt, &TFmStegano::CmdEncrypt},
        {"Entschlsseln1", "Entschlüsseln", Qt::Key_F5, MenuImage::Decrypt, &TFmStegano::CmdDecrypt},
    };
    // "Info" is an item of the menu bar itself, without a menu of its own.
    const MenuItem info[] = {{"Info1", "Info", {}, {}, &TFmStegano::Info1Click}};

    addItems(addMenuTitle("Datei1", "Datei"), datei, true);
    QMenu* eigenschaften = addMenuTitle("Eigenschaften1", "Eigenschaften");
    // The menu is built in full but its title is hidden, so the progress switch inside it cannot
    // be picked from the menu bar.
    eigenschaften->menuAction()->setVisible(false);
    QMenu* progress = eigenschaften->addMenu(QStringLiteral("Fortschrittsanzeige"));
    progress->setObjectName(QStringLiteral("Fortschrittsanzeige1"));
    addItems(progress, fortschritt, true);
    // An action group is exclusive by default: ticking "An" clears "Aus" and the other way round.
    auto* progressGroup = new QActionGroup(this);
    for (QAction* item : progress->actions()) {
        item->setCheckable(true);
        progressGroup->addAction(item);
    }
    progress->actions().front()->setChecked(true);
    addItems(addMenuTitle("Codieren1", "Codieren"), codieren, true);
    addItems(addMenuTitle("Bild1", "Bild"), bild, true);
    addItems(addMenuTitle("ext1", "Text"), text, true);
    addItems(menuBar(), info, true);
}

void TFmStegano::createPopupMenus() {
    const MenuItem bild[] = {
        {"BildzuText2", "Bild zu Text", Qt::Key_F2, MenuImage::PictureToText, &TFmStegano::cmdPictureToText},
        {"N3", "-", {}, {}, {}},
        {"Zufallsbild2", "Zufallsbild", Qt::CTRL | Qt::Key_R, MenuImage::RandomPicture, &TFmStegano::CmdRandomPicture},
        {"Graustufen2", "Graustufen", Qt::CTRL | Qt::Key_G, MenuImage::GreyScale, &TFmStegano::CmdGreyScale},
        {"Farbverlauf2", "Farbverlauf", Qt::CTRL | Qt::Key_F, MenuImage::Gradient, &TFmStegano::CmdGradient},
        {"Bildgre1", "Bildgröße", Qt::CTRL | Qt::Key_B, MenuImage::PictureSize, &TFmStegano::CmdResizePicture},
        {"Bildpruefen2", "Bild prüfen...", Qt::CTRL | Qt::Key_P, {}, &TFmStegano::cmdCheckPicture},
        {"N4", "-", {}, {}, {}},
        {"NeuesBildffnen1", "Bild öffnen", Qt::CTRL | Qt::Key_O, MenuImage::OpenPicture, &TFmStegano::OpenPicture},
        {"Bildspeichern1", "Bild speichern", Qt::CTRL | Qt::Key_S, MenuImage::SavePicture, &TFmStegano::SavePicture},
        {"Bildlschen1", "Bild löschen", {}, {}, &TFmStegano::clearPicture},
    };
    // The pane's own editing commands, started from the pop-up menu.
    auto onPane = [](void (QPlainTextEdit::*edit)()) -> Command {
        // Only the pointer to the editing function is stored; MText is looked up when the item is
        // chosen. Cut, copy and paste started this way still pass through the clipboard overrides
        // of TextPane, so the exact bytes are kept.
        return [edit](TFmStegano& window) { (window.MText->*edit)(); };
    };
    const MenuItem text[] = {
        {"Ausschneiden1", "Ausschneiden", Qt::CTRL | Qt::Key_X, {}, onPane(&QPlainTextEdit::cut)},
        {"Kopieren1", "Kopieren", Qt::CTRL | Qt::Key_C, {}, onPane(&QPlainTextEdit::copy)},
        {"Einfuegen1", "Einfügen", Qt::CTRL | Qt::Key_V, {}, onPane(&QPlainTextEdit::paste)},
        {"Loeschen1", "Löschen", {}, {}, &TFmStegano::Loeschen1Click},
        {"Allesmarkieren1", "Alles markieren", Qt::CTRL | Qt::Key_A, {}, onPane(&QPlainTextEdit::selectAll)},
        {"N7", "-", {}, {}, {}},
        {"TextzuBild2", "Text zu Bild", Qt::Key_F3, MenuImage::TextToPicture, &TFmStegano::cmdTextToPicture},
        {"EncodeText2", "Text verschlüsseln", Qt::Key_F4, MenuImage::Encrypt, &TFmStegano::CmdEncrypt},
        {"DecodeText2", "Text entschlüsseln", Qt::Key_F5, MenuImage::Decrypt, &TFmStegano::CmdDecrypt},
        {"N9", "-", {}, {}, {}},
        {"SicherVerschluesseln2", "Sicher verschlüsseln...", Qt::SHIFT | Qt::Key_F4, {}, &TFmStegano::CmdSeal},
        {"SicherEntschluesseln2", "Sicher entschlüsseln...", Qt::SHIFT | Qt::Key_F5, {}, &TFmStegano::CmdUnseal},
        {"N6", "-", {}, {}, {}},
        {"extffnen1", "Text öffnen", Qt::CTRL | Qt::SHIFT | Qt::Key_O, MenuImage::OpenText, &TFmStegano::OpenText},
        {"extspeichern1", "Text speichern", Qt::CTRL | Qt::SHIFT | Qt::Key_S, MenuImage::SaveText,
         &TFmStegano::SaveText},
    };
    PopMenBild = new QMenu(this);
    PopMenBild->setObjectName(QStringLiteral("PopMenBild"));
    addItems(PopMenBild, bild, false);
    PopMenText = new QMenu(this);
    PopMenText->setObjectName(QStringLiteral("PopMenText"));
    addItems(PopMenText, text, false);

    // The pop-up items show their keys but take them only while their menu is open; otherwise the
    // main menu's items and the pane's own editing keys act, so no key is claimed twice.
    for (QMenu* popup : {PopMenBild, PopMenText})
        for (QAction* item : popup->actions())
            item->setShortcutContext(Qt::WidgetShortcut);
    // For a scroll area Qt reports the position in the coordinates of its viewport, not of the
    // widget, hence the mapping through viewport(). The text pane is a scroll area too and needs
    // the same.
    connect(SBScroll, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopMenBild->popup(SBScroll->viewport()->mapToGlobal(at)); });
    connect(MText, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopMenText->popup(MText->viewport()->mapToGlobal(at)); });
}

// Commands give up by throwing, for example RefusedInput or CommandAborted, and leave the rest to
// the guard. Code that starts a command by another way than a menu action should come through here
// or call CommandGuard::Run itself, as dropEvent does.
void TFmStegano::runGuarded(const Command& command) {
    CommandGuard::Run(this, [this, &command] { command(*this); });
}

void TFmStegano::Beenden1Click() {
    close();
}

void TFmStegano::An1Click() {
    FManage.SetShowProgress(true);
    // The gauge's visibility is more than looks: cmdCheckPicture reads it to decide whether to
    // pass a progress callback at all.
    GStatus->setVisible(true);
}

void TFmStegano::Aus1Click() {
    FManage.SetShowProgress(false);
    GStatus->setVisible(false);
}

void TFmStegano::Info1Click() {
    CentreOverMainWindow(FInfoForm, this);
    // show() returns at once and does little for a window that is already open, so raising and
    // activating it brings one lying behind others to the front.
    FInfoForm->show();
    FInfoForm->raise();
    FInfoForm->activateWindow();
}

void TFmStegano::cmdCheckPicture() {
    const RunScope run(FRunDepth, FClosing);
    // An invalid timer makes the first progress call process events at once instead of waiting for
    // the interval, whatever an earlier run left behind.
    FEventsProcessed.invalidate();
    FStartTicks = GetTickCount();
    // A copy, as the engine's commands take one: the events processed for the gauge may replace the picture.
    const TBitmap picture = ImCutOut->CurrentPicture();
    TCheckProgress progress;
    // Without a callback no events are processed from here during the check, so a close request
    // cannot interrupt it. isHidden() asks whether the gauge was switched off; isVisible() would
    // also be false while the window itself is not shown.
    if (!GStatus->isHidden())
        progress = [this](std::uint32_t permille) { checkProgress(permille); };
    const TPictureCheck check = CheckPicture(picture, progress);
    // checkProgress leaves the gauge at the last value reported, so it is emptied here.
    // EngineProgress does this on its own when it reaches 100 percent.
    GStatus->SetProgress(0);
    // Taken before the low-bit view is made, so the panel shows the time of the check alone.
    showRunTime();
    FCheckForm->showResult(check, LowBitView::Make(picture));
    CentreOverMainWindow(FCheckForm, this);
    FCheckForm->show();
    FCheckForm->raise();
    FCheckForm->activateWindow();
}

void TFmStegano::Loeschen1Click() {
    // textCursor() returns a copy. The removal through it changes the document itself, and
    // setTextCursor then gives the pane the cursor back. Without a selection nothing is removed.
    QTextCursor cursor = MText->textCursor();
    cursor.removeSelectedText();
    MText->setTextCursor(cursor);
}

// Files.

QString TFmStegano::chooseFile(QFileDialog* dialog, const QString& filter, const QString& defaultSuffix,
                               const QString& selectedFilter) {
    // Each dialog object serves both pictures and texts, so filter and suffix are set afresh on
    // every call. An empty suffix clears the one left by the call before.
    dialog->setNameFilter(filter);
    if (!selectedFilter.isEmpty())
        dialog->selectNameFilter(selectedFilter);
    dialog->setDefaultSuffix(defaultSuffix);
    const int answer = dialog->exec();
    // A name suggestion list left open would stay over the window and take the next key press.
    for (QCompleter* completer : dialog->findChildren<QCompleter*>())
        if (completer->popup() != nullptr)
            completer->popup()->hide();
    if (answer != QDialog::Accepted)
        return {};
    // value(0) gives an empty string for an empty list where an index would be out of range.
    // Callers treat an empty path as a cancelled dialog.
    return dialog->selectedFiles().value(0);
}

void TFmStegano::OpenPicture() {
    const QString path = chooseFile(OpDia, kOpenPictureFilters, QString());
    if (!path.isEmpty())
        loadPicture(path);
}

std::optional<PictureFileContent> TFmStegano::readPictureFile(const QString& path) {
    // The first attempt asks for no conversion. If the reader reports that the PNG needs one, the
    // user decides, and the file is read a second time with conversion allowed. Other errors, also
    // from the second attempt, go on to the caller.
    try {
        return LoadPictureFile(localPath(path));
    } catch (const EPngNeedsConversion&) {
        // Anything but a clear Yes counts as a refusal; the empty result tells loadPicture to
        // leave everything as it is.
        if (MessageBox::question(this, QStringLiteral("Pixtarn"), QString::fromUtf8(kPngConversionQuestion),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            return std::nullopt;
        return LoadPictureFile(localPath(path), PngConversion::Convert);
    }
}

// Everything is read and checked before the view changes, so a refused file leaves all as it was.
// Photos are told by their content, so a BMP or PNG under any name takes its own reader.
void TFmStegano::loadPicture(const QString& path) {
    // The PNG test comes first, and when it succeeds the photo reader is not asked at all.
    const bool photo = !IsPngFile(localPath(path)) && PhotoReader::IsPhoto(path);
    // A photo is recorded as BMP without colour chunks, so the next save suggests a format that
    // keeps every pixel and not the one the photo came in.
    std::optional<PictureFileContent> file =
        photo ? PictureFileContent{PhotoReader::Read(path), PictureFormat::Bmp, {}} : readPictureFile(path);
    if (!file)
        return;
    const TBitmap& picture = file->Picture;
    checkViewSize(picture.Width(), picture.Height());
    // The view must stop following the scroll box before it is resized; otherwise the scroll area
    // would stretch it to its own size again and the pixel count below would be wrong.
    fixView();
    ImCutOut->resize(picture.Width(), picture.Height());
    ImCutOut->SetPicture(picture);
    FPictureFormat = file->Format;
    // Only the chunks are moved out of the file content. The reference picture points at another
    // member of it and stays usable for the note at the end.
    FPictureChunks = std::move(file->Chunks);
    setPixelPanel(std::int64_t{ImCutOut->width()} * ImCutOut->height());
    UpdateCapacity();
    if (photo)
        showPhotoNote(picture);
}

void TFmStegano::showPhotoNote(const TBitmap& photo) {
    // The numeric value of the pixel format goes into the message as the number of bits, so the
    // enumeration's values have to remain bit depths.
    MessageBox::information(this, QStringLiteral("Pixtarn"),
                            QStringLiteral("Das Foto ist als %1-Bit-Bild geöffnet. Ein versteckter Text bleibt nur "
                                           "erhalten, wenn Sie das Bild als BMP oder PNG speichern.")
                                .arg(static_cast<int>(photo.PixelFormat())));
}

// The name's extension picks the format; a name without one, or with another, gets the chosen filter's.
void TFmStegano::SavePicture() {
    const bool png = FPictureFormat == PictureFormat::Png;
    const QString path = chooseFile(SaDia, kSavePictureFilters, png ? QStringLiteral("png") : QStringLiteral("bmp"),
                                    png ? kPngFilter : kBitmapFilter);
    // A picture without pixels would make no valid picture file, so nothing is written.
    if (path.isEmpty() || !ImCutOut->HasPicture() || ImCutOut->CurrentPicture().Empty())
        return;
    const std::string file = localPath(path);
    // Refused before anything is written: lossy compression changes pixel values and would destroy
    // a text hidden in them.
    if (IsLossyName(file))
        throw RefusedInput(std::string(kLossyFormatMessage) + ".");
    const PictureFormat chosen = SaDia->selectedNameFilter() == kPngFilter ? PictureFormat::Png : PictureFormat::Bmp;
    const PictureFormat format = SavingFormatOfName(file).value_or(chosen);
    SavePictureFile(ImCutOut->CurrentPicture(), file, format, FPictureChunks);
    // Reached only when saving has not thrown, so after a failed attempt the next dialog still
    // suggests the former format.
    FPictureFormat = format;
}

// A picture made anew has no file behind it whose colour chunks would describe it.
void TFmStegano::forgetPictureFile() {
    FPictureFormat = PictureFormat::Bmp;
    FPictureChunks = {};
}

void TFmStegano::OpenText() {
    const QString path = chooseFile(OpDia, QStringLiteral("Text (*.txt)"), QString());
    if (!path.isEmpty())
        loadText(path);
}

void TFmStegano::loadText(const QString& path) {
    showText(NormaliseLineBreaks(LoadTextFile(localPath(path))));
    // showText does nothing when the pane already holds this text, and then no change signal
    // arrives; this call refreshes the capacity in either case.
    UpdateCapacity();
}

void TFmStegano::SaveText() {
    const QString path = chooseFile(SaDia, QStringLiteral("Text (*.txt)"), QStringLiteral("txt"));
    if (!path.isEmpty())
        SaveTextFile(localPath(path), MText->Bytes());
}

void TFmStegano::clearPicture() {
    ImCutOut->ClearPicture();
    forgetPictureFile();
    // The widget keeps its size when its picture goes, so the count is set to 0 outright and not
    // computed from width and height as elsewhere.
    setPixelPanel(0);
    UpdateCapacity();
}

void TFmStegano::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    // An event that is not accepted here makes Qt refuse the drop. Several files at once, or one
    // that is not on a local disk, are turned away like this.
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return;
    const QString path = urls.front().toLocalFile();
    if (isPictureName(path) || QFileInfo(path).suffix().toLower() == QStringLiteral("txt"))
        event->acceptProposedAction();
}

void TFmStegano::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return;
    const QString path = urls.front().toLocalFile();
    event->acceptProposedAction();
    // dragEnterEvent has let through only picture names and "txt", so whatever is not a picture
    // here is loaded as text.
    const bool picture = isPictureName(path);
    // A drop does not come through a menu action, so it calls the guard itself. The path is
    // captured by value and does not depend on the event's data.
    CommandGuard::Run(this, [this, path, picture] { picture ? loadPicture(path) : loadText(path); });
}

// Status bar.

void TFmStegano::setPixelPanel(std::int64_t pixels) {
    FPanels[PixelCount]->setText(QString::number(pixels));
}

void TFmStegano::UpdateCapacity() {
    // The labels are the only store for both numbers. They are written with QString::number,
    // without digit grouping, so toLongLong reads them back exactly.
    const std::int64_t length = FPanels[TextLength]->text().toLongLong();
    const std::int64_t pixels = FPanels[PixelCount]->text().toLongLong();
    // A character takes three pixels. With 1000 pixels, 100 characters leave (1000 - 300) / 3 =
    // 233; 333 characters leave 1 / 3 = 0, and 334 would need 1002 and give "Zu Lang".
    FPanels[Remaining]->setText(3 * length > pixels ? QStringLiteral("Zu Lang")
                                                    : QString::number((pixels - 3 * length) / 3));
}

void TFmStegano::MTextChange() {
    // The length label has to be written first, because UpdateCapacity computes from its text.
    FPanels[TextLength]->setText(QString::number(MText->ByteCount()));
    UpdateCapacity();
}

void TFmStegano::setSealSettings(const SealSettings& settings) {
    FSealSettings = settings;
}

void TFmStegano::setEventInterval(int milliseconds) {
    FEventInterval = milliseconds;
}

void TFmStegano::processPendingEvents() {
    // Progress is reported far more often than the window needs to react, so calls within the
    // interval return at once. An interval of 0 processes events at every call.
    if (FEventsProcessed.isValid() && FEventsProcessed.elapsed() < FEventInterval)
        return;
    QCoreApplication::processEvents();
    // Restarted after the events are handled, so the time they took does not count towards the
    // next interval.
    FEventsProcessed.start();
}

void TFmStegano::EngineProgress(std::uint8_t Kind) {
    processPendingEvents();
    // The events just processed may have included a close. Throwing is how the run ends early: it
    // unwinds the engine, and the command's RunScope clears the request on the way out.
    if (FClosing)
        throw CommandGuard::CommandAborted{};
    if (Kind == KManage::kColumnRead) {
        // Set at each call because the processed events may have put in a picture of another
        // width; the gauge lowers its value by itself if the new maximum is below it.
        GStatus->SetMaxValue(ImCutOut->CurrentPicture().Width());
        GStatus->AddProgress(1);
    } else if (Kind == KManage::kTenCharactersHidden) {
        // One step stands for ten bytes, the end mark included: 95 bytes and the mark make 96 / 10
        // = 9 steps. Below ten bytes the maximum is 0, for which PercentDone gives 0.
        GStatus->SetMaxValue(static_cast<std::int32_t>((MText->ByteCount() + FEndMarkBytes) / 10));
        GStatus->AddProgress(1);
    }
    // Emptying the gauge when it is full prepares it for the next run, since AddProgress goes on
    // from the present value.
    if (GStatus->PercentDone() == 100)
        GStatus->SetProgress(0);
}

void TFmStegano::checkProgress(std::uint32_t permille) {
    processPendingEvents();
    if (FClosing)
        throw CommandGuard::CommandAborted{};
    // With a maximum of 1000 the permille value goes in unchanged: 250 shows as 25 percent. It is
    // set every time because engine runs leave other maxima behind.
    GStatus->SetMaxValue(1000);
    GStatus->SetProgress(static_cast<std::int32_t>(permille));
}

// Closing the main window ends the program, so the info and check windows, windows of their own, go too.
void TFmStegano::closeEvent(QCloseEvent* event) {
    // The request is noted only while a run is going on. Without one, no RunScope would clear the
    // flag, and the next run would be stopped at its first progress call.
    FClosing = FRunDepth > 0;
    FInfoForm->close();
    FCheckForm->close();
    QMainWindow::closeEvent(event);
}

// Hide and recover.

void TFmStegano::showText(const std::string& text) {
    // The pane's byte count settles most comparisons without converting the text it shows.
    if (static_cast<qint64>(text.size()) == MText->ByteCount() && text == MText->Bytes())
        return;
    // SetBytes announces the change even for equal text and adds an undo step where it can;
    // returning early above spares both. The announcement reaches MTextChange, which updates the
    // panels.
    MText->SetBytes(text);
}

void TFmStegano::EngineResult(const TBitmap* Bitmap, const std::string& Text, bool IsText) {
    if (IsText) {
        showText(Text);
        return;
    }
    // A missing bitmap is shown as an empty picture, so the view holds a picture after each
    // picture result.
    ImCutOut->SetPicture(Bitmap != nullptr ? *Bitmap : TBitmap());
    // Counted from the widget, not from the bitmap, so the view must already have the new
    // picture's size. The picture tools ensure this by making pictures in the size of the view.
    setPixelPanel(std::int64_t{ImCutOut->width()} * ImCutOut->height());
    UpdateCapacity();
}

void TFmStegano::showRunTime() {
    FPanels[RunTime]->setText(QString::number(TickDifference(FStartTicks, GetTickCount())) + QStringLiteral(" ms"));
}

void TFmStegano::cmdPictureToText() {
    const RunScope run(FRunDepth, FClosing);
    FEventsProcessed.invalidate();
    FStartTicks = GetTickCount();
    // CurrentPicture puts in an empty picture when there is none, so the engine always gets a
    // valid pointer. The text found comes back through EngineResult.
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
// The question is asked before the clock starts; the copy of the text, which takes long for a long text,
// is part of the measured run.
void TFmStegano::cmdTextToPicture() {
    const auto length = static_cast<std::uint64_t>(MText->ByteCount());
    // Only a text that has something to hide needs a picture. An empty pane goes on even without
    // one, and a capacity of 0 then gives it no end mark.
    if (length > 0 && (!ImCutOut->HasPicture() || ImCutOut->CurrentPicture().Empty()))
        throw RefusedInput("Es ist kein Bild geladen.");
    const std::uint64_t capacity = KManage::Capacity(&ImCutOut->CurrentPicture());
    if (length > capacity && !confirmHidingLongText(length, capacity))
        return;
    const RunScope run(FRunDepth, FClosing);
    FEventsProcessed.invalidate();
    FStartTicks = GetTickCount();
    std::string text = MText->Bytes();
    // Events processed during this run may start another one that sets its own value. Each run
    // puts back what it found, so the gauge maximum of the outer run stays right.
    const int outerEndMark = FEndMarkBytes;
    // At a capacity of 333, a text of 332 bytes gets the mark and fills the picture exactly; one
    // of 333 or more gets none, as there is no room for it.
    FEndMarkBytes = text.size() < capacity ? 1 : 0;
    if (FEndMarkBytes > 0)
        text.push_back('\0');
    FManage.TextToPicture(std::move(text), &ImCutOut->CurrentPicture());
    FEndMarkBytes = outerEndMark;
    showRunTime();
}

// Tools.

void TFmStegano::fixView() {
    // Once fixed, the view keeps its own size and the scroll box scrolls instead. A second call
    // has nothing left to do.
    if (!SBScroll->widgetResizable())
        return;
    // The size is noted before the switch and applied after it, so callers that read width() and
    // height() next get the size the view had while filling the box.
    const QSize size = ImCutOut->size();
    SBScroll->setWidgetResizable(false);
    ImCutOut->resize(size);
}

bool TFmStegano::confirmLossyEncryption(const std::string& text, const std::string& key) {
    // The cipher is tried in both directions before the pane changes. True means go ahead: at once
    // when every character survives and no byte 0 appears, otherwise only after a Yes.
    const KManage::CipherRoundTrip check = KManage::CheckRoundTrip(text, key);
    if (check.ChangedCharacters == 0 && !check.HoldsZeroByte)
        return true;
    // Both problems can occur together, so the message is put together from parts and names each
    // one that applies.
    QString problem = QStringLiteral("Der verschlüsselte Text lässt sich mit diesem Key nicht genau wieder "
                                     "entschlüsseln:");
    if (check.ChangedCharacters > 0)
        problem += QStringLiteral("\n%1 Zeichen kämen beim Entschlüsseln verändert zurück: %2.")
                       .arg(check.ChangedCharacters)
                       .arg(characterNames(check.ChangedKinds));
    if (check.HoldsZeroByte)
        problem += QStringLiteral("\nDie Verschlüsselung enthält ein Zeichen mit dem Code 0; alles dahinter ginge "
                                  "im Textfeld verloren.");
    problem += QStringLiteral("\n\nSoll der Text trotzdem verschlüsselt werden?");
    return MessageBox::question(this, QStringLiteral("Verschlüsseln"), problem, QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No) == QMessageBox::Yes;
}

void TFmStegano::cipherCommand(bool encrypting) {
    FmKey->setWindowTitle(encrypting ? QStringLiteral("Verschlüsseln") : QStringLiteral("Entschlüsseln"));
    // An empty pane ends the command before the key dialog opens. An empty key further down ends
    // it just as quietly, with the text unchanged.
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
    // The engine changes the string in place. It works on a copy, so the pane keeps its text until
    // the result has been accepted.
    if (encrypting)
        FManage.EncryptText(text, key);
    else
        FManage.DecryptText(text, key);
    // The input was not empty, so an empty result can only mean failure; throwing here keeps it
    // from clearing the pane.
    if (text.empty())
        throw RefusedInput(encrypting ? "Der Text wurde nicht erfolgreich verschlüsselt"
                                      : "Der Text wurde nicht erfolgreich entschlüsselt");
    showText(text);
}

void TFmStegano::CmdEncrypt() {
    cipherCommand(true);
}

void TFmStegano::CmdDecrypt() {
    cipherCommand(false);
}

// Secure encryption.

std::optional<SecretBytes> TFmStegano::askPassphrase(bool sealing) {
    FmPassphrase->SetSealing(sealing);
    CentreOverMainWindow(FmPassphrase, this);
    // A cancelled dialog gives no value at all, which sealCommand can tell apart from a passphrase
    // of any length.
    if (FmPassphrase->exec() != TFmPassphrase::kPassphraseAccepted)
        return std::nullopt;
    // Typed as text, used as code page 1252 bytes; the ordinary buffers it passed through are wiped.
    QString typed = FmPassphrase->TakePassphrase();
    std::string bytes = TextPaneCodec::FromPaneText(typed);
    typed.fill(QChar(u'\0'));
    // Must come before the wipe, which destroys the characters in the plain string; from then on
    // the passphrase lives in the SecretBytes object that is returned.
    SecretBytes passphrase(bytes);
    WipeString(bytes);
    return passphrase;
}

// Keys and clicks wait until the work is done, so no command starts on a pane that is about to change.
std::string TFmStegano::runBesideTheWindow(const std::function<std::string()>& work) {
    std::string result;
    std::exception_ptr failure;
    QEventLoop loop;
    // The thread works on result, failure and work by reference. That holds because this function
    // does not return before the thread has ended.
    const std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            result = work();
        } catch (...) {
            // An exception must not leave the thread function, as that would end the program. It
            // is kept and thrown again in the calling thread, where the command guard can deal
            // with it.
            failure = std::current_exception();
        }
    }));
    // Connected before the start, so the signal cannot be missed. It is emitted in the other
    // thread and therefore queued: even if the work ends before the loop runs, quit is delivered
    // once it does.
    connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    thread->start();
    // Repainting and timers go on while the work runs. Input events are held back, not dropped,
    // and are delivered after the loop has ended.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // finished is emitted shortly before the thread really ends, and destroying a QThread that is
    // still running is fatal, so the end is awaited here.
    thread->wait();
    QApplication::restoreOverrideCursor();
    if (failure)
        std::rethrow_exception(failure);
    return result;
}

// The result replaces the pane's text as one step that Ctrl+Z takes back; a refusal changes nothing.
void TFmStegano::sealCommand(bool sealing) {
    const std::string text = MText->Bytes();
    // Only sealing ends quietly on an empty pane. Opening goes on to the check below, which
    // decides about an empty text as about any other.
    if (sealing && text.empty())
        return;
    // A pane without a sealed block is refused before anyone is asked for a passphrase.
    if (!sealing) {
        try {
            KManage::CheckSealedText(text);
        } catch (const PixtarnError& error) {
            // The message stays the same but the type changes, so the guard sees refused input and
            // not an error of another kind.
            throw RefusedInput(error.what());
        }
    }
    const std::optional<SecretBytes> passphrase = askPassphrase(sealing);
    if (!passphrase)
        return;
    // The worker gets its own copy of the settings and does not read the member while the window
    // goes on processing events.
    const SealSettings settings = FSealSettings;
    std::string result = runBesideTheWindow([&] {
        return sealing ? KManage::SealText(text, *passphrase, settings)
                       : KManage::UnsealText(text, *passphrase, settings);
    });
    // The pane takes bytes only up to the first byte 0, so showing this result would cut it short.
    // It is wiped and refused instead, and the pane keeps the sealed text.
    if (result.find('\0') != std::string::npos) {
        WipeString(result);
        throw RefusedInput("Der entschlüsselte Text enthält ein Zeichen mit dem Code 0; alles dahinter ginge im "
                           "Textfeld verloren. pixtarn-cli unseal entschlüsselt ihn vollständig in eine Datei.");
    }
    showText(result);
    // The pane has taken over the bytes by now, so the local copy of the plain text can go. A
    // sealed result is not secret and is left to its destructor.
    if (!sealing)
        WipeString(result);
}

void TFmStegano::CmdSeal() {
    sealCommand(true);
}

void TFmStegano::CmdUnseal() {
    sealCommand(false);
}

// The picture tools fix the view first; one that fails leaves the view as it was, filling state included.
void TFmStegano::runWithFixedView(const std::function<void()>& makePicture) {
    // Noted before fixView, which always leaves the filling state switched off; afterwards the
    // former state could no longer be told.
    const bool filling = SBScroll->widgetResizable();
    fixView();
    try {
        makePicture();
    } catch (...) {
        // If the view was filling the scroll box, it goes back to doing so. The exception then
        // travels on to the guard, which is why it is thrown again.
        SBScroll->setWidgetResizable(filling);
        throw;
    }
}

void TFmStegano::CmdRandomPicture() {
    runWithFixedView([this] {
        // The size comes from the view, not from a picture. With nothing loaded yet the view fills
        // the scroll box, and the new picture takes that size.
        FManage.RandomPicture(ImCutOut->width(), ImCutOut->height());
        // Done only after the engine has succeeded: if it throws, the old picture is still shown
        // and keeps its format and colour chunks.
        forgetPictureFile();
    });
}

void TFmStegano::CmdGreyScale() {
    // Unlike the random picture and the gradient, this one is made from the present picture, so
    // the file's format and chunks are kept.
    runWithFixedView([this] { FManage.GreyScale(&ImCutOut->CurrentPicture()); });
}

void TFmStegano::CmdGradient() {
    CentreOverMainWindow(FmColGrad, this);
    // A cancelled dialog returns before the view is fixed, so the view goes on following the
    // scroll box.
    if (FmColGrad->exec() != TFmColGrad::kColoursAccepted)
        return;
    runWithFixedView([this] {
        FManage.ColourGradient(FmColGrad->GetColourFrom(), FmColGrad->GetColourTo(),
                               TRect{0, 0, ImCutOut->width(), ImCutOut->height()});
        forgetPictureFile();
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
    if (newWidth < 0 || newHeight < 0)
        throw RefusedInput("Breite und Höhe des Bildes dürfen nicht negativ sein.");
    // All checks come before the first change, so a refused size leaves picture, view and panels
    // untouched. Zero passes the test above and is left to CheckSize.
    TBitmap::CheckSize(newWidth, newHeight);
    checkViewSize(newWidth, newHeight);
    ImCutOut->ResizePicture(newWidth, newHeight);
    // As in loadPicture, the view has to stop following the scroll box before it gets its new
    // size, and the pixel count is read from it only after that.
    fixView();
    ImCutOut->resize(newWidth, newHeight);
    setPixelPanel(std::int64_t{ImCutOut->width()} * ImCutOut->height());
    UpdateCapacity();
}
