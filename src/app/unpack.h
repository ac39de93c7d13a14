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
// and file names go into the command line quoted, and a member name that
// begins with "-" reaches the unpacker in a form it cannot take as an
// option ("--" before the names, unzip's own pattern "[-]..."), or the
// unpacker is not run.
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
// empty, no NUL or control characters, and a relative name ("dir/x" for
// an entry inside a folder) without a ".." step.
bool safeentryname(const std::string& name);

// The Linux path of entry in directory todir, the entry's name as the
// unpacker wrote it (no DOS spelling rules: "-ht.." keeps its dots).
std::string entrypath(const std::string& todir, const std::string& entry);
bool isregularfile(const std::string& path);

// How unpacking one entry ended.
enum class EntryUnpack {
  done,        // the file is there
  badname,     // the entry's name was refused; nothing ran
  outside,     // a member of the archive leads outside the target; nothing ran
  optionname,  // the name would be an option of this unpacker; nothing ran
  nocommand,   // no usable unpack command or unpacker (its box was shown)
  failed,      // the unpacker ran, failed and left no file
  nomatch,     // the unpacker ran and found nothing of that name
};
struct EntryResult {
  EntryUnpack how = EntryUnpack::nocommand;
  std::string file;     // where the entry landed (done)
  std::string program;  // the unpacker's program
  long exitcode = 0;
};
// Unpacks the single entry of archive (kind typ) into todir with the
// configured unpacker, the names handed over each as one word. An entry
// inside a folder ("dir/x") lands at todir/dir/x, or at todir/x for an
// unpacker that drops folders.
EntryResult extractentry(const std::string& archive, int8_t typ, const std::string& todir, const std::string& entry);
// True when the unpack command ran (whether or not the file arrived).
bool unpackentry(const std::string& archive, int8_t typ, const std::string& todir, const std::string& entry);
// The box that says why entry did not arrive (nothing for done and
// nocommand, whose box was shown already).
void entryrefusal(const EntryResult& r, const std::string& entry);

// The words of an unpack command's file list as unpacker program prog
// takes them when a name may begin with "-": cmd gets "--" before its
// $DATEI where prog ends its options so, unzip gets its patterns with
// "-", "*", "?" and "[" in brackets. False (cmd unchanged) when prog has no
// way to take such a name.
bool membernameform(std::string& cmd, std::vector<std::string>& words);

}  // namespace dunrik
