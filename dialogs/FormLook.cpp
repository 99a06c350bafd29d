#include "dialogs/FormLook.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

QFont FormFont(int pixelHeight, bool bold) {
    QFont font = QApplication::font();
    // The layout was made for a narrow face; metric look-alikes come first, then a condensed one.
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                      QStringLiteral("Arial"), QStringLiteral("DejaVu Sans Condensed"), font.family()});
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

QLabel* MakeAutoSizeLabel(QWidget* parent, const char* name, const QString& text, int left, int top,
                          const QFont& font) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->move(left, top);
    label->adjustSize();
    return label;
}

QPushButton* MakeGlyphButton(QWidget* parent, const char* name, const QString& caption, QStyle::StandardPixmap glyph,
                             int left, int top) {
    auto* button = new QPushButton(parent->style()->standardIcon(glyph), caption, parent);
    PlaceComponent(button, name, left, top, 81, 25);
    return button;
}
