// Unpacking archives with the configured unpacker programs: the command
// line of an archive kind (getdecomp) and the unpacking of named files of
// an archive into a directory (uniextract), which runs the command through
// the one shell hook (base/uihooks.h).
//
// An archive comes from outside (file echoes, nodelists, attachments), so
// nothing it holds may land outside the target directory: before the
// unpacker runs, the member names of ZIP, LZH, ARJ and tar archives are
// read from their headers, and an archive with an absolute name, a drive,
// a ".." step or a link that leads out is not unpacked at all. Archive
// and file names go into the command line quoted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dunrik {

// The archive kinds (as the archive-kind test numbers them).
enum : int8_t {
  arcARC = 1, arcLZH, arcZOO, arcZIP, arcARJ, arcPAK, arcDWC, arcHYP, arcSQZ, arcTAR, arcRAR, arcUC2,
};

// The kind of the archive fn by its first bytes, for the kinds whose
// member names can be read here (ZIP, LZH, ARJ, tar); 0 for anything else.
int8_t archivekind(const std::string& fn);

// The member names of archive fn of kind kind, with the targets of links
// as further names; false when the kind has no reader here or the headers
// are damaged.
bool archivemembers(const std::string& fn, int8_t kind, std::vector<std::string>& names);
// A name that stays inside the directory it is unpacked into: not empty,
// not absolute, no drive, no ".." step ("/", "\" and FFh separate steps).
bool safemembername(const std::string& name);

// The unpack command of archive kind typ; false (and no command) for an
// unknown or self-extracting kind, false with error 8 when the configured
// command lacks "$ARCHIV" or "$DATEI".
bool getdecomp(int8_t typ, std::string& decomp);
// Unpacks the file(s) datei (blank-separated, masks allowed) of archive
// name into directory todir with the configured unpacker; true when the
// file is there afterwards. The working directory is the program
// directory afterwards.
bool uniextract(const std::string& name, const std::string& todir, const std::string& datei);

}  // namespace dunrik
