// Files, temporary names and small helpers shared by all subsystems: the
// free space of the temporary directory and temporary names where there is
// room, the clean-up of left-over temporary files, deleting, renaming and
// changing directory with a timed error box on failure, copying the rest of
// an open file with a progress bar, and moving a file so that it is never
// lost.
//
// The packed date of the message base and its text forms (ixdat, longdat,
// ixdispdat, smdl, fdat, ftime, zdate, zdow), exchange, _era and
// safedeletefile live in base/appservices.h, low enough for every layer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/appservices.h"

namespace dunrik {

class DosFile;


// Free bytes where the temporary directory lies (the current directory
// when temppath is empty), as the file interface (platform/fileenv.h)
// tells; the temporary-name choice also asks it whether two paths share a
// file system.
std::int64_t tempfree();
// A new temporary file name (".tmp"; with prefix and extension): in the
// temporary directory when it is empty, lies on the file system of the
// program directory, or has more than size - 4096 bytes free; else in the
// program directory. The file is created empty (mode 0600, exclusively),
// so no one else can take the name.
std::string temps(std::int32_t size);
std::string tempexts(std::int32_t size, const std::string& prefix, const std::string& ext);

// Deletes the swap file, "MSG.TMP" and "header.hdr" of the temporary
// directory (at program end).
void delete_tempfiles();
// Renames the file to the backup extension (an old backup replaced);
// timed error 24 with the quoted name when that fails.
void safemakebak(const std::string& fn, const std::string& ext);
// The lines a reader could not take from a file that the program writes
// back: linenumbers gives "3, 7, 12" (the first 20, then ", ..."); the
// backup name replaces the extension by ".BAK" (a numbered one, as of
// "TIMING.3", stays: "TIMING.3.BAK"). tellunreadlines shows which lines of
// fn could not be read and that the old file is kept as its backup when it
// is saved; keepunreadlines makes that copy before a rewrite (nothing when
// nrs is empty or fn does not exist) and is false when it could not, and
// then the caller does not write.
std::string linenumbers(const std::vector<int>& nrs);
std::string backupname(const std::string& fn);
void tellunreadlines(const std::string& fn, const std::vector<int>& nrs);
bool keepunreadlines(const std::string& fn, const std::vector<int>& nrs);
// Changes the current directory (blanks and a trailing separator
// removed); timed error 5 with the name upper-cased when that fails.
void _chdir(const std::string& dir);

// Copies the rest of the open source (from its position) to the open
// target; a progress box with a bar for more than 1 MB (not for a source
// ending in ".$$$"). An I/O error shows its text in an error box; the
// result is false then.
bool fmove(DosFile& source, DosFile& target);

// Moves src to dest without ever losing it: the data is copied (fmove) to
// a temporary file beside dest, synced, renamed onto dest, and only then is
// src removed. Any failure before the rename leaves src as it was and
// removes the temporary file. A source that is the target itself stays.
bool movefile(const std::string& src, const std::string& dest);

// Moves the received file from (a Linux path) into the directory dir (a
// Linux path) under its own name, or, when that is taken, under the name
// followed by "." and the first free number from 1 on; never over an
// existing file (a file that appears meanwhile keeps its name too). Across
// file systems the file is copied and then removed. The full name it got,
// empty when it could not be moved (it stays where it was).
std::string storeunderfreename(const std::string& from, const std::string& dir);

// Always true (there is no memory to test).
bool testmem(std::int32_t size, bool wait);

}  // namespace dunrik
