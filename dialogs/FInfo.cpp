#include "dialogs/FInfo.h"

#include "dialogs/FormLook.h"
#include "dialogs/MessageBox.h"
#include "dialogs/WebAddress.h"
#include "resources/PixtarnResources.h"

#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

constexpr int kLogoBoxSide = 57;
// The 20-pixel band leaves 5 pixels to spare around letters 15 high.
constexpr int kBadgeBandTop = 28;
constexpr int kBadgeBandHeight = 20;
constexpr int kBadgeLetterHeight = 15;
// The design's gaps below the two wrapped texts and its margins at the right and bottom edges.
constexpr int kGapBelowDonationText = 7;
constexpr int kGapBelowInfoText = 6;
constexpr int kRightMargin = 6;
constexpr int kBottomMargin = 5;

void moveDownTo(QWidget* component, int top) {
    // Components only ever move down, so a shorter text set later does not pull them up again.
    component->move(component->x(), std::max(component->y(), top));
}

// A picture that reports a click of the left mouse button.
class ClickablePicture : public QLabel {
public:
    ClickablePicture(QWidget* parent, std::function<void()> onClick) : QLabel(parent), clicked(std::move(onClick)) {}

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Qt sends the release to the widget that was pressed even if the pointer has left it, so
        // dragging off the picture before letting go cancels the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            clicked();
        QLabel::mouseReleaseEvent(event);
    }

private:
    std::function<void()> clicked;
};

// The logo's background colour is taken from its bottom-left pixel and left undrawn.
QPixmap transparentLogo(const QImage& logo, int boxSide) {
    QImage keyed = logo.convertToFormat(QImage::Format_ARGB32);
    // An image that failed to load has no corner pixel to read; the label then gets an empty
    // pixmap.
    if (keyed.isNull())
        return {};
    const QRgb background = keyed.pixel(0, keyed.height() - 1);
    for (int y = 0; y < keyed.height(); ++y) {
        // Format_ARGB32 stores one QRgb per pixel, which is what makes this cast valid.
        auto* row = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x)
            if (row[x] == background)
                row[x] = qRgba(0, 0, 0, 0);
    }
    // Scaling comes last: smoothing blends edge pixels with the background, and those would no
    // longer equal the key colour.
    return QPixmap::fromImage(keyed.scaled(boxSide, boxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// The badge's lettering, drawn with a real font into the band the artwork leaves free below the heart.
QIcon donationBadge() {
    QPixmap badge(QStringLiteral(":/images/donation-badge.png"));
    QPainter painter(&badge);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(FormFont(kBadgeLetterHeight, true));
    painter.setPen(QColor(20, 45, 110));
    painter.drawText(QRect(0, kBadgeBandTop, badge.width(), kBadgeBandHeight), Qt::AlignCenter,
                     QStringLiteral("SPENDEN"));
    // Painting must be finished before the pixmap is copied into the icon.
    painter.end();
    return QIcon(badge);
}

QString oneBreakPerLine(QString text) {
    // Pairs go before single carriage returns, or each pair would become two breaks. CR LF CR LF
    // turns into CR LF LF here, then into LF LF, so a blank line survives.
    text.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

TFormularInfo::TFormularInfo(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
    InitPixtarnResources();
    setObjectName(QStringLiteral("FormularInfo"));
    SetUpForm(this, QStringLiteral("Info"), 442, 213);
    CloseOnEscape(this);
    BtClose = new QPushButton(QStringLiteral("Beenden"), this);
    PlaceComponent(BtClose, "BtClose", 184, 144, 75, 25);
    LName = MakeLabel(this, "LName", QStringLiteral("Programm Name"), 8, 8, 409, 16);
    LName->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    LName->setFont(FormFont(13, true));
    Button1 = new QPushButton(this);
    PlaceComponent(Button1, "Button1", 285, 96, 135, 73);
    Button1->setFocusPolicy(Qt::NoFocus);
    Button1->setIcon(donationBadge());
    Button1->setIconSize(QSize(110, 53));
    LInfo = MakeLabel(this, "LInfo", QStringLiteral("Beschreibung/Info"), 8, 41, 265, 65);
    LVersion = MakeAutoSizeLabel(this, "LVersion", QStringLiteral("Version: 1.0.0"), 8, 25, font());
    Label1 = MakeLabel(this, "Label1",
                       QStringLiteral("Dir gefällt das Programm? Dann spende doch eine Kleinigkeit! "
                                      "Ich freue mich über jeden Betrag :-)"),
                       285, 25, 135, 64);
    for (QLabel* wrapped : {LInfo, Label1}) {
        wrapped->setWordWrap(true);
        wrapped->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    ImPic = new ClickablePicture(this, [this] { ImPicClick(); });
    PlaceComponent(ImPic, "ImPic", 8, 112, kLogoBoxSide, kLogoBoxSide);
    ImPic->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ImPic->setPixmap(transparentLogo(QImage(QStringLiteral(":/images/logo.png")), kLogoBoxSide));
    fitTexts();
    connect(BtClose, &QPushButton::clicked, this, &TFormularInfo::BtCloseClick);
    connect(Button1, &QPushButton::clicked, this, &TFormularInfo::Button1Click);
}

void TFormularInfo::SetProgramName(const QString& text) {
    LName->setText(text);
    fitTexts();
}

// Texts in a wider face than the layout was made for push what lies below them down and widen the window.
void TFormularInfo::fitTexts() {
    // The name is centred in its label, so the label grows in width only and never shrinks below
    // its current size.
    LName->resize(std::max(LName->width(), LName->sizeHint().width()), LName->height());
    for (QLabel* label : {LVersion, LInfo, Label1})
        FitLabel(label);
    // QRect::bottom() is the last row inside, hence the + 1. At the design size Label1 ends at 25
    // + 64 = 89, and 7 more give 96, the button's own top, so nothing moves.
    moveDownTo(Button1, Label1->geometry().bottom() + 1 + kGapBelowDonationText);
    moveDownTo(ImPic, LInfo->geometry().bottom() + 1 + kGapBelowInfoText);
    // The button is designed at 144, well below the 112 where the logo starts, so it moves only
    // once the info text has grown by more than 32 pixels.
    moveDownTo(BtClose, LInfo->geometry().bottom() + 1 + kGapBelowInfoText);
    // Comes after all moves, so the window is sized for the final positions.
    resize(SizeToHoldComponents(this, kRightMargin, kBottomMargin));
}

void TFormularInfo::SetVersion(const QString& text) {
    LVersion->setText(text);
    fitTexts();
}

void TFormularInfo::AppendToDonationText(const QString& text) {
    // Adds to the text already there, so every further call appends another piece with its own
    // exclamation mark.
    Label1->setText(Label1->text() + QLatin1Char(' ') + text + QLatin1Char('!'));
    fitTexts();
}

void TFormularInfo::SetInfoText(const QString& text) {
    LInfo->setText(oneBreakPerLine(text));
    fitTexts();
}

void TFormularInfo::SetFormIcon(const QIcon& icon) {
    setWindowIcon(icon);
}

bool TFormularInfo::event(QEvent* event) {
    // Qt sends these two events when a modal window starts or stops blocking this one. They are
    // still passed on to QWidget.
    if (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowUnblocked)
        stayOnTop(event->type() == QEvent::WindowUnblocked);
    return QWidget::event(event);
}

// While a modal window runs, this one gives up its place on top, or it would cover the window that
// waits for the user, and the program would look hung.
void TFormularInfo::stayOnTop(bool onTop) {
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
    // setWindowFlags would hide the window; overrideWindowFlags only records the flags in the
    // widget. The native window therefore has to be told separately, if it exists yet.
    overrideWindowFlags(flags);
    if (QWindow* window = windowHandle())
        window->setFlag(Qt::WindowStaysOnTopHint, onTop);
}

void TFormularInfo::BtCloseClick() {
    close();
}

void TFormularInfo::Button1Click() {
    openOrComplain(DonationPageAddress());
}

void TFormularInfo::ImPicClick() {
    openOrComplain(AuthorWebAddress());
}

void TFormularInfo::openOrComplain(const QString& address) {
    if (!OpenWebAddress(address))
        MessageBox::plain(this, QGuiApplication::applicationDisplayName(),
                          QStringLiteral("Internetseite konnte nicht geöffnet werden!"));
}
