// GStatus: the status bar's progress gauge with its own minimum, maximum and value, shown as a percentage.
#pragma once

#include <QProgressBar>

#include <cstdint>

class TGauge : public QProgressBar {
    Q_OBJECT
public:
    explicit TGauge(QWidget* parent = nullptr);

    std::int32_t MinValue() const { return FMinValue; }
    std::int32_t MaxValue() const { return FMaxValue; }
    std::int32_t Progress() const { return FProgress; }

    // A maximum below the present value lowers the value to it.
    void SetMaxValue(std::int32_t value);
    // Kept between minimum and maximum.
    void SetProgress(std::int32_t value);
    // Never beyond the maximum.
    void AddProgress(std::int32_t value);
    // trunc(100 * (value - minimum) / (maximum - minimum)); 0 when maximum equals minimum.
    int PercentDone() const;

private:
    void showPercent();

    std::int32_t FMinValue = 0;
    std::int32_t FMaxValue = 100;
    std::int32_t FProgress = 0;
};
