// Registers all the program's bundled artwork, the info window's and the main window's; safe to call more than once.
#pragma once

void InitPixtarnResources();
