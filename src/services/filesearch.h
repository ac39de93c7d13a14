// The search in the Fido file lists of nodes: every list registered in
// "FIDO\FILELIST.CFG" is read entry by entry (an entry is a line that
// starts in the first column and its continuation lines), the entries that
// hold every term of the search text go with a heading per list into
// "fileseek.dat" in the working directory, the user marks files there and
// the request dialog opens for them.
//
// The search text is at most five terms joined by "/&" (all of them must
// occur in one entry). The remembered search (fidolastseek) keeps the two
// option letters and the text; an unchanged search shows the old result.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace dunrik {

// The separator of the terms and the limits of a search.
inline constexpr char kSeekSeparator[] = "/&";
inline constexpr std::size_t kSeekMaxTerms = 5;
inline constexpr std::size_t kSeekSplitLength = 50;
inline constexpr std::size_t kSeekEntryLines = 21;
inline constexpr char kFileSeekResult[] = "fileseek.dat";

// The terms of a search text: only its first 50 characters are split, at
// most five terms are taken; two separators in a row give an empty term
// (which never matches), an empty text one empty term.
std::vector<std::string> initsearchstr(const std::string& text);
// The text without a leading separator.
std::string testseekstr(const std::string& text);
// The occurrence of term at pos (0-based) of line stands as a whole word:
// a blank or the line's start before it, a blank or the line's end after
// it. Only blanks delimit words.
bool finstr(const std::string& term, const std::string& line, std::size_t pos);
// Tabs expanded to stops every 8 columns.
std::string expandtabs(const std::string& line);
// A line that starts an entry of a file list: its first character is
// above blank and no frame character (B0h..DFh).
bool startsentry(const std::string& line);
// Whether every term occurs in one of the entry's lines (terms already
// upper-cased when case is ignored). With whole words only the first
// occurrence in a line counts, and only when it is a whole word.
bool testblock(const std::vector<std::string>& entry, const std::vector<std::string>& terms, bool ignorecase,
               bool wholewords);

// What the search shows and asks while it runs.
struct FileSeekProgress {
  std::function<void(const std::string& listname)> list;  // a list is read
  std::function<void(int found)> found;                   // an entry was written
  std::function<bool()> escape;                           // polled: true aborts
  std::function<void(const std::string& text)> writeerror;  // the result could not be written
};

struct FileSeekResult {
  int found = 0;
  bool aborted = false;
  bool writefailed = false;
};

// Searches every list of FILELIST.CFG for text (as typed; upper-cased here
// when case is ignored) and writes the header, a heading per list and the
// matching entries to out. A failed write aborts the search.
FileSeekResult searchfilelists(const std::string& text, bool ignorecase, bool wholewords, std::FILE* out,
                               const FileSeekProgress& progress);

// The file names the marked result lines give and the node they belong
// to: the node of the first line (its text from column 81); lines of that
// node add their first 12 characters, trimmed. A line of another node ends
// the collecting (foreign is set then).
struct SeekSelection {
  std::string node;
  std::string names;  // each with a blank in front
  bool foreign = false;
};
SeekSelection seekselection(const std::vector<std::string>& lines);

// Menu command: the search dialog, the search, the result list and the
// request for the marked files. The node's address when the user asked to
// call it at once, else "".
std::string fidoseekfile();

}  // namespace dunrik
