// TFmStegano: builds the main window and runs its hide, recover, check and picture commands; the menus, files,
// ciphers and status bar have files of their own.
#include "mainwindow/UFmStegano.h"

#include "analysis/LowBitView.h"
#include "analysis/PictureCheck.h"
#include "dialogs/CentreOverMainWindow.h"
#include "dialogs/CheckWindow.h"
#include "dialogs/FInfo.h"
#include "dialogs/MessageBox.h"
#include "dialogs/PassphraseDialog.h"
#include "dialogs/UFmColourGradient.h"
#include "dialogs/UFmGroesse.h"
#include "dialogs/WebAddress.h"
#include "mainwindow/CommandGuard.h"
#include "mainwindow/FileChooser.h"
#include "mainwindow/ImageView.h"
#include "mainwindow/PaneTextBuilder.h"
#include "mainwindow/TGauge.h"
#include "mainwindow/TextPane.h"
#include "mainwindow/WindowPlace.h"
#include "platform/PixtarnError.h"
#include "platform/RandomGenerator.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QMenuBar>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QStatusBar>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int kTextBoxHeight = 218;
constexpr int kEdgeMargin = 6;

} // namespace

TFmStegano::TFmStegano(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("FmStegano"));
    setWindowTitle(QStringLiteral("Pixtarn in Bilddateien - Von Drosvik"));
    setWindowIcon(WindowIcon());
    setAcceptDrops(true);
    resize(width(), 574);
    createComponents();
    FStatus = std::make_unique<StatusPanels>(this);
    GStatus = FStatus->Gauge();
    setStatusBar(FStatus->Bar());
    createMenus();
    createPopupMenus();
    showMenuImagesAtTheirSize();
    FormCreate();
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
    FInfoForm->SetVersion(QStringLiteral(PIXTARN_VERSION));
    FInfoForm->AppendToDonationText(author);
    // The info text's lines are separated by LF CR, in that order.
    FInfoForm->SetInfoText(QStringLiteral("Quelle: ") + author + QStringLiteral("\n\r") +
                           QStringLiteral("Mithilfe dieses Programms kann man einen Text in ein Bitmap speichern "
                                          "und wieder laden.\n\rGeschrieben von Drosvik!"));
    FInfoForm->SetFormIcon(windowIcon());
    FmPassphrase = new PassphraseDialog(this);
    FCheckForm = new CheckWindow(this);
    FCheckForm->setWindowIcon(windowIcon());
    FCheckForm->FOnTakeText = [this](const std::string& text) {
        runGuarded([&text](TFmStegano& w) { w.showText(text); });
    };
    connect(ImCutOut, &ImageView::PictureChanged, this, [this] {
        ++FPictureRevision;
        FPictureName.clear();
        FCheckForm->MarkStale();
    });
    RandomGenerator::Randomize();
    resize(575, height());
    FManage.FOnResult = [this](const TBitmap* Bitmap, const std::string& Text, bool IsText) {
        EngineResult(Bitmap, Text, IsText);
    };
    FManage.FOnProgress = [this](std::uint8_t Kind) { EngineProgress(Kind); };
    FManage.FOnTextRead = [this](std::string_view textSoFar) {
        if (FTextBuilder != nullptr)
            FTextBuilder->Take(textSoFar);
    };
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
    ImCutOut = new ImageView;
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
    connect(MText, &TextPane::BytesChanged, this, &TFmStegano::MTextChange);
    // Told once the key or the paste is done, not in its middle.
    connect(MText, &TextPane::CharactersRefused, this, &TFmStegano::showRefusedCharacters, Qt::QueuedConnection);

    layout->addWidget(GrBoBild, 1);
    layout->addWidget(GrBoText);
    setCentralWidget(client);

    OpDia = std::make_unique<FileChooser>(this, false);
    SaDia = std::make_unique<FileChooser>(this, true);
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

void TFmStegano::CmdCheckPicture() {
    const EngineRun run(FRuns);
    // A copy, as the engine's commands take one: the events processed for the gauge may replace the picture.
    const TBitmap picture = ImCutOut->CurrentPicture();
    const std::uint64_t revision = FPictureRevision;
    const QString name =
        FPictureName.isEmpty() ? QStringLiteral("das gezeigte Bild (nicht als Datei gespeichert)") : FPictureName;
    CheckProgress progress;
    if (!GStatus->isHidden())
        progress = [this](std::uint32_t permille) { checkProgress(permille); };
    const CheckResult check = CheckPicture(picture, progress);
    GStatus->SetProgress(0);
    FStatus->ShowRunTime(FRuns.Elapsed());
    FCheckForm->ShowResult(check, LowBitView::Make(picture), name);
    if (revision != FPictureRevision)
        FCheckForm->MarkStale();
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

// Status bar.

void TFmStegano::showPictureSize() {
    FStatus->SetPixelCount(std::int64_t{ImCutOut->width()} * ImCutOut->height());
    UpdateCapacity();
}

void TFmStegano::UpdateCapacity() {
    FStatus->UpdateRemaining();
    const bool shown = ImCutOut->HasPicture();
    FStatus->ShowStealthCapacity(
        shown ? KManage::StealthCapacity(ImCutOut->CurrentPicture().Width(), ImCutOut->CurrentPicture().Height()) : 0,
        static_cast<std::uint64_t>(MText->ByteCount()));
}

void TFmStegano::MTextChange() {
    FStatus->SetTextLength(MText->ByteCount());
    UpdateCapacity();
}

void TFmStegano::SetSealSettings(const SealSettings& settings) {
    FSealSettings = settings;
}

void TFmStegano::SetEventInterval(int milliseconds) {
    FRuns.SetEventInterval(milliseconds);
}

void TFmStegano::EngineProgress(std::uint8_t Kind) {
    FRuns.Report();
    if (Kind == KManage::kColumnRead) {
        GStatus->SetMaxValue(ImCutOut->CurrentPicture().Width());
        GStatus->AddProgress(1);
    } else if (Kind == KManage::kTenCharactersHidden) {
        GStatus->SetMaxValue(static_cast<std::int32_t>((MText->ByteCount() + FEndMarkBytes) / 10));
        GStatus->AddProgress(1);
    }
    if (GStatus->PercentDone() == 100)
        GStatus->SetProgress(0);
}

void TFmStegano::checkProgress(std::uint32_t permille) {
    FRuns.Report();
    GStatus->SetMaxValue(1000);
    GStatus->SetProgress(static_cast<std::int32_t>(permille));
}

// The window's own place, unless that would put part of it off a smaller screen; by its first show the
// platform knows the frame.
void TFmStegano::showEvent(QShowEvent* event) {
    if (!FPlaced) {
        FPlaced = true;
        WindowPlace::PlaceOnScreen(this, QPoint(719, 230));
    }
    QMainWindow::showEvent(event);
}

// Closing the main window ends the program, so the info and check windows, windows of their own, go too.
void TFmStegano::closeEvent(QCloseEvent* event) {
    FRuns.RequestClose();
    FInfoForm->close();
    FCheckForm->close();
    QMainWindow::closeEvent(event);
}

// Hide and recover.

void TFmStegano::showText(const std::string& text, PaneTextBuilder* builder) {
    // The pane's byte count settles most comparisons without converting the text it shows.
    if (static_cast<qint64>(text.size()) == MText->ByteCount() && text == paneBytes())
        return;
    if (builder != nullptr)
        MText->SetBytes(text, *builder);
    else
        MText->SetBytes(text);
}

void TFmStegano::runGuarded(const std::function<void(TFmStegano&)>& command) {
    CommandGuard::Run(this, [this, &command] { command(*this); });
    forgetPaneBytes();
}

const std::string& TFmStegano::paneBytes() {
    if (!FPaneBytes || FPaneBytesRevision != MText->Revision()) {
        forgetPaneBytes();
        FPaneBytes = MText->Bytes();
        FPaneBytesRevision = MText->Revision();
    }
    return *FPaneBytes;
}

std::string TFmStegano::takePaneBytes() {
    paneBytes();
    std::string bytes = std::move(*FPaneBytes);
    FPaneBytes.reset();
    return bytes;
}

void TFmStegano::forgetPaneBytes() {
    if (FPaneBytes)
        WipeString(*FPaneBytes);
    FPaneBytes.reset();
}

void TFmStegano::EngineResult(const TBitmap* Bitmap, const std::string& Text, bool IsText) {
    if (IsText) {
        // Only a read delivers a text, and each read has a builder of its own.
        showText(Text, std::exchange(FTextBuilder, nullptr));
        return;
    }
    ImCutOut->SetPicture(Bitmap != nullptr ? *Bitmap : TBitmap());
    showPictureSize();
}

// The pane's next document is filled beside while the picture is read, so that showing a long text then
// only exchanges the documents.
void TFmStegano::CmdPictureToText() {
    const EngineRun run(FRuns);
    PaneTextBuilder builder(MText->BuilderSettings());
    // The builder of this read for its scope, however it ends; a read nested in it, started while events are
    // processed, gives the outer one's builder back.
    const QScopedValueRollback<PaneTextBuilder*> scope(FTextBuilder, &builder);
    FManage.PictureToText(&ImCutOut->CurrentPicture());
    FStatus->ShowRunTime(FRuns.Elapsed());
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

const TBitmap& TFmStegano::pictureToWorkOn() const {
    if (!ImCutOut->HasPicture() || ImCutOut->CurrentPicture().Empty())
        throw RefusedInput("Es ist kein Bild geladen.");
    return ImCutOut->CurrentPicture();
}

// A byte 0 behind the text ends it for every reader, so reading shows exactly the text and not
// what the rest of the picture happens to spell; a text that fills the picture gets none.
// The question is asked before the clock starts; the copy of the text, which takes long for a long text,
// is part of the measured run.
void TFmStegano::CmdTextToPicture() {
    const auto length = static_cast<std::uint64_t>(MText->ByteCount());
    if (length > 0)
        pictureToWorkOn();
    const std::uint64_t capacity = KManage::Capacity(&ImCutOut->CurrentPicture());
    if (length > capacity && !confirmHidingLongText(length, capacity))
        return;
    const EngineRun run(FRuns);
    std::string text = takePaneBytes();
    const int outerEndMark = FEndMarkBytes;
    FEndMarkBytes = text.size() < capacity ? 1 : 0;
    if (FEndMarkBytes > 0)
        text.push_back('\0');
    FManage.TextToPicture(std::move(text), &ImCutOut->CurrentPicture());
    FEndMarkBytes = outerEndMark;
    FStatus->ShowRunTime(FRuns.Elapsed());
}

// Tools.

void TFmStegano::checkViewSize(std::int64_t width, std::int64_t height) {
    if (width > QWIDGETSIZE_MAX || height > QWIDGETSIZE_MAX)
        throw PixtarnError("Das Bild ist mit " + std::to_string(width) + " × " + std::to_string(height) +
                           " Pixeln zu groß für die Anzeige");
}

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
        FManage.RandomPicture(ImCutOut->width(), ImCutOut->height());
        FDocument.Forget();
    });
}

void TFmStegano::CmdGreyScale() {
    // Unlike the random picture and the gradient, this one is made from the present picture, so
    // the file's format and chunks are kept.
    runWithFixedView([this] { FManage.GreyScale(&ImCutOut->CurrentPicture()); });
}

void TFmStegano::CmdGradient() {
    CentreOverMainWindow(FmColGrad, this);
    if (FmColGrad->exec() != TFmColGrad::kColoursAccepted)
        return;
    runWithFixedView([this] {
        FManage.ColourGradient(FmColGrad->GetColourFrom(), FmColGrad->GetColourTo(),
                               TRect{0, 0, ImCutOut->width(), ImCutOut->height()});
        FDocument.Forget();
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
    TBitmap::CheckSize(newWidth, newHeight);
    checkViewSize(newWidth, newHeight);
    ImCutOut->ResizePicture(newWidth, newHeight);
    fixView();
    ImCutOut->resize(newWidth, newHeight);
    showPictureSize();
}
