// Checks many pictures side by side on all cores and hands the results on in the order given.
#pragma once

#include "analysis/PictureCheck.h"
#include "platform/TBitmap.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

// A picture's check, or the message its reading or checking was refused with.
struct PictureOutcome {
    std::optional<CheckResult> Check;
    std::string Refusal;
};

// `check` reads and checks picture `index`, called on as many threads at once as there are cores, so at most that
// many pictures are in memory. `take` gets each outcome on the calling thread in the order of the
// indices. A PixtarnError is a refusal, and so is a picture too large for the memory or threads the system
// grants; any other exception (a UsageError too) ends the work and comes out at its picture's turn, after the
// outcomes before it.
void CheckInOrder(std::size_t count, const std::function<CheckResult(std::size_t index)>& check,
                  const std::function<void(std::size_t index, const PictureOutcome& outcome)>& take);
