// The list and text viewer object: one scrolling viewer for every list and
// text of the program, used as a text viewer (no bar, Esc leaves) or as a
// pick list (bar, Enter picks, Space and block keys mark). This unit holds
// the object, its options, its lines with their marks, its events and the
// walks over lines and marked lines, and loads text files (code page 437 or
// UTF-8, optionally broken to the viewer's width). The interactive loop
// that shows it is a unit of its own.
//
// A lister lives for one dialog: the caller creates it with an option
// string, fills it, hooks its events, shows it (possibly several times),
// reads the result through fselline, getselection() and the walks, and
// destroys it. The lister owns its lines; the views flines hands out live
// as ListerLines says.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "dwlib/charsets/charset.h"
#include "ui/keys.h"
#include "ui/lister_lines.h"

namespace dunrik {

class TLister;
class RelayoutWatch;

// The events; all optional. How the loop calls them is told where it is.
using TListerTestMarkEvent = std::function<bool(const std::string& line, bool block)>;
using TListerEnterEvent = std::function<void(const std::string& line)>;
using TListerTestSelectEvent = std::function<bool(const std::string& line, bool flag)>;
using TListerKeyPressedEvent = std::function<void(TLister& lister, taste& key)>;
using TListerShowLinesEvent = std::function<void(const std::string& selected)>;
using TListerDisplayLineEvent =
    std::function<void(std::int32_t x, std::int32_t y, std::int32_t startcolumn, std::int32_t columns,
                       std::string& line)>;
using TListerColorEvent = std::function<std::uint8_t(const std::string& line, std::int32_t index)>;
// The end of a growing text: see readgrowingfile.
using TListerTailSource = std::function<bool(std::int64_t& end, std::string& text)>;

// Colours (text attributes).
struct listcol {
  std::uint8_t coltext = 0;      // plain line
  std::uint8_t colselbar = 0;    // selection bar
  std::uint8_t colmarkline = 0;  // marked line
  std::uint8_t colmarkbar = 0;   // bar on a marked line
  std::uint8_t colfound = 0;     // search hit
  std::uint8_t colstatus = 0;    // status line and search prompt
  std::uint8_t colscroll = 0;    // scroll column
  std::uint8_t colhigh = 0;      // for line painters
  std::uint8_t colqhigh = 0;     // for line painters (quotes)
  std::uint8_t colsignatur = 0;  // signature lines
};

// Behaviour options. wrapmode, wrappos, allpgdn and autoscroll are carried
// for callers; the viewer does not act on them.
struct liststat {
  bool statline = false;     // status line in the first row
  bool wrapmode = false;
  bool markable = false;     // Space and the block keys mark
  bool endoncr = false;      // Enter ends the viewer even without bar
  bool helpinfo = false;     // status line shows the F1 hint
  std::uint8_t wrappos = 0;
  bool noshift = false;      // no horizontal shifting
  bool markswitch = false;   // M toggles bar and marking
  bool maysearch = false;    // search keys active
  bool noctrla = false;      // Ctrl-A does not mark all
  bool allpgdn = false;
  bool directmaus = false;   // releasing the left button on a line is Enter
  bool vscroll = false;      // scroll column shown
  std::int32_t scrollx = 0;  // its column
  bool rot13enable = false;  // Ctrl-R applies ROT13
  bool autoscroll = false;
  bool signatur = false;     // signature lines get their own colour
};

// The scroll-arrow column.
struct listarr {
  bool usearrows = false;
  std::uint8_t x = 0;
  std::uint8_t y1 = 0;  // row of the up arrow
  std::uint8_t y2 = 0;  // row of the down arrow
  std::uint8_t arrowattr = 0;
  std::uint8_t backattr = 0;
  char backchr = ' ';
};

class TLister {
 public:
  // An empty lister without a rectangle: status line and F1 hint on.
  TLister();
  // The constructor callers use: the rectangle _l.._r × _o.._u (inclusive),
  // a status line unless statpos <= 0 or "/NS/" is given, and the options,
  // slash-separated words such as "/F1/MS/S/APGD/" (letter case ignored).
  TLister(std::uint8_t _l, std::uint8_t _r, std::uint8_t _o, std::uint8_t _u, std::int8_t statpos,
          std::string options);
  ~TLister();
  TLister(const TLister&) = delete;
  TLister& operator=(const TLister&) = delete;

  TListerTestMarkEvent FOnTestMark;
  TListerEnterEvent FOnEnter;
  TListerTestSelectEvent FOnTestSelect;
  TListerKeyPressedEvent FOnKeyPressed;
  TListerShowLinesEvent FOnShowLines;
  TListerDisplayLineEvent FOnDisplayLine;
  TListerColorEvent FOnColor;

  std::int32_t fstartpos = 0;    // line selected when the viewer starts
  std::string fheadertext;       // header, right-aligned in the status line
  bool fselbar = false;          // a selection bar is shown
  std::int32_t fselline = -1;    // selected line; -1 after Esc or when empty
  std::int32_t fselcount = 0;    // marked lines
  std::int32_t flinepos = 0;     // position of the line walk
  ListerLines flines;            // the lines, 0 first, each with its mark
  bool futf8mode = false;        // the lines are UTF-8
  listarr arrows;
  std::int32_t l = 0, o = 0;     // left column, top row
  std::int32_t w = 0, height = 0;
  std::int32_t markpos = 0;      // position of the marked-line walk
  bool fisutf8 = false;          // the output charset is switched to UTF-8 by this lister
  static constexpr std::int32_t nosignature = 2147483647;
  std::int32_t signaturposition = nosignature;  // first signature line
  listcol col;
  liststat stat;
  std::string suchstr;           // the last search, kept between runs
  bool suchcase = false;         // it compared case-sensitively

  void setsize(std::uint8_t _l, std::uint8_t _r, std::uint8_t _o, std::uint8_t _u);
  void setheadertext(const std::string& s);  // the first 40 characters
  void setarrows(std::uint8_t x, std::uint8_t y1, std::uint8_t y2, std::uint8_t acol, std::uint8_t bcol,
                 char backchr);
  // In UTF-8 mode only: switch the logical output charset to UTF-8, and
  // back to code page 437 (around drawing the lines).
  void setutf8();
  void setcp437();

  // A lister laid out for the screen's size (as high as the screen
  // allows): open lays it out for the size in use (opens its window, draws
  // what surrounds the lines, sets the rectangle), close takes that away.
  // While show() runs, a change of the screen's size lays it out anew at
  // the new size, with the same first line and the same line selected.
  void followscreen(std::function<void()> close, std::function<void()> open);
  bool followsscreen() const { return static_cast<bool>(open_); }
  // Closes and lays the lister out anew (show() asks, through its watch).
  void relayout(RelayoutWatch& watch) const;

  // Shows the list and runs its keys until the user leaves: true after Esc
  // (fselline is then -1), false after Enter (fselline is the picked line).
  // The marks, fselcount, suchstr and suchcase stay for the caller.
  bool show();

  // Appends a line, unmarked, with its tabs expanded to stops every 8
  // columns; a line that is only CR is dropped.
  void addline(const std::string& line);
  // Loads a file from byte ofs on: code page 437 (UTF-8 after a byte-order
  // mark) or UTF-8 in UTF-8 mode, split at its line ends and, with
  // line_break, broken to the width w. The header becomes the file name.
  // A file that cannot be opened raises the stream's error and adds nothing.
  void readfromfile(const std::string& filename, std::int32_t ofs, bool line_break);

  // Loads a file that is still being written, as readfromfile does:
  // what it holds now at once, then, on loadstep, grow() is asked to
  // append a piece and the lines it completes are added; grow() returns
  // false once the file is whole. show() loads the lines its page needs,
  // loads on between keys, and loads everything before a key that needs
  // the whole text (the end, a search, marking all, ROT13, and every key
  // handed to FOnKeyPressed but the moves), so the events and walks see
  // every line.
  //
  // With tail, the viewer shows the end of the text before the lines up
  // to it are in: tail(end, text) puts the text of whole lines that end
  // at end (a position it gave before, or INT64_MAX for the very end)
  // into text and sets end to where they begin; false when it has nothing
  // (more) to give. The file's lines must come out the same from it.
  void readgrowingfile(const std::string& filename, std::int32_t ofs, bool line_break,
                       std::function<bool()> grow, TListerTailSource tail = {});
  // The next piece; false once every line is in.
  bool loadstep();
  void loadall();
  // Until there are at least n lines or all are in.
  void loadlines(std::int32_t n);
  // Every line is in (always, unless a growing file is loading).
  bool complete() const { return !growing_; }

  // The end of a growing text, shown while the lines before it still load:
  // at least n of its last lines from the tail source. False when there is
  // none (the text is whole or its first line not yet in, there is no
  // source or it gives nothing).
  bool tailbegin(std::int32_t n);
  // The lines before the first tail line put in front: how many (0 when
  // the source gives no more).
  std::int32_t tailextend();
  std::int32_t tailcount() const;
  std::string_view tailline(std::int32_t i) const;
  // Tail line i is at or after the first signature line seen so far.
  bool tailsignature(std::int32_t i) const;
  // Once the text is whole: the index among all lines of the first tail
  // line (-1 when the lines differ); the tail is dropped.
  std::int32_t tailjoin();
  void taildrop();

  bool getmarked(std::int32_t i) const;
  // Marks line i, unless FOnTestMark refuses it, or unmarks it; fselcount
  // follows.
  void setmarked(std::int32_t i, bool value);
  // Text of the selected line; empty when none.
  std::string getselection() const;
  // Unmarks the line the marked-line walk returned last.
  void unmarkline();

  // Walks. Each returns "\0" (one NUL character) at the end, never an
  // empty string, so that empty lines can be returned.
  static const std::string endmarker;
  std::string firstmarked();  // the selected line when nothing is marked
  std::string nextmarked();
  std::string firstline();
  std::string nextline();
  std::string prevline();

 private:
  struct Growing;
  struct Tail;
  void create();
  void findsignature();
  std::function<void()> close_, open_;
  std::unique_ptr<Growing> growing_;
  std::unique_ptr<Tail> tail_;
  std::int32_t sigscan_ = 0;  // lines looked at for the signature
  std::string linetext(std::int32_t i) const { return std::string(flines[i]); }
};

// Colours every new lister copies; set by the display kind at the unit's
// start, then by the colour settings.
extern listcol listcolors;
// The lister created last; cleared when a lister is destroyed.
extern TLister* lastlister;
// Status-line indicators of the message reader (0 outside it).
extern std::uint8_t listhalten;
extern std::uint8_t listunvers;
extern std::int32_t listflags;
// The word behind "F1-" in the status line (at most 8 characters).
extern std::string listhelpstr;
// The hardware cursor is shown at the start of the selected line.
extern bool mcursor;
// The console and logical output charsets saved while a UTF-8 lister shows.
extern TMIMECharsets oldtcs;
extern TMIMECharsets oldlcs;

// The unit's start: colours by the display kind (color), the indicators and
// flags at their start values; also the reset for tests.
void initlisterunit();

}  // namespace dunrik
