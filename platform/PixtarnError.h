// The one family of errors the computing side throws; the message is the German text the user reads.
#pragma once

#include <stdexcept>
#include <string>

class PixtarnError : public std::runtime_error {
public:
    explicit PixtarnError(const std::string& message) : std::runtime_error(message) {}
};

// Raised where the arithmetic would be an invalid floating-point operation (0 / 0).
class EInvalidOp : public PixtarnError {
public:
    EInvalidOp() : PixtarnError("Ungültige Gleitkommaoperation") {}
};
