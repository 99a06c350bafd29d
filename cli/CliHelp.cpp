#include "cli/CliHelp.h"

#include "platform/ColourNames.h"

#include <cstddef>
#include <string_view>

namespace {

constexpr const char* kUsage = R"(pixtarn-cli versteckt einen Text in einem BMP- oder PNG-Bild und liest ihn wieder aus.

Aufruf:
  pixtarn-cli hide BILD TEXTDATEI AUSBILD [--allow-cut] [--crlf] [--no-end-mark] [--convert] [--format bmp|png] [--force] [--stealth [--key-file SCHLÜSSELDATEI]]
  pixtarn-cli reveal BILD [AUSDATEI] [--all] [--convert] [--force] [--stealth [--key-file SCHLÜSSELDATEI]]
  pixtarn-cli capacity BILD [--convert] [--stealth]
  pixtarn-cli check BILD... [--json] [--convert]
  pixtarn-cli encrypt [--key-file SCHLÜSSELDATEI] [--crlf] [--allow-lossy] [--force] EINDATEI AUSDATEI
  pixtarn-cli decrypt [--key-file SCHLÜSSELDATEI] [--force] EINDATEI AUSDATEI
  pixtarn-cli seal [--key-file SCHLÜSSELDATEI] [--force] EINDATEI AUSDATEI
  pixtarn-cli unseal [--key-file SCHLÜSSELDATEI] [--force] EINDATEI AUSDATEI
  pixtarn-cli grey BILD AUSBILD [--convert] [--format bmp|png] [--force]
  pixtarn-cli random BREITE HÖHE AUSBILD [--seed N] [--format bmp|png] [--force]
  pixtarn-cli gradient BREITE HÖHE VON NACH AUSBILD [--format bmp|png] [--force]
  pixtarn-cli convert BILD AUSBILD [--convert] [--format bmp|png] [--force]
  pixtarn-cli --help | --version

Befehle:
  hide      versteckt die Bytes der Textdatei unverändert im Bild, dahinter ein Byte 0, wenn das
            Bild noch Platz hat (--no-end-mark lässt es weg). --crlf macht die Zeilenumbrüche
            einheitlich zu CR LF. Ein zu langer Text wird abgelehnt, mit --allow-cut gekürzt.
  reveal    gibt den versteckten Text bis zu seinem ersten Byte 0 aus, mit --all jedes Zeichen,
            das das Bild enthält; ohne AUSDATEI auf die Standardausgabe.
  capacity  gibt aus, wie viele Zeichen das Bild aufnimmt.
  check     prüft jedes Bild, ob es einen versteckten Text trägt: eine Zeile je Bild mit dem Urteil,
            den geschätzten Zeichen in Pixtarns Anordnung, dem geschätzten Anteil ersetzter
            niedrigster Bits (Rate; SPA und RS je Rot, Grün, Blau) und dem Ende einer fortlaufenden
            Einbettung nach dem Chi-Quadrat-Test (Pixel auf dem Weg). --json gibt je Bild ein
            JSON-Objekt aus (Bytes eines Dateinamens, die kein UTF-8 sind, als \ufffd). In beiden
            Formen stehen Steuerzeichen eines Dateinamens als \u000a usw. und „\“ als „\\“. Nicht
            lesbare Bilder werden gemeldet, die übrigen trotzdem geprüft. Texte, die durch
            Änderungen um ±1 versteckt wurden (LSB-Matching, etwa mit steghide), erkennt diese
            Prüfung nicht.
  encrypt   verschlüsselt bzw. entschlüsselt einen Text. Der Schlüssel sind die Bytes der
  decrypt   Schlüsseldatei ohne einen Zeilenumbruch am Ende und ohne Byte-Order-Mark (BOM) am
            Anfang (UTF-8 wird zu Windows-1252); ohne --key-file wird er am Terminal verdeckt
            abgefragt. Ein leerer Schlüssel wird abgelehnt.
            Eine Verschlüsselung, die sich nicht genau zurückholen lässt, wird abgelehnt, außer
            mit --allow-lossy.
  seal      verschlüsselt bzw. entschlüsselt einen Text sicher mit einer Passphrase (Argon2id,
  unseal    XChaCha20-Poly1305) als Textblock „-----BEGIN PIXTARN-----“. Die Passphrase kommt wie
            der Schlüssel aus der Schlüsseldatei oder vom Terminal, bei seal zweimal. Falsche
            Passphrase oder veränderter Text: Exit-Status 2, keine Ausgabedatei.
  grey      macht eine Graustufenkopie des Bildes.
  random    macht ein Bild aus Zufallsfarben; mit --seed N immer dasselbe.
  gradient  macht einen waagerechten Farbverlauf von der Farbe VON nach der Farbe NACH.

Mit --stealth versteckt hide den Text unauffällig: mit einer Passphrase verschlüsselt, in einer von
ihr bestimmten Reihenfolge der Pixel, in wenigen Pixeln Rot, Grün und Blau zugleich um eins geändert,
und zwar dort, wo das Bild unruhig ist. reveal --stealth gibt den Text Byte für Byte zurück;
capacity --stealth nennt die Bytes, die so unauffällig hineinpassen (0,1 Bit je Farbwert), ein
längerer Text wird abgelehnt.
Die Passphrase kommt wie bei seal aus der Schlüsseldatei oder vom Terminal, bei hide zweimal.
Falsche Passphrase oder verändertes Bild: Exit-Status 2, keine Ausgabe.

Bilder sind BMP- oder PNG-Dateien; ein Ausgabebild bekommt das Format seiner Endung (.bmp oder
.png), sonst das des gelesenen Bildes, mit --format bmp|png das genannte. PNG-Bilder, die keine
8-Bit-Farbbilder sind (Palette, Graustufen, 16 Bit), wandelt --convert um. convert schreibt ein
Bild mit denselben Pixeln im anderen Format als dem gelesenen, auch ohne Endung und auf die
Standardausgabe; nur --format oder die Endung .bmp bzw. .png bestimmen es anders.

„-“ als Dateiname steht für die Standardeingabe bzw. die Standardausgabe; Pipes und FIFOs
(auch /dev/fd/N) werden wie „-“ einmal von vorn bis hinten gelesen. Bilder brauchen
mindestens 24 Bit pro Pixel. Ausgabedateien werden erst ersetzt, wenn sie vollständig
geschrieben sind. Vor jeder Arbeit abgelehnt werden: eine Ausgabedatei, die eine der
Eingaben ist (auch über Links), ein leerer oder zu langer Name, ein Ordner, in dem keine
Datei angelegt werden kann, die Standardeingabe für zwei Eingaben und ein Ausgabebild mit
der Endung .jpg, .jpeg, .webp oder .gif (ohne --format). Eine schreibgeschützte Datei
(ohne Schreibrecht; für root: ohne jedes Schreibbit) wird nur mit --force ersetzt.

Exit-Status: 0 erfolgreich, 1 falscher Aufruf (auch jede Zahl außerhalb ihres Bereichs, eine
Ausgabe über einer Eingabe), 2 Eingabe abgelehnt oder nicht lesbar bzw. Ausgabe nicht
schreibbar, 3 Text zu lang für das Bild.

Farben (VON, NACH): #RRGGBB oder einer dieser Namen:
)";

constexpr std::size_t kHelpLineWidth = 96;

std::string colourNameList() {
    std::string list;
    std::size_t lineLength = 0;
    for (const NamedColour& entry : ColourNames()) {
        if (lineLength > 0 && lineLength + 1 + entry.Name.size() > kHelpLineWidth) {
            list += '\n';
            lineLength = 0;
        }
        const std::string_view gap = lineLength == 0 ? "  " : " ";
        list.append(gap).append(entry.Name);
        lineLength += gap.size() + entry.Name.size();
    }
    return list + '\n';
}

} // namespace

std::string CliHelpText() {
    return std::string(kUsage) + colourNameList();
}
