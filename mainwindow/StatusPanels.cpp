// StatusPanels: the status bar's seven panels (pixels, remaining characters, text length, run time) and its gauge.
#include "mainwindow/StatusPanels.h"

#include "mainwindow/TGauge.h"

#include <QLabel>
#include <QStatusBar>

#include <algorithm>

namespace {

// Widths of the status bar's panels 0 to 6; panel 7 takes the rest and holds the gauge.
constexpr std::array<int, 7> kPanelWidths = {35, 50, 125, 50, 75, 50, 50};
const std::array<QString, 7> kPanelStartTexts = {QStringLiteral("Pixel:"),
                                                 QStringLiteral("0"),
                                                 QStringLiteral("Restliche Textzeichen:"),
                                                 QStringLiteral("0"),
                                                 QStringLiteral("Textzeichen:"),
                                                 QStringLiteral("0"),
                                                 QString()};
enum Panel { PixelPanel = 1, RemainingPanel = 3, TextLengthPanel = 5, RunTimePanel = 6 };

} // namespace

StatusPanels::StatusPanels(QWidget* window) {
    FBar = new QStatusBar(window);
    FBar->setObjectName(QStringLiteral("StatusBar"));
    FBar->setSizeGripEnabled(false);
    for (std::size_t index = 0; index < FPanels.size(); ++index) {
        auto* panel = new QLabel(FBar);
        panel->setObjectName(QStringLiteral("Panel%1").arg(index));
        FBar->addWidget(panel);
        FPanels[index] = panel;
        show(index, kPanelStartTexts[index]);
    }
    FGauge = new TGauge(FBar);
    FGauge->setObjectName(QStringLiteral("GStatus"));
    // The panels' texts come first; the gauge takes what is left, at least room for its "100%".
    FGauge->setMinimumWidth(FGauge->fontMetrics().horizontalAdvance(QStringLiteral("100%")) + 24);
    FBar->addWidget(FGauge, 1);
}

void StatusPanels::show(std::size_t index, const QString& text) {
    QLabel* panel = FPanels[index];
    panel->setText(text);
    panel->setMinimumWidth(std::max(kPanelWidths[index], panel->sizeHint().width()));
}

std::int64_t StatusPanels::PixelCount() const {
    return FPanels[PixelPanel]->text().toLongLong();
}

void StatusPanels::SetPixelCount(std::int64_t pixels) {
    show(PixelPanel, QString::number(pixels));
}

void StatusPanels::SetTextLength(std::int64_t length) {
    show(TextLengthPanel, QString::number(length));
}

void StatusPanels::UpdateRemaining() {
    const std::int64_t length = FPanels[TextLengthPanel]->text().toLongLong();
    const std::int64_t pixels = FPanels[PixelPanel]->text().toLongLong();
    show(RemainingPanel, 3 * length > pixels ? QStringLiteral("Zu Lang") : QString::number((pixels - 3 * length) / 3));
}

void StatusPanels::ShowStealthCapacity(std::uint64_t capacity, std::uint64_t length) {
    FPanels[RemainingPanel]->setToolTip(
        length <= capacity
            ? QStringLiteral("Unauffällig versteckt passen noch %1 von %2 Byte hinein.")
                  .arg(capacity - length)
                  .arg(capacity)
            : QStringLiteral("Für unauffälliges Verstecken ist der Text zu lang: höchstens %1 Byte.").arg(capacity));
}

void StatusPanels::ShowRunTime(std::uint32_t milliseconds) {
    show(RunTimePanel, QString::number(milliseconds) + QStringLiteral(" ms"));
}
