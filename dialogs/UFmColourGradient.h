// The modal dialog that asks for the start and end colours of a gradient.
#pragma once

#include "platform/TColor.h"

#include <QDialog>

class ColourBox;
class QLabel;
class QPushButton;

class TFmColGrad : public QDialog {
    Q_OBJECT
public:
    static constexpr int kColoursAccepted = 55;

    explicit TFmColGrad(QWidget* parent = nullptr);

    TColor GetColourFrom() const { return FColourFrom; }
    TColor GetColourTo() const { return FColourTo; }

    // The close button ends the run with the cancel code.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    // Escape does nothing here: the dialog has no cancel button.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BtOkClick();

    QPushButton* BtOk = nullptr;
    QLabel* LVon = nullptr;
    QLabel* LNach = nullptr;
    ColourBox* CoBoFrom = nullptr;
    ColourBox* CoBoTo = nullptr;

    TColor FColourFrom = 0;
    TColor FColourTo = 0;
};
