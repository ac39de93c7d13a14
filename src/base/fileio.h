// File and path routines used by every part of the program: creating and
// opening files, splitting and completing paths, finding programs, testing
// names and directories, copying, deleting by mask, backup names,
// temporary files, sizes and times, and the texts of I/O error codes.
//
// Names are in the program's spelling (backslashes, any case, optional
// drive letter) or plain Linux paths; both separators are accepted where a
// name is split. Files are reached through dospath(). No routine keeps
// state; none throws except ioexcept().
#pragma once

#include <cstdint>
#include <functional>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "base/upcalls.h"
#include "platform/dosfile.h"

namespace dunrik {

// Access rights for a new file (owner, group, everyone; R read, W write,
// E execute): cmUser 0600, cmUserE 0700, cmGrpR 0640, cmGrpRE 0750,
// cmGrpRW 0660, cmGrpRWE 0770, cmAllR 0644, cmAllRE 0755, cmAllRW 0666,
// cmAllRWE 0777.
enum TCreateMode {
  cmUser, cmUserE, cmGrpR, cmGrpRE, cmGrpRW, cmGrpRWE, cmAllR, cmAllRE, cmAllRW, cmAllRWE,
};
mode_t createperms(TCreateMode cm);

// The directory for temporary files, with a trailing separator: the
// configured one (temppath) when it exists, else the private temporary
// directory of the platform layer.
std::string basetemppath();

// ---- creating and opening
// Create or truncate and open for writing; the file gets the rights of cm
// (also when it existed). The result stays pending in ioresult().
bool dwrewrite(DosFile& f, std::uint32_t recsize, TCreateMode cm);
bool dwrewrite(DosFile& f, TCreateMode cm);
bool dwrewrite(TextFile& f, TCreateMode cm);
bool setaccessmode(const std::string& fn, TCreateMode cm);
// Opens f for reading with record size 1 under DOS file mode fm.
bool resetfm(DosFile& f, int fm);
bool makefile(const std::string& fn);
bool existf(const std::string& fn);  // an existing file (not a directory)
inline bool existf(const DosFile& f) { return existf(f.name()); }
inline bool existf(const TextFile& f) { return existf(f.name()); }

// ---- error texts
// The text of a DOS or run-time I/O error code: from the language file
// while one is open (page kIoErrorTexts, line code), else in English; any
// other code gives otxt.
inline constexpr int kIoErrorTexts = 12800;
std::string ioerror(int code, const std::string& otxt);
// What ended an operation, for the user: a full disk (an Error of DOS code
// 101, base/error.h) is "Disk full" in the user's language; anything else
// keeps its own text.
std::string errorcause(const std::exception& e);
// Whether e reports a full disk (DOS code 101).
bool diskfull(const std::exception& e);
// Reads and clears the pending I/O result and throws E with its text when
// it is not 0.
template <class E>
void ioexcept()
{
  if (int code = ioresult())
    throw E(ioerror(code, "I/O error #" + std::to_string(code)));
}

// ---- paths and names
// dir keeps its trailing separator (or "X:"), ext its dot.
void fsplit(std::string_view path, std::string& dir, std::string& name, std::string& ext);
std::string getbarefilename(std::string_view p);
// Appends a separator unless p is empty or ends in one; "X:" gives the
// current directory. The separator added is "/" for a path written with
// slashes only, a backslash otherwise.
std::string adddirsepa(std::string_view p);
std::string includetrailingpathdelimiter(std::string_view s);
void adddir(std::string& fn, std::string_view dir);
bool isdosdevice(std::string_view s);
bool validfilename(const std::string& name);
bool ispath(const std::string& fname);  // an existing directory; "" counts as one

// ---- finding programs
// The first word of fn: with a directory part, that file when it exists;
// otherwise searched in the program's own directory and along PATH (never
// in the current directory unless PATH names it). The result is the path
// found, as it is spelled on disk; empty when nothing is found.
std::string findfile(std::string_view fn);
// As findfile for an executable program; a word without extension is
// tried as it is, then with ".exe", ".com" and ".bat". "copy" is returned
// as it is.
std::string findexecutable(std::string_view fn);
bool executableexists(std::string_view fn);

// ---- copying, deleting, renaming, creating directories
// Copies srcfn to destfn through a temporary file and a rename, so a
// failed copy leaves an existing destination untouched. A new destination
// gets the source's rights, an existing one keeps its own.
bool copyfile(const std::string& srcfn, const std::string& destfn);
// A new version of a file, written beside it and put in its place in one
// step, so that a failure or a killed program leaves the old file or the
// new one, never half of it. The work file is created exclusively with
// mode perms: under the name work when given (a leftover of an earlier
// run is removed first), else under a fresh name path + ".XXXXXX".
// commit() forces it to the disk, renames it over path and forces the
// directory entry too; without a successful commit() the work file is
// removed and the old file stays as it was. Paths are Linux paths.
class FileReplacement {
 public:
  FileReplacement(std::string path, mode_t perms, std::string work = {});
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Appends data to the work file; after the first failure nothing more
  // is written and commit() fails.
  bool write(std::string_view data);
  bool commit();
  // The errno of the first failure, 0 while there is none.
  int error() const { return error_; }
  // The work file's descriptor (-1 when it could not be created) and name.
  int fd() const { return fd_; }
  const std::string& workpath() const { return work_; }

 private:
  bool fail();
  std::string path_, work_;
  int fd_ = -1;
  int error_ = 0;
  bool done_ = false;
};

// Writes text through a FileReplacement over path (a Linux path).
bool replacefile(const std::string& path, std::string_view text, mode_t perms, const std::string& work = {});
// replacefile for lines, each ended by CR LF; fn in the program's spelling.
bool replacelines(const std::string& fn, const std::vector<std::string>& lines, mode_t perms);
void erase_mask(std::string_view s);
bool makebak(const std::string& n, std::string_view newext);
// Creates each ";"-separated directory (one level, mode 0700); returns the
// first entry that could not be made, empty when all exist afterwards.
std::string createmultipledirectories(std::string_view path);

// ---- temporary names
// Creates a new empty file (mode 0600, exclusively) named path +
// startnamewith + four digits + ext and returns its name; path falls back
// to basetemppath() when empty or no directory. Empty when no free name is
// found among the 10,000 of the pattern.
std::string tempextfile(std::string path, std::string_view startnamewith, std::string_view ext);
std::string tempfile(std::string path);

// ---- sizes, times, directories, drives (sizes are 64-bit)
std::int64_t _filesize(std::string_view fn);
std::uint32_t filetime(std::string_view fn);  // DOS packed, 0 when missing
bool setfiletime(const std::string& fn, std::uint32_t newtime);
std::int64_t filemasksize(std::string_view mask);
std::int64_t directorysize(std::string_view dir);
bool isemptydir(std::string_view path);
std::string alldrives();

}  // namespace dunrik
