// Resolves system-colour references to the desktop's current colours, as the application's palette has them.
#pragma once

#include "platform/TColor.h"

// The colour the palette gives for a system-colour index; the default table for indices it has no role for.
TColor DesktopSystemColour(int index);

// Called once at start-up; the palette is read anew at every resolution, so a theme change is followed.
void InstallDesktopColours();
