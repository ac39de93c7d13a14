// Mapping of the program's DOS-style file names to Linux paths.
//
// Inside, the program keeps names in its own spelling ("MPUFFER.0",
// "AUTOEXEC\X.OPT", "C:\DATA\"). Every open, stat and directory read goes
// through dospath(), which turns such a name into the path Linux knows.
#pragma once

#include <string>
#include <string_view>

namespace dunrik {

// The Linux path for a file name as the program spells it:
// - a leading drive letter and colon is dropped ("C:\DATA" -> "/DATA"),
// - backslashes become slashes,
// - each part that exists is found whatever the case of its letters
//   (an exact match wins; among several case variants the first in byte
//   order is taken),
// - from the first part that does not exist on, the rest keeps its
//   spelling, so a new file or directory is created as given.
// A trailing separator is kept; an empty name stays empty.
std::string dospath(std::string_view name);

// The Linux path for a file the caller is about to create under a name it
// made up as new (a spool job's number): the directories are mapped as by
// dospath(), the last part is taken as spelled. A file of exactly that
// spelling is the same file; one that differs only in case is not looked
// for, which spares reading the whole directory for every new file.
std::string dospathnew(std::string_view name);

// A file name as a box, a field or a title shows it to the user: the
// Linux path dospath() finds for it, so with slashes and in the case its
// parts have on disk, never in the program's own spelling.
std::string shownpath(std::string_view name);

// True for '\\' and '/': the program accepts both in names it splits.
inline bool isdirsepa(char c) { return c == '\\' || c == '/'; }

// Upper-cases the ASCII letters of a file name (names are compared
// without regard to case only in the ASCII range; other bytes stay). Serves
// every other name compared that way too (charset names, log badges).
std::string fnupper(std::string_view s);
// The same downwards: A-Z to a-z, every other byte unchanged. These two
// are the program's only ASCII case changes of whole strings.
std::string fnlower(std::string_view s);

}  // namespace dunrik
