#include "platform/ErrorMessage.h"

#include "platform/PixtarnError.h"
#include "platform/SystemMessage.h"

#include <exception>
#include <new>
#include <system_error>

std::string WithFullStop(std::string message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message += '.';
    return message;
}

CaughtError CurrentError() {
    try {
        throw;
    } catch (const PixtarnError& error) {
        return {ErrorKind::Ours, error.what()};
    } catch (const std::bad_alloc&) {
        return {ErrorKind::OutOfMemory, "Für diesen Befehl reicht der Arbeitsspeicher nicht aus"};
    } catch (const std::system_error& error) {
        // The standard library's wording of an error number is English; the program has its own.
        const std::error_category& category = error.code().category();
        if (category == std::generic_category() || category == std::system_category())
            return {ErrorKind::System,
                    "Das System hat eine Anforderung des Programms abgelehnt: " + SystemMessage(error.code().value())};
        return {ErrorKind::Foreign, error.what()};
    } catch (const std::exception& error) {
        return {ErrorKind::Foreign, error.what()};
    } catch (...) {
        return {ErrorKind::Unknown, "Ein unbekannter Fehler ist aufgetreten"};
    }
}
