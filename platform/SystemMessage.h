// German texts for the system's error numbers, so no message ends in the system's English.
#pragma once

#include <string>

// Our own German text for the common errno values; the system's text for the rare rest.
std::string SystemMessage(int error);
