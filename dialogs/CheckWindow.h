// CheckWindow: the picture check's report window, in the manner of the info window: the verdict, the rates
// per channel, the low-bit view and a button that takes the recognised text into the text pane.
#pragma once

#include "analysis/PictureCheck.h"

#include <QWidget>

#include <functional>
#include <string>

class QLabel;
class QPushButton;
class QTableWidget;

class CheckWindow : public QWidget {
    Q_OBJECT
public:
    explicit CheckWindow(QWidget* parent = nullptr);

    // checkedName: the picture's file name, or what else it is ("das gezeigte Bild, ohne Datei").
    void ShowResult(const CheckResult& check, const TBitmap& lowBits, const QString& checkedName);
    // Another picture is shown now: the result stays readable but no longer applies, so its text cannot be taken.
    void MarkStale();
    bool IsStale() const { return FStale; }

    // Called with the recognised text when the user takes it over.
    std::function<void(const std::string&)> FOnTakeText;

private:
    void BtTakeTextClick();
    void showRates(const CheckResult& check);

    QLabel* LChecked = nullptr;
    QLabel* LVerdict = nullptr;
    QLabel* LLayout = nullptr;
    QTableWidget* TbRates = nullptr;
    QLabel* LRate = nullptr;
    QLabel* LChiSquare = nullptr;
    QLabel* ImLowBits = nullptr;
    QLabel* LBlindSpot = nullptr;
    QLabel* LStale = nullptr;
    QPushButton* BtTakeText = nullptr;
    QPushButton* BtClose = nullptr;
    std::string FRecognisedText;
    bool FStale = false;
};
