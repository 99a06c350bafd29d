#include "dialogs/FInfo.h"

#include "dialogs/FormLook.h"
#include "dialogs/MessageBox.h"
#include "dialogs/WebAddress.h"
#include "resources/PixtarnResources.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>

#include <functional>
#include <utility>

namespace {

constexpr int kLogoBoxSide = 57;

// A picture that reports a click of the left mouse button.
class ClickablePicture : public QLabel {
public:
    ClickablePicture(QWidget* parent, std::function<void()> onClick) : QLabel(parent), clicked(std::move(onClick)) {}

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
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
    if (keyed.isNull())
        return {};
    const QRgb background = keyed.pixel(0, keyed.height() - 1);
    for (int y = 0; y < keyed.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x)
            if (row[x] == background)
                row[x] = qRgba(0, 0, 0, 0);
    }
    return QPixmap::fromImage(keyed.scaled(boxSide, boxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

QString oneBreakPerLine(QString text) {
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
    BtClose = new QPushButton(QStringLiteral("Beenden"), this);
    PlaceComponent(BtClose, "BtClose", 184, 144, 75, 25);
    LName = MakeLabel(this, "LName", QStringLiteral("Programm Name"), 8, 8, 409, 16);
    LName->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    LName->setFont(FormFont(13, true));
    Button1 = new QPushButton(this);
    PlaceComponent(Button1, "Button1", 285, 96, 135, 73);
    Button1->setFocusPolicy(Qt::NoFocus);
    Button1->setIcon(QIcon(QStringLiteral(":/images/donation-badge.png")));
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
    connect(BtClose, &QPushButton::clicked, this, &TFormularInfo::BtCloseClick);
    connect(Button1, &QPushButton::clicked, this, &TFormularInfo::Button1Click);
}

void TFormularInfo::SetProgramName(const QString& text) {
    LName->setText(text);
}

void TFormularInfo::SetVersion(const QString& text) {
    LVersion->setText(text);
    LVersion->adjustSize();
}

void TFormularInfo::AppendToDonationText(const QString& text) {
    Label1->setText(Label1->text() + QLatin1Char(' ') + text + QLatin1Char('!'));
}

void TFormularInfo::SetInfoText(const QString& text) {
    LInfo->setText(oneBreakPerLine(text));
}

void TFormularInfo::SetFormIcon(const QIcon& icon) {
    setWindowIcon(icon);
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
