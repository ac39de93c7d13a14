// Reading help sources and writing the help file.
//
// A source is UTF-8 text. Lines starting with "%" are directives, all
// other lines belong to the page opened last:
//
//   %% a comment
//   %width N        text width of the viewer in columns (file-wide)
//   %height N       window height in rows, text rows + 3 (file-wide)
//   %contents N     the contents page (F1 in the viewer)
//   %default N      the page shown for a missing page (required)
//   %noheader       pages have no title line
//   %table          table mode (framed window, line scrolling)
//   %scramble       page texts are stored scrambled
//   %page N [prev=N] [next=N]   starts page N of a chain
//
// The first line of a page is its title (unless %noheader). In the text,
// [[words|N]] is a cross reference to page N showing words; "<<" and ">>"
// enclose highlighted text, {065} stands for a character by its code, and
// the viewer's "#" and "@" rules apply. A line wider than the text width
// is wrapped at blanks; its continuation lines keep its indentation.
// Trailing blank lines of a page are dropped. The compiler checks that
// every page a reference, chain, alias or header names exists.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace helpcomp {

struct Ref {
  int line = 0;    // 1-based over the page's lines, title included
  int column = 0;  // 1-based byte position in the stored line
  int length = 0;
  int target = 0;
};

struct Page {
  int prev = 0, next = 0;
  std::vector<std::string> lines;  // code page 437, as stored
  std::vector<Ref> refs;
  std::string place;               // "file:line" of its %page
};

struct Help {
  int width = 52, height = 19, contents = 0, defpage = 0;
  bool noheader = false, table = false, scrambled = false;
  std::map<int, Page> pages;
  std::vector<std::string> errors;
};

// Adds the pages and settings of one source file; problems go to errors.
void readsource(const std::string& path, Help& help);
// Wraps, resolves references and checks the whole; problems go to errors.
void finish(Help& help);
// The bytes of the help file.
std::string buildfile(const Help& help);

}  // namespace helpcomp
