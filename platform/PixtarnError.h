// The one family of errors the computing side throws; the message is the German text the user reads.
#pragma once

#include <stdexcept>
#include <string>

class PixtarnError : public std::runtime_error {
public:
    explicit PixtarnError(const std::string& message) : std::runtime_error(message) {}
};

// Input the program refuses, such as a picture with too few colours; the window shows it as it is,
// under the title "Fehler", where other errors go to the general error display.
class RefusedInput : public PixtarnError {
public:
    using PixtarnError::PixtarnError;
};

// Raised where the arithmetic would be an invalid floating-point operation (0 / 0).
class EInvalidOp : public PixtarnError {
public:
    EInvalidOp() : PixtarnError("Ungültige Gleitkommaoperation") {}
};
