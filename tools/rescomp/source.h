// Reading resource sources and writing the binary resource file.
//
// A source is UTF-8 text, one entry a line: "NUMBER TEXT" is text NUMBER
// (everything after the first blank, verbatim, trailing blanks kept),
// "NUMBER.LINE TEXT" a line of split page NUMBER; "#" at the start of a
// line makes a comment, blank lines are ignored. Texts are converted to
// code page 437.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace rescomp {

// Where an entry was defined, for error messages.
struct Place {
  std::string file;
  int line = 0;
  std::string str() const { return file + ":" + std::to_string(line); }
};

struct Text {
  std::string bytes;  // code page 437
  Place place;
};

struct Entry {
  bool split = false;
  Text text;                    // a plain text
  std::map<int, Text> lines;    // a split page's lines by number
  Place place;                  // first definition
};

// All entries of one language by number, and the errors found so far.
struct Sources {
  std::map<int, Entry> entries;
  std::vector<std::string> errors;
};

// Adds the entries of one source file; problems go to src.errors.
void readsource(const std::string& path, Sources& src);

// The three language lines of a header file (comments and blank lines
// skipped), converted to code page 437; problems go to errors.
std::vector<std::string> readheader(const std::string& path, std::vector<std::string>& errors);

// The binary resource file of the entries with the header lines in its
// first 128 bytes; problems with the format's limits go to errors.
std::string buildfile(const Sources& src, const std::vector<std::string>& header,
                      std::vector<std::string>& errors);

// The bytes of a split page: line count, line table, lines.
std::string pagebytes(const std::map<int, Text>& lines);

}  // namespace rescomp
