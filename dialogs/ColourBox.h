// A drop-down list of named colours, each drawn as a framed swatch followed by its name.
#pragma once

#include "platform/TColor.h"

#include <QComboBox>

class ColourBox : public QComboBox {
    Q_OBJECT
public:
    explicit ColourBox(QWidget* parent = nullptr);

    // The selected entry's value: packed red, green and blue, or a system-colour reference.
    TColor Selected() const;
    // The selected entry's name as the closed box shows it: cut with "…" where it is too long for the box.
    QString ShownText() const;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // System colours follow the desktop, so their swatches are drawn anew whenever the box is shown.
    void paintSwatches();
};
