#include "mainwindow/TGauge.h"

#include <algorithm>

TGauge::TGauge(QWidget* parent) : QProgressBar(parent) {
    setRange(0, 100);
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
    // The value shown is the gauge's own percentage, so Qt's rounding never enters.
    setFormat(QStringLiteral("%v%"));
    showPercent();
}

void TGauge::SetMaxValue(std::int32_t value) {
    FMaxValue = value;
    FProgress = std::min(FProgress, FMaxValue);
    showPercent();
}

void TGauge::SetProgress(std::int32_t value) {
    FProgress = std::clamp(value, FMinValue, std::max(FMinValue, FMaxValue));
    showPercent();
}

void TGauge::AddProgress(std::int32_t value) {
    SetProgress(static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{FProgress} + value, FMaxValue)));
}

int TGauge::PercentDone() const {
    const std::int64_t span = std::int64_t{FMaxValue} - FMinValue;
    if (span == 0)
        return 0;
    return static_cast<int>(100 * (std::int64_t{FProgress} - FMinValue) / span);
}

// The bar is painted at the next event processing, not at once: during a run the percentage can change
// at every report, and painting each change would cost more than the run itself.
void TGauge::showPercent() {
    const int percent = std::clamp(PercentDone(), 0, 100);
    if (percent == value())
        return;
    setUpdatesEnabled(false);
    setValue(percent);
    setUpdatesEnabled(true);
}
