// pixtarn-cli check: one line per picture, for people or (as JSON) for scripts.
#pragma once

#include "analysis/PictureCheck.h"

#include <string>

std::string checkTextLine(const std::string& file, const CheckResult& check);
std::string checkJsonLine(const std::string& file, const CheckResult& check);
