// What the user reads of an error: the window and the command line word every kind of failure the same way.
#pragma once

#include <string>

// The general error display's rule: a full stop is added when the last character's code is above that of the
// full stop. On UTF-8 the last byte decides, as every byte of a character beyond ASCII is above it.
std::string WithFullStop(std::string message);

enum class ErrorKind {
    Ours,        // a PixtarnError: its message is German text for the user
    OutOfMemory, // std::bad_alloc
    System,      // a std::system_error of an error number, such as std::thread's: worded by the program
    Foreign,     // another std::exception, such as a library's: its text may be English
    Unknown,     // anything else thrown
};

struct CaughtError {
    ErrorKind Kind;
    std::string Message; // without the full stop
};

// The error being handled; to be called only inside a catch block.
CaughtError CurrentError();
