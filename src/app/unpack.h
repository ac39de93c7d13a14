// Unpacking archives with the configured unpacker programs: the command
// line of an archive kind (getdecomp) and the unpacking of named files of
// an archive into a directory (uniextract), which runs the command through
// the one shell (base/uihooks.h).
//
// An archive comes from outside (file echoes, nodelists, attachments), so
// nothing it holds may land outside the target directory: before the
// unpacker runs, the member names of ZIP, LZH, ARJ and tar archives are
// read from their headers (app/archive.h), and an archive with an absolute name, a drive,
// a ".." step or a link that leads out is not unpacked at all. Archive
// and file names go into the command line quoted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/archive.h"

namespace dunrik {

// The unpack command of archive kind typ; false (and no command) for an
// unknown or self-extracting kind, false with error 8 when the configured
// command lacks "$ARCHIV" or "$DATEI". A ZIP command naming pkunzip where
// only unzip is installed gives "unzip -o $ARCHIV $DATEI".
bool getdecomp(int8_t typ, std::string& decomp);
// Whether the program an unpack command starts is installed (shell
// built-ins count as such); else error 1451 names it.
bool unpackerinstalled(const std::string& decomp);
// Unpacks the file(s) datei (blank-separated, masks allowed) of archive
// name into directory todir with the configured unpacker; true when the
// file is there afterwards; an unpacker that is not installed is named
// (error 1451) and nothing runs. The working directory is the program
// directory afterwards.
bool uniextract(const std::string& name, const std::string& todir, const std::string& datei);

// An entry name of an archive listing that may go to the unpacker: not
// empty, not "." or "..", no "/", NUL or control characters.
bool safeentryname(const std::string& name);
// Unpacks the single entry of archive (kind typ) into todir with the
// configured unpacker, the names handed over each as one word. False, with
// nothing run, for a refused name, a kind without unpack command, an
// unpacker that is not installed (error 1451), or an archive whose members
// lead outside; else true when the command ran.
bool unpackentry(const std::string& archive, int8_t typ, const std::string& todir, const std::string& entry);

}  // namespace dunrik
