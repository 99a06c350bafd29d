#include "MessageBox.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

MessageBox::Button nextAnswer = QMessageBox::NoButton;
std::optional<MessageBox::Shown> lastBox;
int boxCount = 0;

// The program's boxes sit in the middle of the screen, not over their parent.
void centreOnScreen(QMessageBox& box, const QWidget* parent) {
    QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    box.adjustSize();
    const QRect area = screen->availableGeometry();
    box.move(area.center() - box.rect().center());
}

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
    QMessageBox box(icon, title, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    centreOnScreen(box, parent);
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

void MessageBox::resetRecord() {
    lastBox.reset();
    boxCount = 0;
    nextAnswer = QMessageBox::NoButton;
}
