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
// and member names reach the command as references to its environment.
// A member name is always a name, never a pattern, an option or a list of
// names: it reaches the unpacker in a form that program takes literally
// ("--" before the names; unzip's own patterns "[-]...", "[*]", "[?]",
// "[[]"), or the unpacker is not run and a box says why. The unpacker
// works in a fresh directory of its own: of the target directory only the
// file of the entry asked for is written.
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
// Unpacks the entry member (its name as the archive holds it) of archive
// name into directory todir with the configured unpacker, as
// extractentry() does; true when it is there afterwards. A name the
// unpacker would not take as a plain name gets the box of its reason,
// anything else that went wrong the timed box "File(s) not unpacked
// correctly!" (30 s); an unpacker that is not installed is named (error
// 1451) and nothing runs. The working directory is the program directory
// afterwards.
bool uniextract(const std::string& name, const std::string& todir, const std::string& member);
// Unpacks every file of archive name (the unpacker's mask "*.*") into
// todir, a directory of the caller's own that holds nothing yet; true
// when a file arrived, else the timed box as above.
bool unpackall(const std::string& name, const std::string& todir);

// A fresh empty directory below dir (a Linux path), removed with all it
// holds when this goes; path is empty when none could be made.
struct UnpackDir {
  explicit UnpackDir(const std::string& dir);
  ~UnpackDir();
  UnpackDir(const UnpackDir&) = delete;
  UnpackDir& operator=(const UnpackDir&) = delete;
  std::string path;
};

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
  listname,    // the name would be a file listing names to this unpacker; nothing ran
  patternname, // the name would be a pattern (other entries) to this unpacker; nothing ran
  nodir,       // no directory of the unpacker's own could be made in the target; nothing ran
  notplaced,   // the unpacker unpacked it, but something in its place in the target kept it out
  nocommand,   // no usable unpack command or unpacker (its box was shown)
  failed,      // the unpacker ran, failed and left no file
  nomatch,     // the unpacker ran and found nothing of that name
};
struct EntryResult {
  EntryUnpack how = EntryUnpack::nocommand;
  std::string file;     // where the entry landed (done); the directory (nodir); its place (notplaced)
  std::string program;  // the unpacker's program
  long exitcode = 0;
  int error = 0;        // why it could not be put in its place (notplaced): a DOS error code
};
// Unpacks the single entry of archive (kind typ) into todir with the
// configured unpacker, the names handed over each as one word. The
// unpacker runs in a fresh directory of todir's; the entry alone is moved
// from there into todir (replacing a file of its name), the rest goes
// with that directory. An entry inside a folder ("dir/x") lands at
// todir/dir/x, or at todir/x for an unpacker that drops folders, in the
// letter case the unpacker wrote.
EntryResult extractentry(const std::string& archive, int8_t typ, const std::string& todir, const std::string& entry);
// True when the unpack command ran (whether or not the file arrived).
bool unpackentry(const std::string& archive, int8_t typ, const std::string& todir, const std::string& entry);
// The box that says why entry did not arrive (nothing for done and
// nocommand, whose box was shown already).
void entryrefusal(const EntryResult& r, const std::string& entry);

// Why an unpacker could not be given a name as a plain name.
enum class NameRefusal {
  none,
  option,    // it begins with "-" and the program has no end of its options
  listfile,  // the program reads it as a file listing names (arj "!x", rar and 7z "@x")
  pattern,   // the program reads "*" or "?" in it as a pattern, with no way to take them literally
};
// The words of an unpack command's names (the entries' own names) in the
// form the command's program takes literally: cmd gets "--" before its
// $DATEI where a name begins with "-" and the program ends its options so;
// unzip gets its patterns with a leading "-" and every "*", "?" and "[" in
// brackets and a "\" doubled; GNU tar takes names as they are, lha a "-"
// at the start. A refusal leaves cmd as it was.
NameRefusal membernameform(std::string& cmd, std::vector<std::string>& words);

}  // namespace dunrik
