// WindowPlace: where the main window opens, its own place where the screen has room, else moved just enough.
#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

namespace WindowPlace {

// The top-left corner of a window of the given outer rectangle that lies wholly inside available: the
// rectangle's own where it fits, else moved to the nearest edge; a window larger than the area keeps its
// left or top edge on the area's.
QPoint Fitted(const QRect& outer, const QRect& available);

// Puts a window at its wanted outer top-left, fitted to the screen that place lies on; a frame not known yet
// is taken as the usual one, and a window taller or wider than the area is shrunk.
void PlaceOnScreen(QWidget* window, const QPoint& wantedTopLeft);

} // namespace WindowPlace
