// Places a secondary window over the middle of the main window, right before it is shown.
#pragma once

class QWidget;

// Outer (frame) sizes and screen positions; halves are truncated toward zero.
void CentreOverMainWindow(QWidget* dialog, const QWidget* mainWindow);
