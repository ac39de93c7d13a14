// The generic line lists of the list editor and of the timed runs: timing
// lists and key-macro files are read into one run-long list of lines and
// written back from it.
//
// Key-macro files (typ 2) keep a macro's comment on a "!" line after it; in
// the list the comment stands in columns 226 to 249 of the macro's line.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace dunrik {

// The lines of the list being edited or run.
extern std::vector<std::string> e;
// Entry count of the list editor: lines of e after loadfile.
extern int anzahl;
// The longest line loadfile keeps.
extern int filewidth;

inline constexpr int kMacroLineWidth = 225;  // file part of a macro line
inline constexpr int kMacroCommentWidth = 24;

// The numbers of the file lines loadfile could not take whole: cut to
// filewidth, a comment without its macro or cut, or refused by the kind's
// check. The list editor names them and keeps the old file as a backup
// before it saves.
extern std::vector<int> unreadlines;

// e := the lines of fn that are not blank (none when fn is missing); typ 2
// joins "!" comment lines to the line before them. anzahl := their number.
// A line that readable refuses is kept all the same (and named).
void loadfile(int typ, const std::string& fn, const std::function<bool(const std::string&)>& readable = {});
// Rewrites fn from e through a temporary file and a rename: typ 1 writes
// every line as it is, typ 2 each macro line (trimmed) and its comment as a
// "!" line; another typ leaves the file empty. False when it could not be
// written (the old file stays).
bool savefile(int typ, const std::string& fn);
// e := empty, anzahl := 0.
void releaseliste();

// Columns from..from+len-1 (1-based) of a line; "" beyond its end.
inline std::string linecol(const std::string& s, std::size_t from, std::size_t len)
{
  return from - 1 < s.size() ? s.substr(from - 1, len) : std::string();
}

}  // namespace dunrik
