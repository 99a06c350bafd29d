/*
 * Every box goes through show(), which first records what is asked and then either returns a
 * prepared answer or runs a real modal box. The prepared answer, the last record and the counter
 * are file-wide state shared by all callers. An answer serves one box and is then used up, so a
 * test sets it again before each further box.
 */
#include "dialogs/MessageBox.h"

#include <QScreen>

namespace {

// NoButton means that no answer is waiting.
MessageBox::Button nextAnswer = QMessageBox::NoButton;
std::optional<MessageBox::Shown> lastBox;
int boxCount = 0;

// The program's boxes sit in the middle of the screen, not over their parent; the box takes its
// final size only while it is being shown, so it is placed then.
class ScreenCentredBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        // The base class runs first because it settles the size that frameGeometry() reports. The
        // box then moves by the distance between the two centres: a frame centre at 500 and a
        // screen centre at 960 shift it by 460.
        QMessageBox::showEvent(event);
        if (const QScreen* shownOn = screen())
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
    // Recorded before the branch, so boxes answered in advance count as shown too.
    lastBox = Shown{title, text, icon, buttons};
    ++boxCount;
    if (nextAnswer != QMessageBox::NoButton) {
        const Button answer = nextAnswer;
        // Cleared before returning, or the following box would be answered as well.
        nextAnswer = QMessageBox::NoButton;
        return answer;
    }
    ScreenCentredBox box(icon, title, text, buttons, parent);
    // With NoButton the choice of default button is left to Qt.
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
