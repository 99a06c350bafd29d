#include "platform/ErrorMessage.h"

#include "platform/PixtarnError.h"

#include <exception>
#include <new>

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
    } catch (const std::exception& error) {
        return {ErrorKind::Foreign, error.what()};
    } catch (...) {
        return {ErrorKind::Unknown, "Ein unbekannter Fehler ist aufgetreten"};
    }
}
