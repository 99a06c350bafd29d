// StatusPanels: the status bar's seven panels (pixels, remaining characters, text length, run time) and its gauge.
#pragma once

#include <QString>

#include <array>
#include <cstdint>

class QLabel;
class QStatusBar;
class QWidget;
class TGauge;

class StatusPanels {
public:
    // Makes the bar StatusBar with the panels Panel0 to Panel6 and the gauge GStatus, all children of the window.
    explicit StatusPanels(QWidget* window);

    QStatusBar* Bar() const { return FBar; }
    TGauge* Gauge() const { return FGauge; }

    std::int64_t PixelCount() const;
    void SetPixelCount(std::int64_t pixels);
    void SetTextLength(std::int64_t length);
    // Three pixels hold one character; a text longer than the picture holds shows "Zu Lang".
    void UpdateRemaining();
    // The remaining panel's tip: the bytes a stealth text of this length leaves free of the picture's capacity.
    void ShowStealthCapacity(std::uint64_t capacity, std::uint64_t length);
    void ShowRunTime(std::uint32_t milliseconds);

private:
    // A panel is as wide as its table says, or as its text when that is wider, so a number is never cut and
    // the gauge keeps the rest.
    void show(std::size_t index, const QString& text);

    QStatusBar* FBar = nullptr;
    std::array<QLabel*, 7> FPanels{};
    TGauge* FGauge = nullptr;
};
