/*
 * Checks the arithmetic of the progress gauge and the moment it repaints. The first test runs
 * short call sequences on a fresh gauge and compares value, percentage and label, which must
 * agree. The second counts paint events through an event filter, to show that many value changes
 * end in a single paint once events are processed.
 */
#include "mainwindow/TGauge.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

TEST(GaugeTest, KeepsItsRulesForValueMaximumAndPercentage) {
    const struct {
        const char* name;
        std::function<void(TGauge&)> steps;
        int progress;
        int percent;
    } cases[] = {
        {"at start", [](TGauge&) {}, 0, 0},
        {"a third is truncated",
         [](TGauge& g) {
             // The percentage is cut, not rounded: 1 * 100 / 3 gives 33, and 2 of 3 gives 66 in
             // the next case.
             g.SetMaxValue(3);
             g.AddProgress(1);
         },
         1, 33},
        {"two thirds",
         [](TGauge& g) {
             g.SetMaxValue(3);
             g.AddProgress(2);
         },
         2, 66},
        {"advancing stops at the maximum",
         [](TGauge& g) {
             g.SetMaxValue(2);
             g.AddProgress(5);
         },
         2, 100},
        {"a lower maximum lowers the value",
         [](TGauge& g) {
             g.SetMaxValue(10);
             g.AddProgress(7);
             // The value follows the maximum down from 7 to 4, so it cannot exceed 100 percent.
             g.SetMaxValue(4);
         },
         4, 100},
        {"a higher maximum keeps the value",
         [](TGauge& g) {
             g.SetMaxValue(10);
             g.AddProgress(7);
             g.SetMaxValue(700);
         },
         7, 1},
        {"maximum equal to minimum",
         [](TGauge& g) {
             // An empty range leaves nothing to divide by; the percentage is then 0 and the value
             // cannot advance.
             g.SetMaxValue(0);
             g.AddProgress(1);
         },
         0, 0},
        {"value set to 0 empties the bar",
         [](TGauge& g) {
             g.SetMaxValue(5);
             g.AddProgress(3);
             g.SetProgress(0);
         },
         0, 0},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        TGauge gauge;
        entry.steps(gauge);
        EXPECT_EQ(gauge.Progress(), entry.progress);
        EXPECT_EQ(gauge.PercentDone(), entry.percent);
        EXPECT_EQ(gauge.text(), QString::number(entry.percent) + u'%');
    }
}

class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        // The base class returns false, so the gauge still receives the event and really paints.
        return QObject::eventFilter(watched, event);
    }
};

// During a run the percentage may change at every report; the bar is painted when events are next
// processed, once, never at each change.
TEST(GaugeTest, ChangesArePaintedAtTheNextEventProcessingNotAtOnce) {
    TGauge gauge;
    gauge.resize(200, 20);
    gauge.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&gauge));
    // Paints left over from showing the window must be done before counting starts.
    QApplication::processEvents();
    PaintCounter counter;
    gauge.installEventFilter(&counter);
    gauge.SetMaxValue(100);
    for (int step = 0; step < 99; ++step)
        gauge.AddProgress(1);
    EXPECT_EQ(counter.paints, 0);
    // The label is already current although nothing has been painted yet.
    EXPECT_EQ(gauge.text(), QStringLiteral("99%"));
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
}

} // namespace
