// The sectioned directories file "TAMRIX.CFG": one installation can keep
// directory settings for several operating systems side by side, in
// sections "[Dos]", "[Linux]", "[OS2]", "[Win]" and others. This build
// keeps its directories under "[Linux]".
//
// One file is open at a time. Its lines are kept in file order, each as
// one entry (a section header, a key line, a comment, an empty line), so
// that a rewrite keeps what the user wrote. putcfg() adds a key with the
// comment block of a resource text; closecfg() writes the file when
// something changed (through a temporary file and a rename, 0600).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dunrik {

enum class TCfgSection {
  csGlobal, csColor, csUser, csFKeys, csZC, csRFC, csMaus, csFido,
  csDos, csLinux, csOS2, csWin, csUnknown, csNone,
};

struct TCfgEntry {
  std::string key;    // key of a key line, or the whole section header
  std::string value;  // value of a key line, or the text of a comment
  TCfgSection sect = TCfgSection::csNone;  // the section the line belongs to
  bool header = false;        // a section header "[...]"
  bool keyline = false;       // a line "key=value"
};

inline constexpr const char* kTamrixFile = "TAMRIX.CFG";

// The section of a name as in the file ("Linux", "dos"; compared in upper
// case); csUnknown for any other name.
TCfgSection cfgsection(std::string_view name);
// The name written in a section header ("F-Keys" for every section
// without a name of its own).
std::string cfgsectionname(TCfgSection s);

// Opens fn (a name in the program's spelling): reads its lines, or starts
// a new list with the file's header comment when it does not exist. False
// when a file is open already or fn exists but cannot be read.
bool opencfg(const std::string& fn);
// The value of key under the first header of section; empty when either
// is missing.
std::string getcfg(std::string_view key, TCfgSection section);
// Stores value under key in section, adding the section (with its comment
// block) and the key (with the comment block of resid; 0 for none) where
// missing. A new key of an existing section goes behind the section's last
// key line (with none, behind the comments under its header).
void putcfg(std::string_view key, std::string_view value, TCfgSection section, int resid);
// Writes the file when it changed and closes it. False when the write
// failed (error 107 shown; the old file is kept).
bool closecfg();
bool cfgisopen();

// The entries of the open file, in order (tests).
const std::vector<TCfgEntry>& cfgentries();

// The lines "# ..." of the comment block of resource text r: line 0 holds
// their number n, lines 1 to n the texts.
std::vector<std::string> cfgcommentblock(int r);

}  // namespace dunrik
