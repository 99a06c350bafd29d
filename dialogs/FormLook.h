// The look shared by the program's secondary windows: outer sizes, fonts and placed components.
#pragma once

#include <QFont>
#include <QStringList>
#include <QStyle>

class QDialog;
class QLabel;
class QMenuBar;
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

// Test seam: the faces FormFont tries, in order; an empty list restores the program's own.
void SetFormFaces(const QStringList& families);

// Window caption, 11-pixel font, and the client size that gives the outer size.
void SetUpForm(QWidget* form, const QString& caption, int outerWidth, int outerHeight);

// A modal dialog: as SetUpForm, with a caption and a close button only (no minimise or maximise).
void SetUpDialog(QDialog* dialog, const QString& caption, int outerWidth, int outerHeight);

// Labels take their measured size: a word-wrapped label grows downwards to hold its text, any other takes
// the size of its text. Call again after changing a label's text.
void FitLabel(QLabel* label);

// The client size (never below the present one) at which every component lies inside it with these margins.
QSize SizeToHoldComponents(const QWidget* form, int rightMargin, int bottomMargin);

// Every component is named so tests and the window code find it by name.
void PlaceComponent(QWidget* component, const char* name, int left, int top, int width, int height);

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int left, int top, int width, int height);

// A label that takes the size of its text; call adjustSize() again after changing the text.
QLabel* MakeAutoSizeLabel(QWidget* parent, const char* name, const QString& text, int left, int top, const QFont& font);

// A button with the toolkit's glyph for its kind (OK or cancel).
QPushButton* MakeGlyphButton(QWidget* parent, const char* name, const QString& caption, QStyle::StandardPixmap glyph,
                             int left, int top);

// Escape closes the window (hides it), as its close button does.
void CloseOnEscape(QWidget* window);

// The form's menu bar on top and, below it, the client area on which the components are placed.
QWidget* AddClientBelowMenuBar(QWidget* form, QMenuBar* menuBar);
