// The editor's shared types: the paragraph store's records, a place in the
// text, the rows of the window, the settings, colours, texts and callbacks,
// and the record of one open editor.
//
// Three quantities are kept apart by name: bytes (of a file on disk, in
// whatever charset it holds), characters (of a paragraph, code page 437 in
// memory, one byte each) and display columns (of the window). In memory a
// character is one byte and takes one column, so the conversions are
// plain; they happen where a file is read or written (charset) and where a
// row is drawn (column = offset - XOFFSET + 1).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "dwlib/charsets/charset.h"
#include "ui/keys.h"

namespace dunrik {
class RelayoutWatch;
}

namespace dunrik::editor {

// Characters of a paragraph: counts and 0-based offsets.
using CharCount = std::int32_t;
using CharOffset = std::int32_t;
// Display columns and rows of the window (1-based where they name a cell).
using Column = std::int32_t;
using Row = std::int32_t;
// Display lines of a paragraph or of the text (1-based numbers, or counts).
using LineCount = std::int32_t;
// Bytes of a file.
using ByteCount = std::int64_t;

// The most characters a paragraph buffer holds, and the most a paragraph
// may grow to by editing (text changes, joins, inserts, reformatting
// refuse to go beyond it with error 2).
inline constexpr CharCount kParagraphBufferChars = 65501;
inline constexpr CharCount maxabslen = 16363;

// One paragraph: a text without line breaks, in one allocation with its
// characters behind the header (see allocabsatz). Neighbours are raw links
// of the chain; a chain is owned by whoever holds its first paragraph and
// freed with freeblock.
struct absatzt {
  absatzt* next = nullptr;
  absatzt* prev = nullptr;
  CharCount size = 0;   // characters used
  CharCount msize = 0;  // characters allocated: a multiple of 16, >= size
  bool umbruch = true;  // soft-wrapped at the right margin
  char* cont() { return reinterpret_cast<char*>(this + 1); }
  const char* cont() const { return reinterpret_cast<const char*>(this + 1); }
  std::string_view text() const { return {cont(), static_cast<std::size_t>(size)}; }
};
using absatzp = absatzt*;

struct position {
  absatzp absatz = nullptr;
  CharOffset offset = 0;  // the place after the last character is size
};

// One text row of the window.
struct disprow {
  absatzp absatz = nullptr;  // nil below the end of the text
  CharOffset offset = 0;     // the row's first character
  LineCount zeile = 0;       // display line within the paragraph, from 1
};
inline constexpr Row kMaxTextRows = 60;
// Rows 1..60; index 0 is unused.
using displist = std::array<disprow, kMaxTextRows + 1>;

struct EdConfig {
  char absatzendezeichen = static_cast<char>(250);
  std::uint16_t rechter_rand = 74;
  bool autoindent = true;
  bool persistentblocks = true;
  bool quotereflow = true;
};

struct EdColrec {
  std::uint8_t coltext = 7;
  std::uint8_t colstatus = 12;
  std::uint8_t colmarked = 23;
  std::uint8_t colendmark = 3;
  std::array<std::uint8_t, 10> colquote{0, 3, 3, 3, 3, 3, 3, 3, 3, 3};  // [1..9]
  std::uint8_t colmenu = 113;
  std::uint8_t colmenuhi = 116;
  std::uint8_t colmenuinv = 23;
  std::uint8_t colmenuhiinv = 23;
};

// The editor's texts in the user's language (code page 437).
struct LangData {
  std::string zeile, spalte;
  char ja = 'J', nein = 'N';
  std::array<std::string, 7> errors;  // [1..6]
  std::string askquit, askoverwrite, askreplace, replacechr, ersetzt, drucken;
  std::array<std::string, 18> menue;  // [0..17]
};

struct EdData;
using edp = EdData*;

struct EdProcs {
  std::function<taste(edp)> quitfunc;
  std::function<taste(edp, const std::string& fn)> overwrite;
  std::function<void(const std::string& text, bool error)> msgproc;
  std::function<void(edp, std::string& fn, bool save, bool uu)> fileproc;
  std::function<bool(edp, std::string& txt, bool& igcase)> findfunc;
  std::function<bool(edp, std::string& txt, std::string& repby, bool& igcase)> replfunc;
  std::function<void(EdConfig&, bool& brk)> cfgfunc;  // empty: no settings dialog
};

// Key hook: may change the key; true when the editor is to quit.
using EdTProc = std::function<bool(taste&)>;

// A place the block marks name, and where it lies relative to the window.
inline constexpr std::uint8_t kAboveWindow = 1, kInWindow = 2, kBelowWindow = 3;
struct blockmark {
  position pos;
  std::uint8_t disp = kBelowWindow;
};

inline constexpr int kTokenSlots = 128;

// One open editor (or the template that edinit copies). An open editor owns
// its text, the chain from root, which edexit frees.
struct EdData {
  edp lastakted = nullptr;
  Column x = 1;
  Row y = 1;
  Column w = 80;
  Row h = 25;
  Row gl = 24;  // text rows (h - 1), at most 60
  std::string edfile;
  // The charset of the file on disk; the text is code page 437 in memory.
  TMIMECharsets filecharset = csCP437;
  std::string showfile;  // at most 40 characters; its first shows the modified mark
  bool savesoftbreak = false;
  EdTProc tproc;
  EdProcs procs;
  absatzp root = nullptr;
  absatzp firstpar = nullptr;
  LineCount firstline = 1;
  LineCount startline = 0;
  Column scx = 1;
  Row scy = 1;
  Column xoffset = 0;
  EdColrec col;
  bool insertmode = true;
  bool modified = false;
  Column rrand = 74;  // the margin in use, 1..255
  std::array<std::uint8_t, kTokenSlots> tokenfifo{};
  std::uint8_t tnextin = 0, tnextout = 0;
  char absatzende = static_cast<char>(250);
  position lastpos;
  std::array<blockmark, 8> block{};  // [1] begin, [2] end, [3..7] markers 1-5
  bool blockinverse = true;
  bool blockhidden = false;
  bool na_umbruch = false;
  bool forcecr = true;
  EdConfig config;
  bool ukonv = false;
  bool autosave = false;
  // The rows of the window as the last redisplay computed them, and
  // whether a change asked for a redisplay.
  displist dl{};
  bool redisplay = false;
  // After the screen changed size: lays the window out anew (x, y, w, h)
  // with what its owner draws around it, the watch of the editing loop at
  // hand for a window the owner opens again. None: the window keeps its
  // place and is drawn again.
  std::function<void(RelayoutWatch&)> relayout;
};

}  // namespace dunrik::editor
