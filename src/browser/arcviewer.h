// The archive viewer: the directory of an archive in the lister, one line
// per entry (read by app/archive.h). Enter looks into an entry: it is
// unpacked with the configured unpacker into a fresh private temporary
// directory, shown (lister, external viewer, or a nested viewer for an
// archive, three levels deep at most) and deleted again. "X" unpacks the
// marked entries into a directory the user names.
#pragma once

#include <cstdint>
#include <string>

#include "ui/keys.h"

namespace dunrik {

class TLister;

// The menu entry: asks for a file when fn is empty or a mask, shows an
// archive in the viewer and anything else in the lister.
void filearcviewer(std::string fn);
// Shows archive fn of kind typ (as arctype gives it); the lister's exit
// code.
int8_t viewarchive(const std::string& fn, int typ);
// One line of the list for the current entry of an open archive.
struct ArchRec;
std::string arcline(const ArchRec& ar);
// The entry name of a list line (from column 80 on, trimmed).
std::string arclinename(const std::string& line);

void installarcviewer();

}  // namespace dunrik
