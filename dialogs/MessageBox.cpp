#include "dialogs/MessageBox.h"

#include "dialogs/CentreOverMainWindow.h"

#include <QScreen>

namespace {

// NoButton means that no answer is waiting.
MessageBox::Button nextAnswer = QMessageBox::NoButton;
std::optional<MessageBox::Shown> lastBox;
int boxCount = 0;

// Error boxes and the info window's plain box sit in the middle of the screen, as the program always placed
// them; questions and notices, which came later, open over the window that asks, as its dialogs do. The box
// takes its final size only while it is being shown, so it is placed then.
class PlacedBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        const bool overItsWindow = icon() == QMessageBox::Question || icon() == QMessageBox::Information;
        if (overItsWindow && parentWidget() != nullptr)
            CentreOverMainWindow(this, parentWidget()->window());
        else if (const QScreen* shownOn = screen())
            move(pos() + shownOn->availableGeometry().center() - frameGeometry().center());
    }
};

} // namespace

MessageBox::Button MessageBox::error(QWidget* parent, const QString& title, const QString& text) {
    return show(parent, QMessageBox::Critical, title, text);
}

MessageBox::Button MessageBox::information(QWidget* parent, const QString& title, const QString& text) {
    return show(parent, QMessageBox::Information, title, text);
}

MessageBox::Button MessageBox::plain(QWidget* parent, const QString& title, const QString& text) {
    return show(parent, QMessageBox::NoIcon, title, text);
}

MessageBox::Button MessageBox::question(QWidget* parent, const QString& title, const QString& text, Buttons buttons,
                                        Button defaultButton) {
    return show(parent, QMessageBox::Question, title, text, buttons, defaultButton);
}

MessageBox::Button MessageBox::show(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                    Buttons buttons, Button defaultButton) {
    lastBox = Shown{title, text, icon, buttons};
    ++boxCount;
    if (nextAnswer != QMessageBox::NoButton) {
        const Button answer = nextAnswer;
        nextAnswer = QMessageBox::NoButton;
        return answer;
    }
    PlacedBox box(icon, title, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return static_cast<Button>(box.exec());
}

void MessageBox::setNextAnswer(Button answer) {
    nextAnswer = answer;
}

std::optional<MessageBox::Shown> MessageBox::lastShown() {
    return lastBox;
}

int MessageBox::shownCount() {
    return boxCount;
}

// Also drops an answer still waiting, so it cannot leak into a later test.
void MessageBox::resetRecord() {
    lastBox.reset();
    boxCount = 0;
    nextAnswer = QMessageBox::NoButton;
}
