// The command-line tool's own refusals; each maps to its own exit status.
#pragma once

#include "platform/PixtarnError.h"

// The command line itself is wrong (exit status 1).
class UsageError : public PixtarnError {
public:
    using PixtarnError::PixtarnError;
};

// The text does not fit into the picture (exit status 3).
class TextTooLongError : public PixtarnError {
public:
    using PixtarnError::PixtarnError;
};
