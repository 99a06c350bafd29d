// pixtarn-cli's picture commands: a greyscale copy, a random picture, a gradient, a picture in the other format.
#pragma once

#include "cli/CommandRun.h"

void GreyCommand(const CommandRun& run);
void RandomCommand(const CommandRun& run);
void GradientCommand(const CommandRun& run);
void ConvertCommand(const CommandRun& run);
