#include "dialogs/CheckWindow.h"

#include "analysis/CheckVerdict.h"
#include "dialogs/FormLook.h"

#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>

namespace {

constexpr int kLowBitsSide = 200;

QString percent(double share) {
    return QLocale(QLocale::German).toString(100 * share, 'f', 1) + QStringLiteral(" %");
}

QString germanNumber(std::uint64_t number) {
    return QString::fromStdString(GermanThousands(number));
}

// Scaled without smoothing: each low bit stays black or full colour.
QPixmap lowBitsPixmap(const TBitmap& lowBits) {
    if (lowBits.Empty())
        return {};
    const QImage view(lowBits.Bits(), lowBits.Width(), lowBits.Height(), static_cast<qsizetype>(lowBits.Stride()),
                      QImage::Format_BGR888);
    return QPixmap::fromImage(view.scaled(kLowBitsSide, kLowBitsSide, Qt::KeepAspectRatio, Qt::FastTransformation));
}

QString layoutLine(const LayoutText::Finding& layout) {
    if (!layout.HasText)
        return QStringLiteral("Pixtarns Anordnung: kein Text gefunden");
    return QStringLiteral("Pixtarns Anordnung: etwa %1 Zeichen, %2, Sicherheit %3")
        .arg(germanNumber(layout.Characters),
             layout.EndMark ? QStringLiteral("mit Endmarke") : QStringLiteral("ohne Endmarke"),
             percent(layout.Confidence));
}

} // namespace

CheckWindow::CheckWindow(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("FmCheck"));
    SetUpForm(this, QStringLiteral("Bild prüfen"), 536, 330);
    CloseOnEscape(this);
    LVerdict = MakeLabel(this, "LVerdict", QString(), 8, 8, 504, 34);
    LVerdict->setFont(FormFont(13, true));
    LVerdict->setWordWrap(true);
    LLayout = MakeLabel(this, "LLayout", QString(), 8, 46, 504, 16);
    TbRates = new QTableWidget(3, 3, this);
    PlaceComponent(TbRates, "TbRates", 8, 68, 290, 110);
    TbRates->setHorizontalHeaderLabels({QStringLiteral("SPA"), QStringLiteral("RS"), QStringLiteral("Gewichtet")});
    TbRates->setVerticalHeaderLabels({QStringLiteral("Rot"), QStringLiteral("Grün"), QStringLiteral("Blau")});
    TbRates->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TbRates->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    LRate = MakeLabel(this, "LRate", QString(), 8, 184, 290, 32);
    LRate->setWordWrap(true);
    LChiSquare = MakeLabel(this, "LChiSquare", QString(), 8, 218, 290, 32);
    LChiSquare->setWordWrap(true);
    ImLowBits = MakeLabel(this, "ImLowBits", QString(), 312, 68, kLowBitsSide, kLowBitsSide);
    ImLowBits->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ImLowBits->setToolTip(QStringLiteral("Niedrigste Bits von Rot, Grün und Blau: ein versteckter Text zeigt sich als "
                                         "Band aus Rauschen"));
    BtTakeText = new QPushButton(QStringLiteral("Erkannten Text übernehmen"), this);
    PlaceComponent(BtTakeText, "BtTakeText", 8, 258, 200, 25);
    BtClose = new QPushButton(QStringLiteral("Schließen"), this);
    PlaceComponent(BtClose, "BtClose", 437, 258, 75, 25);
    connect(BtTakeText, &QPushButton::clicked, this, &CheckWindow::BtTakeTextClick);
    connect(BtClose, &QPushButton::clicked, this, &QWidget::close);
}

void CheckWindow::ShowResult(const CheckResult& check, const TBitmap& lowBits) {
    FRecognisedText = check.LayoutCharacters;
    LVerdict->setText(QString::fromStdString(VerdictText(check)));
    LLayout->setText(layoutLine(check.Layout));
    showRates(check);
    ImLowBits->setPixmap(lowBitsPixmap(lowBits));
    BtTakeText->setEnabled(!FRecognisedText.empty());
}

void CheckWindow::showRates(const CheckResult& check) {
    for (int channel = 0; channel < 3; ++channel) {
        const auto c = static_cast<std::size_t>(channel);
        const double rates[] = {check.RateSpa[c], check.RateRs[c], check.RateWs[c]};
        for (int column = 0; column < 3; ++column) {
            auto* cell = new QTableWidgetItem(percent(rates[column]));
            cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            TbRates->setItem(channel, column, cell);
        }
    }
    LRate->setText(QStringLiteral("Beste Schätzung: %1 der niedrigsten Bits ersetzt").arg(percent(check.Rate)));
    LChiSquare->setText(
        check.ChiSquareEnd
            ? QStringLiteral("Chi-Quadrat: eine fortlaufende Einbettung endet etwa bei Pixel %1 des Wegs")
                  .arg(germanNumber(*check.ChiSquareEnd))
            : QStringLiteral("Chi-Quadrat: keine fortlaufende Einbettung erkennbar"));
}

void CheckWindow::BtTakeTextClick() {
    if (FOnTakeText)
        FOnTakeText(FRecognisedText);
}
