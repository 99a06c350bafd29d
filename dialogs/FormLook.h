// The look shared by the program's secondary windows: outer sizes, fonts and placed components.
#pragma once

#include <QFont>
#include <QStyle>

class QLabel;
class QPushButton;
class QString;
class QWidget;

// The toolkit's usual codes of a modal run: the OK kind's own code, and cancel.
constexpr int kResultOk = 1;
constexpr int kResultCancel = 2;

// A window is described by its outer size; the frame and caption take this much of it.
constexpr int kFrameExtraWidth = 16;
constexpr int kFrameExtraHeight = 39;

// The desktop's standard UI font at the given pixel height, standing in for the narrow sans-serif face.
QFont FormFont(int pixelHeight, bool bold = false);

// Window caption, 11-pixel font, and the client size that gives the outer size.
void SetUpForm(QWidget* form, const QString& caption, int outerWidth, int outerHeight);

// Every component is named so tests and the window code find it by name.
void PlaceComponent(QWidget* component, const char* name, int left, int top, int width, int height);

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int left, int top, int width, int height);

// A label that takes the size of its text; call adjustSize() again after changing the text.
QLabel* MakeAutoSizeLabel(QWidget* parent, const char* name, const QString& text, int left, int top, const QFont& font);

// A button with the toolkit's glyph for its kind (OK or cancel).
QPushButton* MakeGlyphButton(QWidget* parent, const char* name, const QString& caption, QStyle::StandardPixmap glyph,
                             int left, int top);
