// Edits of every kind on the text pane, long paragraphs held in tiny pieces: the bytes it gives back are always
// the bytes it was given, edited as the user edited them. Needs a running QApplication.
#pragma once

#include "fuzz/FuzzChecks.h"

void CheckTextPaneEdits(FuzzInput input);
