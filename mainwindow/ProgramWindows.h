// The program's windows in start-up order: the main window first, then the three dialogs it shows.
#pragma once

#include "dialogs/DesktopColours.h"
#include "dialogs/UFmColourGradient.h"
#include "dialogs/UFmGroesse.h"
#include "dialogs/UFmKey.h"
#include "mainwindow/MenuImages.h"
#include "mainwindow/UFmStegano.h"

#include <QApplication>

struct ProgramWindows {
    ProgramWindows() {
        FmStegano.UseDialogs(&FmColGrad, &FmKey, &FmGroesse);
        // Every window without an icon of its own shows the program's.
        QApplication::setWindowIcon(WindowIcon());
        InstallDesktopColours();
    }

    TFmStegano FmStegano;
    TFmColGrad FmColGrad;
    TFmKey FmKey;
    TFmGroesse FmGroesse;
};
