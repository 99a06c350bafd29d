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

#include <cmath>

namespace {

constexpr int kLowBitsSide = 200;

QString percent(double share) {
    // A channel's noise just below zero shows as 0,0 %, not as -0,0 %.
    const double shown = std::round(1000 * share) / 10;
    return QLocale(QLocale::German).toString(shown == 0 ? 0.0 : shown, 'f', 1) + QStringLiteral(" %");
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

// Shares close to certain are not shown as 100 %: the check never knows for sure.
QString chance(double share) {
    return share >= 0.999 ? QStringLiteral("über 99,9 %") : percent(share);
}

QString layoutLine(const LayoutText::Finding& layout) {
    if (!layout.HasText)
        return QStringLiteral("Pixtarns Anordnung: kein Text gefunden");
    if (layout.TextKind == LayoutText::Kind::Sealed && layout.SealCut)
        return QStringLiteral("Pixtarns Anordnung: Anfang eines mit Passphrase verschlüsselten Blocks, etwa %1 "
                              "Zeichen, ohne END-Zeile")
            .arg(germanNumber(layout.Characters));
    if (layout.TextKind == LayoutText::Kind::Sealed)
        return QStringLiteral("Pixtarns Anordnung: ein mit Passphrase verschlüsselter Block von %1 Zeichen, %2")
            .arg(germanNumber(layout.Characters),
                 layout.EndMark ? QStringLiteral("mit Endmarke") : QStringLiteral("ohne Endmarke"));
    return QStringLiteral("Pixtarns Anordnung: etwa %1 Zeichen, %2, Sicherheit %3")
        .arg(germanNumber(layout.Characters),
             layout.EndMark ? QStringLiteral("mit Endmarke") : QStringLiteral("ohne Endmarke"),
             chance(layout.Confidence));
}

const char* const kColumnTips[] = {
    "SPA (Sample Pairs Analysis): schätzt aus Paaren benachbarter Werte, welcher Anteil der niedrigsten Bits "
    "dieses Kanals ersetzt wurde.",
    "RS-Analyse: schätzt den Anteil ersetzter niedrigster Bits daraus, wie sich kleine Gruppen von Pixeln glätten "
    "oder aufrauen, wenn man ihre niedrigsten Bits umkehrt.",
    "Gewichtet: sagt jeden Wert aus seinen Nachbarn voraus und misst, wie weit er zu seinem Zwilling mit "
    "umgekehrtem niedrigstem Bit hin abweicht; die genaueste der drei Schätzungen. Werte knapp unter 0 % sind "
    "das Rauschen eines sauberen Kanals."};

} // namespace

CheckWindow::CheckWindow(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("FmCheck"));
    SetUpForm(this, QStringLiteral("Bild prüfen"), 536, 440);
    CloseOnEscape(this);
    LChecked = MakeLabel(this, "LChecked", QString(), 8, 8, 504, 16);
    LVerdict = MakeLabel(this, "LVerdict", QString(), 8, 28, 504, 50);
    LVerdict->setFont(FormFont(13, true));
    LVerdict->setWordWrap(true);
    LVerdict->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LLayout = MakeLabel(this, "LLayout", QString(), 8, 82, 504, 16);
    LLayout->setToolTip(QStringLiteral(
        "Pixtarns Anordnung: so versteckt Pixtarn Texte, ein Zeichen in den niedrigsten Bits von je drei Pixeln, "
        "Spalte für Spalte von links oben. Die Prüfung liest den Anfang so und vergleicht ihn mit dem, was die Bits "
        "des Bildes einen Pixel daneben ergeben. „Sicherheit“ ist die Wahrscheinlichkeit, dass der Text echt ist: "
        "ein Bild ohne Text zeigt so viel davon höchstens mit der Gegenwahrscheinlichkeit.\n"
        "Endmarke: ein Byte 0 direkt hinter dem Text, das Pixtarn beim Verstecken anhängt, wenn Platz ist; mit ihr "
        "ist die Länge genau."));
    TbRates = new QTableWidget(3, 3, this);
    PlaceComponent(TbRates, "TbRates", 8, 104, 290, 110);
    TbRates->setVerticalHeaderLabels({QStringLiteral("Rot"), QStringLiteral("Grün"), QStringLiteral("Blau")});
    const char* const captions[] = {"SPA", "RS", "Gewichtet"};
    for (int column = 0; column < 3; ++column) {
        auto* header = new QTableWidgetItem(QString::fromUtf8(captions[column]));
        header->setToolTip(QString::fromUtf8(kColumnTips[column]));
        TbRates->setHorizontalHeaderItem(column, header);
    }
    TbRates->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TbRates->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Tab leaves the table at once instead of walking its nine cells.
    TbRates->setTabKeyNavigation(false);
    LRate = MakeLabel(this, "LRate", QString(), 8, 220, 290, 48);
    LRate->setWordWrap(true);
    LRate->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LChiSquare = MakeLabel(this, "LChiSquare", QString(), 8, 270, 290, 32);
    LChiSquare->setWordWrap(true);
    LChiSquare->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LChiSquare->setToolTip(QStringLiteral(
        "Chi-Quadrat-Test: ersetzte Bits gleichen die Häufigkeiten der Wertepaare 2k und 2k+1 an. Zeigt der Anfang "
        "des Wegs (Spalte für Spalte von links oben) das und ist die Rate deutlich, wird angegeben, wo die fortlaufend "
        "geschriebenen Daten enden."));
    ImLowBits = MakeLabel(this, "ImLowBits", QString(), 312, 104, kLowBitsSide, kLowBitsSide);
    ImLowBits->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ImLowBits->setToolTip(QStringLiteral("Niedrigste Bits von Rot, Grün und Blau: ein versteckter Text zeigt sich als "
                                         "Band aus Rauschen"));
    LBlindSpot = MakeLabel(this, "LBlindSpot", QString::fromUtf8(kCheckBlindSpot), 8, 312, 504, 32);
    LBlindSpot->setWordWrap(true);
    LBlindSpot->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LStale = MakeLabel(this, "LStale", QString(), 8, 346, 504, 16);
    BtTakeText = new QPushButton(QStringLiteral("Erkannten Text übernehmen"), this);
    PlaceComponent(BtTakeText, "BtTakeText", 8, 368, 200, 25);
    BtClose = new QPushButton(QStringLiteral("Schließen"), this);
    PlaceComponent(BtClose, "BtClose", 437, 368, 75, 25);
    connect(BtTakeText, &QPushButton::clicked, this, &CheckWindow::BtTakeTextClick);
    connect(BtClose, &QPushButton::clicked, this, &QWidget::close);
    // The buttons first: they are what the window is for once its result is read.
    setTabOrder(BtTakeText, BtClose);
    setTabOrder(BtClose, TbRates);
}

void CheckWindow::ShowResult(const CheckResult& check, const TBitmap& lowBits, const QString& checkedName) {
    FStale = false;
    FRecognisedText = check.LayoutCharacters;
    LChecked->setText(QStringLiteral("Geprüft: %1").arg(checkedName));
    LVerdict->setText(QString::fromStdString(VerdictText(check)));
    LLayout->setText(layoutLine(check.Layout));
    showRates(check);
    ImLowBits->setPixmap(lowBitsPixmap(lowBits));
    LStale->clear();
    BtTakeText->setEnabled(!FRecognisedText.empty());
    (BtTakeText->isEnabled() ? BtTakeText : BtClose)->setFocus();
}

void CheckWindow::MarkStale() {
    if (FStale || LVerdict->text().isEmpty())
        return;
    FStale = true;
    LStale->setText(QStringLiteral("Inzwischen wird ein anderes Bild gezeigt; dieses Ergebnis gilt nicht dafür."));
    BtTakeText->setEnabled(false);
    BtClose->setFocus();
}

void CheckWindow::showRates(const CheckResult& check) {
    for (int channel = 0; channel < 3; ++channel) {
        const auto c = static_cast<std::size_t>(channel);
        const double rates[] = {check.RateSpa[c], check.RateRs[c], check.RateWsAveraged[c]};
        for (int column = 0; column < 3; ++column) {
            auto* cell = new QTableWidgetItem(percent(rates[column]));
            cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            cell->setToolTip(QString::fromUtf8(kColumnTips[column]));
            TbRates->setItem(channel, column, cell);
        }
    }
    const QString best =
        QStringLiteral("Beste Schätzung: %1 der niedrigsten Bits ersetzt (Mittel der Spalte „Gewichtet“)")
            .arg(percent(check.Rate));
    // The reason stands in the verdict unless a text was found; then it goes here.
    LRate->setText(check.Judgeable || !check.Layout.HasText
                       ? best
                       : QStringLiteral("Die Schätzungen sagen bei diesem Bild nichts aus: %1")
                             .arg(QString::fromStdString(check.NotJudgeableReason)));
    LRate->setToolTip(
        check.Judgeable
            ? QStringLiteral("Ab %1 gilt die beste Schätzung bei einem Bild dieser Größe und Art als Zeichen ersetzter "
                             "Bits; saubere Fotos bleiben darunter.")
                  .arg(percent(check.RateThreshold))
            : best + QStringLiteral(", bei diesem Bild ohne Aussagekraft."));
    LChiSquare->setText(
        check.ChiSquareEnd
            ? QStringLiteral("Chi-Quadrat: eine fortlaufende Einbettung endet etwa bei Pixel %1 des Wegs")
                  .arg(germanNumber(*check.ChiSquareEnd))
        : check.Judgeable ? QStringLiteral("Chi-Quadrat: keine fortlaufende Einbettung erkennbar")
                          : QStringLiteral("Chi-Quadrat: bei diesem Bild nicht beurteilt"));
}

void CheckWindow::BtTakeTextClick() {
    if (FOnTakeText && !FStale)
        FOnTakeText(FRecognisedText);
}
