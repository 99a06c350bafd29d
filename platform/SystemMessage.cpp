/*
 * Turns an errno value into a sentence for the user: a linear search through a constant table,
 * with strerror answering for numbers the table lacks.
 */
#include "platform/SystemMessage.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// The length must match the number of entries. One entry too many does not compile, but one too
// few leaves a pair of 0 and a null pointer at the end, which SystemMessage(0) would match and
// turn into a string.
constexpr std::array<std::pair<int, const char*>, 30> kMessages{{
    {ENOENT, "Datei oder Ordner nicht gefunden"},
    {EACCES, "Zugriff verweigert"},
    {EPERM, "Vorgang nicht erlaubt"},
    {ENOSPC, "Auf dem Datenträger ist kein Platz mehr"},
    {EDQUOT, "Das Speicherkontingent ist erschöpft"},
    {EFBIG, "Die Datei wird zu groß"},
    {EROFS, "Das Dateisystem ist nur lesbar"},
    {EISDIR, "Das ist ein Ordner"},
    {ENOTDIR, "Ein Teil des Pfades ist kein Ordner"},
    {EEXIST, "Die Datei gibt es schon"},
    {ENOTEMPTY, "Der Ordner ist nicht leer"},
    {ENAMETOOLONG, "Der Name ist zu lang"},
    {ELOOP, "Zu viele symbolische Verknüpfungen hintereinander"},
    {EPIPE, "Die Gegenseite liest nicht mehr (Leitung geschlossen)"},
    {EIO, "Ein- oder Ausgabefehler des Geräts"},
    {ENXIO, "Kein solches Gerät oder keine solche Adresse"},
    {ENODEV, "Kein solches Gerät"},
    {EBUSY, "Das Gerät oder die Datei ist belegt"},
    {ETXTBSY, "Die Datei wird gerade als Programm ausgeführt"},
    {EMFILE, "Das Programm hat zu viele Dateien offen"},
    {ENFILE, "Im System sind zu viele Dateien offen"},
    {ENOMEM, "Nicht genug Arbeitsspeicher"},
    {EINVAL, "Ungültige Angabe"},
    {EXDEV, "Das geht nicht über Dateisystemgrenzen hinweg"},
    {EAGAIN, "Vorübergehend nicht verfügbar, bitte erneut versuchen"},
    {EINTR, "Unterbrochen"},
    {EBADF, "Ungültiger Dateideskriptor"},
    {ETIMEDOUT, "Zeitüberschreitung"},
    {ESTALE, "Die Netzwerkdatei ist nicht mehr gültig"},
    {EOPNOTSUPP, "Das unterstützt dieses Dateisystem nicht"},
}};

} // namespace

std::string SystemMessage(int error) {
    for (const auto& [number, text] : kMessages)
        if (number == error)
            return text;
    // Reached for 0 as well, which has no entry. The returned string is a copy, so a later
    // strerror call that reuses its buffer cannot change it.
    return std::strerror(error);
}
