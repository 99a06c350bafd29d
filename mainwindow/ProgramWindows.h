// The program's windows in start-up order: the main window first, then the three dialogs it shows.
#pragma once

#include "UFmColourGradient.h"
#include "UFmGroesse.h"
#include "UFmKey.h"
#include "UFmStegano.h"

struct ProgramWindows {
    ProgramWindows() { FmStegano.UseDialogs(&FmColGrad, &FmKey, &FmGroesse); }

    TFmStegano FmStegano;
    TFmColGrad FmColGrad;
    TFmKey FmKey;
    TFmGroesse FmGroesse;
};
