// The 50 named colours the gradient can run between, in the order the colour boxes list them.
#pragma once

#include "platform/TColor.h"

#include <optional>
#include <span>
#include <string_view>

struct NamedColour {
    std::string_view Name;
    TColor Value; // the 20 fixed colours packed, the 30 system colours as references
};

std::span<const NamedColour> ColourNames();

// Letter case is ignored, so "clred" finds clRed.
std::optional<TColor> FindColourName(std::string_view name);
