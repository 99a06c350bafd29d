#include "dialogs/FormLook.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// An empty list means that FormFont uses its built-in faces.
QStringList& chosenFaces() {
    static QStringList faces;
    return faces;
}

} // namespace

// Affects fonts built afterwards; widgets that already have a font keep it.
void SetFormFaces(const QStringList& families) {
    chosenFaces() = families;
}

QFont FormFont(int pixelHeight, bool bold) {
    QFont font = QApplication::font();
    // The layout was made for a narrow face; metric look-alikes come first, then a condensed one.
    const QStringList faces =
        chosenFaces().isEmpty()
            ? QStringList{QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"),       QStringLiteral("Arimo"),
                          QStringLiteral("Arial"),  QStringLiteral("DejaVu Sans Condensed"), font.family()}
            : chosenFaces();
    // Qt takes the families in order, so the application's own face at the end of the built-in
    // list is the last resort.
    font.setFamilies(faces);
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

void SetUpForm(QWidget* form, const QString& caption, int outerWidth, int outerHeight) {
    form->setWindowTitle(caption);
    form->setFont(FormFont(11));
    // QWidget::resize sets the size without the frame: an outer 298 x 115 becomes a client area of
    // 282 x 76.
    form->resize(outerWidth - kFrameExtraWidth, outerHeight - kFrameExtraHeight);
}

void SetUpDialog(QDialog* dialog, const QString& caption, int outerWidth, int outerHeight) {
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    SetUpForm(dialog, caption, outerWidth, outerHeight);
}

void FitLabel(QLabel* label) {
    // With word wrap the width is fixed and the height never shrinks, so a short text keeps the
    // planned space. Without it the label may also become smaller.
    if (label->wordWrap())
        label->resize(label->width(), std::max(label->height(), label->heightForWidth(label->width())));
    else
        label->resize(label->sizeHint());
}

// Unites the form's own rectangle with each direct child's rectangle, extended by the margins. A
// button at x 192, 81 wide, with a right margin of 9 needs a width of 282.
QSize SizeToHoldComponents(const QWidget* form, int rightMargin, int bottomMargin) {
    QRect held = form->rect();
    for (const QWidget* component : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!component->isWindow() && !component->isHidden())
            held |= component->geometry().adjusted(0, 0, rightMargin, bottomMargin);
    return held.size();
}

void PlaceComponent(QWidget* component, const char* name, int left, int top, int width, int height) {
    component->setObjectName(QString::fromLatin1(name));
    component->setGeometry(left, top, width, height);
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int left, int top, int width, int height) {
    auto* label = new QLabel(text, parent);
    // Plain text keeps Qt from reading markup into a text that contains tags.
    label->setTextFormat(Qt::PlainText);
    PlaceComponent(label, name, left, top, width, height);
    return label;
}

QLabel* MakeAutoSizeLabel(QWidget* parent, const char* name, const QString& text, int left, int top,
                          const QFont& font) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    // Must precede FitLabel, which measures the text with the label's current font.
    label->setFont(font);
    label->move(left, top);
    FitLabel(label);
    return label;
}

QPushButton* MakeGlyphButton(QWidget* parent, const char* name, const QString& caption, QStyle::StandardPixmap glyph,
                             int left, int top) {
    // The icon comes from the parent's style, so parent must not be null here.
    auto* button = new QPushButton(parent->style()->standardIcon(glyph), caption, parent);
    PlaceComponent(button, name, left, top, 81, 25);
    return button;
}

QWidget* AddClientBelowMenuBar(QWidget* form, QMenuBar* menuBar) {
    // Installs the form's layout, so the form must not have one yet. The layout resizes the client
    // with the form, while components placed on the client keep their fixed positions.
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar);
    auto* client = new QWidget(form);
    layout->addWidget(client);
    return client;
}

void CloseOnEscape(QWidget* window) {
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    QObject::connect(escape, &QShortcut::activated, window, &QWidget::close);
}
