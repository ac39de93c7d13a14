// The TIC files of a Fido call turned into announcements: each TIC in the
// download directory (or inside a TIC archive among the call's received
// files) becomes a message in the board
// of its file echo, from "FileScan" at the origin, whose subject is the
// announced file's path and which carries the file-attach attribute.
//
// A TIC archive is unpacked into a fresh directory of its own; its files
// join the download directory's "TICK" under their names, or, where a name
// is taken, under the name followed by "." and the first free number (the
// announcement names the file stored), and its TICs go once they are
// looked at. A TIC received while another of its name waited lies under
// such a numbered name and is announced all the same.
//
// A TIC comes from outside: its "File" must be a bare name (no directory,
// drive or ".."), its "Area" a short printable name, its "Pw" the server's
// file-echo password where one is set; other TICs are skipped. Every TIC
// of the download directory is looked at, so one whose file has not
// arrived yet is announced at a later call. Archives are unpacked only when
// every entry is a plain name.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/boxpar.h"

namespace dunrik {

// What a TIC file says.
struct TicInfo {
  std::string area, origin, file, desc, pw;
  std::vector<std::string> path;  // the first word of each path line, in file order
};

// Reads a TIC file (lines cut at 255 bytes).
TicInfo readtic(const std::string& fn);
// The checks a TIC must pass before it is announced: area and file given
// and acceptable, the password right where pw is set.
bool ticacceptable(const TicInfo& t, const std::string& pw);
// A file-echo name we file messages under: 1 to 60 letters, digits and
// "._-+!$&#".
bool validticarea(const std::string& area);
// True when the last four characters of name are ".TIC" (any case).
bool istic(const std::string& name);
// A TIC as it lies in the download directory: istic, or a TIC stored under
// its name followed by "." and a number (its name was taken).
bool isreceivedtic(const std::string& name);
// A received file that may be a TIC archive: its first eight characters a
// non-zero hexadecimal number, or its name starting "TO__".
bool ticarchivename(const std::string& name);

// Writes the announcements of the TICs of a call to server bp into the
// ZConnect buffer (created when the first is written); their number. Each
// gets an id no message of the base has. storedas maps the upper-cased
// arrival names of received files that were stored under another name to
// that name: the announcement names the file stored.
int ticannouncements(const BoxRec& bp, const std::vector<std::string>& received, const std::string& buffer,
                     const std::map<std::string, std::string>& storedas = {});
// After a call to server bp: received are the bare names of the files
// that came in (in the download directory). Announcements go into the
// message base.
void testticfiles(const BoxRec& bp, const std::vector<std::string>& received,
                  const std::map<std::string, std::string>& storedas = {});

}  // namespace dunrik
