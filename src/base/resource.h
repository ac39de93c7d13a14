// Numbered texts of the language resource file.
//
// Every text the user sees comes from a resource file by number: getres(nr)
// gives a text, getres2(nr, line) one line of a multi-line "split page".
// One file is open at a time (openresource/closeresource); it is loaded
// whole and checked at open, so a damaged file is refused there and no
// later lookup can read outside it. A missing number never stops the
// program: it yields the marker text "fehlt: [nr] " and a debug line.
// Structural misuse (opening twice, closing when nothing is open, asking a
// line of a text that is no split page) ends the program with a
// "<RES> Error: " line and exit code 1.
//
// Texts are bytes in code page 437, at most 255 of them; the results are
// copies and live as long as the caller keeps them.
//
// File layout (little-endian): bytes 0-127 free (three text lines naming
// the language), 128: block count (1-4), 144: four 16-byte block headers
// (entry count, index offset, text-area size, highest number, 6 bytes free).
// A block's index (4 bytes an entry: number with bit 15 marking a split
// page, offset in the text area) is followed by its text area. A split page
// is a line count, a table of (line number, offset) pairs and its lines.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace dunrik {

// A resource file that breaks the format, or a misuse of a loaded one.
class ResourceError : public BaseError {
 public:
  using BaseError::BaseError;
};

// Limits of the file format.
inline constexpr int kResMaxBlocks = 4;
inline constexpr int kResMaxEntries = 4096;       // per block
inline constexpr int kResMaxNumber = 32767;
inline constexpr int kResMaxTextLen = 255;        // what getres/getres2 give
inline constexpr uint16_t kResSplitFlag = 0x8000;
inline constexpr size_t kResBlockCountPos = 128;
inline constexpr size_t kResBlockHeadersPos = 144;
inline constexpr size_t kResBlockHeaderSize = 16;

// One loaded and checked resource file with its split-page cache. Tests and
// tools use it directly; the program uses the module functions below.
class Resource {
 public:
  // Checks the bytes of a whole file; throws ResourceError naming what is
  // wrong (block count, entry count, an offset or length outside the file,
  // the text area or a split page).
  explicit Resource(std::string data);
  // Reads and checks the file at path (a Linux path); throws ResourceError.
  static Resource fromfile(const std::string& path);

  Resource(const Resource&) = delete;
  Resource& operator=(const Resource&) = delete;
  Resource(Resource&&) = default;
  Resource& operator=(Resource&&) = default;

  // Text nr, cut to 255 bytes; the marker text when it is missing.
  std::string getres(int nr) const;
  // Line of split page nr; the marker text when either is missing.
  // Throws ResourceError when text nr is no split page.
  std::string getres2(int nr, int line);
  // The line count of split page nr (the first two bytes of the text);
  // 0 when nr is missing or the text is shorter than two bytes.
  int res2anz(int nr) const;
  bool isres(int nr) const;
  // Drops the cached split page.
  void freeres();

  // The whole text nr (uncut), or nothing when it is missing.
  std::optional<std::string_view> rawtext(int nr) const;
  // Whether text nr carries the split-page flag (false when missing).
  bool issplit(int nr) const;
  // The line numbers of split page nr in file order (empty when missing
  // or no split page).
  std::vector<int> pagelines(int nr) const;
  // The numbers of all texts in ascending order.
  std::vector<int> numbers() const;
  // How often a split page's line table was taken into the cache; lets
  // tests see that the cache works.
  int pageloads() const { return pageloads_; }
  // The page number in the cache, 0 when none.
  int cachedpage() const { return cache_.nr; }

 private:
  struct Entry {
    uint16_t nr;      // without the split flag
    bool split;
    uint32_t start;   // file offset of the text
    uint32_t len;
  };
  struct Block {
    int lastnr;
    std::vector<Entry> entries;
  };
  struct Line {
    uint16_t nr;
    uint32_t start;   // file offset of the line
    uint32_t len;
  };
  struct Cache {
    int nr = 0;
    std::vector<Line> lines;
  };

  const Entry* find(int nr) const;
  // The line table of a split page; checks it lies within the page.
  std::vector<Line> readpage(const Entry& e) const;
  void check();

  std::string data_;
  std::vector<Block> blocks_;
  Cache cache_;
  int pageloads_ = 0;
};

// The open resource file of the program.
void openresource(const std::string& fn, long preloadmem = 0);
void closeresource();
bool resisopen();

std::string getres(int nr);
std::string getres2(int nr1, int nr2);
void freeres();
int res2anz(int nr);
bool isres(int nr);

// s1 with its first "%s" replaced by s2; s1 itself when it has none.
std::string reps(std::string_view s1, std::string_view s2);
std::string getreps(int nr, std::string_view txt);
std::string getreps2(int nr1, int nr2, std::string_view txt);

// Closes a still open resource file when the program ends. Call once at
// start-up, before the first openresource.
void initresourceunit();

// The open file itself (nullptr when none), for tests and the language
// loader.
Resource* openresourcefile();

}  // namespace dunrik
