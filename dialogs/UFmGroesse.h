// The modal dialog that asks for a new width and height of the picture.
#pragma once

#include <QDialog>

#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

class TFmGroesse : public QDialog {
    Q_OBJECT
public:
    static constexpr int kSizeAccepted = 444;

    explicit TFmGroesse(QWidget* parent = nullptr);

    void SetPicWidth(std::int32_t value);
    void SetPicHeight(std::int32_t value);
    // The last accepted values; 0 until a size has been accepted.
    std::int32_t GetPicWidth() const { return FPicWidth; }
    std::int32_t GetPicHeight() const { return FPicHeight; }

    // Escape, "Abbrechen" and the close button all end the run with the cancel code.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BtBOkClick();
    void keepLabelsApart();

    QLineEdit* EdWidth = nullptr;
    QLabel* LWidth = nullptr;
    QLineEdit* EdHeight = nullptr;
    QLabel* LHeight = nullptr;
    QPushButton* BtBCancel = nullptr;
    QPushButton* BtBOk = nullptr;

    std::int32_t FPicWidth = 0;
    std::int32_t FPicHeight = 0;
};
