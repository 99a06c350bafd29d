#include "FormLook.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

QFont FormFont(int pixelHeight, bool bold) {
    QFont font = QApplication::font();
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

void SetUpForm(QWidget* form, const QString& caption, int outerWidth, int outerHeight) {
    form->setWindowTitle(caption);
    form->setFont(FormFont(11));
    form->resize(outerWidth - kFrameExtraWidth, outerHeight - kFrameExtraHeight);
}

void PlaceComponent(QWidget* component, const char* name, int left, int top, int width, int height) {
    component->setObjectName(QString::fromLatin1(name));
    component->setGeometry(left, top, width, height);
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int left, int top, int width, int height) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    PlaceComponent(label, name, left, top, width, height);
    return label;
}

QPushButton* MakeGlyphButton(QWidget* parent, const char* name, const QString& caption, QStyle::StandardPixmap glyph,
                             int left, int top) {
    auto* button = new QPushButton(parent->style()->standardIcon(glyph), caption, parent);
    PlaceComponent(button, name, left, top, 81, 25);
    return button;
}
