// Turns what a UTF-8 terminal sends into the program's one-byte characters (code page 1252).
#pragma once

#include <optional>
#include <string>
#include <string_view>

// nullopt when the bytes are no valid UTF-8 or name a character that code page 1252 lacks.
std::optional<std::string> Utf8ToCp1252(std::string_view utf8);
