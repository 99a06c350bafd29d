// Registers the program's bundled artwork (":/images/..."); safe to call more than once.
#pragma once

void InitPixtarnResources();
