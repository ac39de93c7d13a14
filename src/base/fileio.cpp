#include "base/fileio.h"

namespace dunrik {

std::string ioerror(int code, const std::string& otxt)
{
  // Texts are code page 437: 0x81 is u-umlaut, 0x94 o-umlaut.
  switch (code) {
    case 2: return "Datei nicht gefunden";
    case 3: return "ung\x81ltiges Verzeichnis";
    case 4: return "zu viele Dateien ge\x94" "ffnet (bitte FILES erh\x94hen!)";
    case 5: return "Zugriff verweigert";
    case 7: return "Speicherverwaltung zerst\x94rt";
    case 8: return "ungen\x81gend Speicher";
    case 10: return "ung\x81ltiges Environment";
    case 11: return "ung\x81ltiges Aufruf-Format";
    case 15: return "ung\x81ltige Laufwerksbezeichnung";
    case 16: return "Verzeichnis kann nicht gel\x94scht werden";
    case 18: return "Fehler bei Dateisuche";
    case 101: return "Diskette/Platte voll";
    case 102: return "Dateiname fehlt";
    case 103: return "Datei nicht ge\x94" "ffnet";
    case 104: return "Datei nicht zum Lesen ge\x94" "ffnet";
    case 105: return "Datei nicht zum Schreiben ge\x94" "ffnet";
    case 150: return "Diskette ist schreibgesch\x81tzt";
    case 152: return "keine Diskette eingelegt";
    case 154: case 156: return "Lesefehler (Diskette/Platte defekt)";
    case 157: case 158: return "Diskette ist nicht korrekt formatiert";
    case 159: return "Drucker ist nicht betriebsbereit";
    case 162: return "Hardware-Fehler";
    case 209: return "Fehler in .OVR-Datei";
    default: return otxt;
  }
}

}  // namespace dunrik
