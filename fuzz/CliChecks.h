// pixtarn-cli driven with arguments and files from the fuzzer, in a scratch folder of its own.
#pragma once

#include "fuzz/FuzzChecks.h"

// The input holds the arguments, one per line, then an empty line, then the bytes of the files "a" (picture or
// text) and "t" (text) and of standard input; "k" is a key file. Every run ends with a known status; a refused
// run leaves the folder as it was and says why in German.
void CheckCliRun(FuzzInput input);
