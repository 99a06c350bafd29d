#include "mainwindow/WindowPlace.h"

#include "dialogs/FormLook.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace WindowPlace {

namespace {

int fittedStart(int start, int length, int areaStart, int areaLength) {
    return std::max(areaStart, std::min(start, areaStart + areaLength - length));
}

} // namespace

QPoint Fitted(const QRect& outer, const QRect& available) {
    return {fittedStart(outer.left(), outer.width(), available.left(), available.width()),
            fittedStart(outer.top(), outer.height(), available.top(), available.height())};
}

void PlaceOnScreen(QWidget* window, const QPoint& wantedTopLeft) {
    const QScreen* screen = QGuiApplication::screenAt(wantedTopLeft);
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        window->move(wantedTopLeft);
        return;
    }
    const QRect available = screen->availableGeometry();
    QSize frame = window->frameGeometry().size() - window->geometry().size();
    if (frame.isEmpty())
        frame = QSize(kFrameExtraWidth, kFrameExtraHeight);
    const QSize outer = (window->size() + frame).boundedTo(available.size());
    window->resize(outer - frame);
    // move places the frame's top-left corner.
    window->move(Fitted(QRect(wantedTopLeft, outer), available));
}

} // namespace WindowPlace
