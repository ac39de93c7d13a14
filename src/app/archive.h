// Archive files by their contents: which kind a file is (arctype) and its
// directory, one entry at a time (openarchive, arcnext, closearchive),
// read from the archives' own headers without unpacking anything. Twelve
// kinds, plain or behind a self-extracting DOS program stub (negative
// kind). The same unit reads the member names the unpacker checks before
// it runs (archivemembers, safemembername).
//
// An archive comes from outside: every header is read through a
// zero-filled window, every length is bounded by the bytes actually read,
// names are capped at 255 characters, and a header whose successor does
// not lie behind it ends the listing. Nothing raises; a damaged archive
// simply lists fewer entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dunrik {

// The archive kinds.
enum : int8_t {
  arcARC = 1, arcLZH, arcZOO, arcZIP, arcARJ, arcPAK, arcDWC, arcHYP, arcSQZ, arcTAR, arcRAR, arcUC2,
};

// Display name and extension of a kind ("ARC" .. "UC2"); empty for others.
std::string arcname(int kind);

// The state of one open archive and its current entry.
struct ArchRec {
  ArchRec() = default;
  ArchRec(const ArchRec&) = delete;
  ArchRec& operator=(const ArchRec&) = delete;
  ~ArchRec();

  int8_t arctyp = 0;   // the kind (1..12 once opened)
  bool sfx = false;    // behind a self-extracting stub
  int fd = -1;         // the open file
  bool opened = false;
  bool ende = true;    // no (further) entry
  int64_t adr = 0;     // file position of the next header
  std::string method;  // the compression method's display name
  uint16_t datum = 0, uhrzeit = 0;  // DOS packed date and time
  int64_t orgsize = 0, compsize = 0;
  std::string path;    // directory part with "\" separators (at most 79)
  std::string name;    // file name part
  uint16_t attrib = 0;

  // Reader state.
  int64_t filesize = 0;
  int64_t sfxofs = 0;
  int64_t dwcnum = 0;   // DWC entries still to read
  uint16_t dwcsize = 0; // size of one DWC directory entry
};

// The kind of file fn: 0 when unknown, unreadable or shorter than 32
// bytes; negative when self-extracting.
int8_t arctype(const std::string& fn);
// UC2 archives are recognised but never listed or viewed.
bool arcrestricted(int kind);
// Opens fn (kind atyp as arctype gives it, 0 to detect it) and reads the
// first entry into ar; ar.ende when there is none.
void openarchive(const std::string& fn, int8_t atyp, ArchRec& ar);
void arcnext(ArchRec& ar);
void closearchive(ArchRec& ar);

// DOS date and time words of a Unix time (UTC); beyond 2099: 1 Jan 2100.
// Times before 1980 give the date word 0.
void getdatefrom70(int64_t secs, uint16_t& datum, uint16_t& uhrzeit);

// --- member names for the unpacker ---

// The kind of archive fn for the kinds whose member names are read here
// (ZIP, LZH, ARJ, tar); 0 for anything else.
int8_t archivekind(const std::string& fn);
// The member names of archive fn of kind kind, with the targets of links
// as further names; false when the kind has no reader here or the headers
// are damaged.
bool archivemembers(const std::string& fn, int8_t kind, std::vector<std::string>& names);
// A name that stays inside the directory it is unpacked into: not empty,
// not absolute, no drive, no ".." step ("/", "\" and FFh separate steps).
bool safemembername(const std::string& name);

}  // namespace dunrik
