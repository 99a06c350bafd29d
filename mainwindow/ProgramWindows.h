// The program's windows in start-up order: the main window first, then the three dialogs it shows.
#pragma once

#include "dialogs/UFmColourGradient.h"
#include "dialogs/UFmGroesse.h"
#include "dialogs/UFmKey.h"
#include "mainwindow/UFmStegano.h"

struct ProgramWindows {
    ProgramWindows() { FmStegano.useDialogs(&FmColGrad, &FmKey, &FmGroesse); }

    TFmStegano FmStegano;
    TFmColGrad FmColGrad;
    TFmKey FmKey;
    TFmGroesse FmGroesse;
};
