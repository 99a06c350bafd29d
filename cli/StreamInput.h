// Streams read to their end: standard input, and pipes and FIFOs named on the command line.
#pragma once

#include "cli/CliConsole.h"

#include <cstdint>
#include <string>

// True for a name that is a pipe or FIFO (a named pipe, /dev/fd/N of a pipe): it can be read once, from its
// start to its end, and has no size to check first.
bool IsNamedStream(const std::string& name);

// Everything the descriptor gives until its end. subject opens the messages ("Die Standardeingabe"); more than
// maxBytes is refused as it arrives. checkHead sees the first headBytes (all, when fewer come) at once.
std::string ReadStream(int descriptor, const std::string& subject, std::uint64_t maxBytes, std::size_t headBytes,
                       const CliConsole::HeadCheck& checkHead);

// A named stream read as ReadStream reads; opening it waits for its writer, as reading a pipe does.
std::string ReadNamedStream(const std::string& name, std::uint64_t maxBytes, std::size_t headBytes,
                            const CliConsole::HeadCheck& checkHead);
