// The QWK settings file ".QFG" of a QWK server: a text file that belongs
// to the outside QWK converter. The program reads the twelve settings it
// shows ("BBS: name" lines) and writes changed values back into the
// existing file, keeping every other line, above all the converter's board
// section after "[brettstart]". It never creates the file.
#pragma once

#include <cstdint>
#include <string>

namespace dunrik {

struct QfgRec {
  std::string repfile;    // "BBS": base name of the server's packets
  std::string packer;     // "ZIP"
  std::string door;       // "SYS"
  bool requests = false;  // "REQ"
  bool ebs = false;       // "REC"
  std::string privecho;   // "PMA"
  std::string netecho;    // "NMA"
  std::string emailecho;  // "EMA"
  uint8_t nmt = 0;        // "NMT"
  int8_t midtyp = 2;      // "MID", 0 to 9
  bool hdr = false;       // "HDR"
  std::string bretter;    // "BEB"

  bool operator==(const QfgRec&) const = default;
};

// The settings file of file name dateiname (".QFG" is added; in the
// program directory) into qrec; a missing file gives the defaults.
void readqfg(const std::string& dateiname, QfgRec& qrec);
// Writes the values of qrec into the existing file through a temporary
// file renamed over it; the old file stays when that fails. False when
// the file is missing or could not be rewritten.
bool writeqfg(const std::string& dateiname, const QfgRec& qrec);

}  // namespace dunrik
