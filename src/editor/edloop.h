// Inside the editing loop: one object per ededit() call holding the loop's
// state, with every operation the tokens run as its members. Movement,
// text changes and block marks are in edmove.cpp, edchange.cpp and
// edblock.cpp; the loop, the key and token tables, quitting and the local
// menu in ededit.cpp. Used by those files only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "editor/eddef.h"

namespace dunrik::editor {

// Word separators for word movement, deletion and marking.
bool trennzeichen(char c);
// The number of leading blanks, when auto-indent is on.
CharCount countspaces(const EdData& ed, const absatzt& ap);
// The quote prefix of a paragraph: up to the last ">" of a run that
// starts within the first five characters (each within four of the one
// before), with the blanks after it; empty without quote reflow.
std::string getquote(const EdData& ed, const absatzt& ap);

class EdLoop {
 public:
  explicit EdLoop(EdData& e) : ed(e) {}
  EdLoop(const EdLoop&) = delete;
  EdLoop& operator=(const EdLoop&) = delete;

  std::uint8_t run();
  // The screen changed size: the window laid out anew (ed.relayout) and
  // drawn whole, the cursor on the same character.
  void relayout(RelayoutWatch& sized);
  void interpretekey(const taste& t);
  void interpretetoken(std::uint8_t tk);

  // ---- movement (edmove.cpp)
  void rows();  // recomputes the row list
  bool zeichenlinks();
  bool condzeichenrechts();
  bool zeichenrechts(bool overline);
  bool zeileoben();
  bool zeileunten();
  bool scrollup();
  bool scrolldown();
  void scroll_up();
  void scroll_down();
  void seiteoben(bool korr);
  void seiteunten();
  void seitenanfang();
  void seitenende();
  void textanfang();
  void textende();
  void zeilenanfang();
  void zeilenende();
  void wortlinks();
  void wortrechts();
  void setmarker(int n);
  void gotomarker(int n);
  void gotopos(position p, bool backwards);
  // Puts the cursor on p, scrolling the window as little as needed (p's
  // offset may lie behind its paragraph's end on the last line).
  void placecursor(position p, bool backwards = true);
  void correctworkpos();
  bool atlastline() const;  // the cursor is on its paragraph's last line
  bool attextstart() const;
  bool attextend() const;
  bool onwhite() const;
  void truncactabs();

  // ---- text changes (edchange.cpp)
  void zeicheneinfuegen(char c, bool fast = false);
  void delchar();
  void backspace();
  void newline(bool shift);
  void tabulator();
  void steuerzeichen();
  void wortrechtsloeschen();
  void wortlinksloeschen();
  void zeileloeschen();
  void absatzrechtsloeschen();
  void undelete();
  // Removes len characters at from (pushed on the stack of deleted text
  // with delentry); returns the paragraph now in place.
  absatzp absdelete(absatzp ap, CharOffset from, CharCount len, bool delentry);
  // Inserts chain at the cursor (used up); endpos gets the place behind
  // the inserted text, no paragraph when nothing was inserted.
  void insert(absatzp& chain, position& endpos);
  // Joins ap and the paragraph after it with add blanks between them
  // (ap's wrap flag; places follow); returns the joined paragraph.
  absatzp concatblock(absatzp ap, CharCount add);
  // Splits ap at cut: the new paragraph after it starts with spaces blanks
  // or the first qcc characters of quote, then ap's text from cut + delsp;
  // places follow. Short halves take the new-paragraph wrap flag. ap may be
  // replaced; returns the new paragraph.
  absatzp breakblock(absatzp& ap, CharOffset cut, CharCount spaces, CharCount qcc, CharCount delsp,
                     std::string_view quote);
  absatzp cutblock();
  // A copy of the block as a chain; nil when there is none.
  absatzp copyblock();
  // Inserts chain at the cursor and marks it as the block; the cursor
  // goes to its end (or stays at its start).
  void insertwithmark(absatzp& chain, bool toend = true);
  void blockloeschen();
  void restloeschen();
  // Takes ap out of the chain, its places handed to what follows it.
  void unlinkparagraph(absatzp ap);
  void toolong(CharCount size, CharCount gap);

  // ---- block marks (edblock.cpp)
  void setblock(int n, absatzp ap, CharOffset ofs, std::uint8_t disp);
  void setblockmark(int n);
  void checkblockorder();
  void korrblockscrolled(bool forward);
  bool blockshown() const { return !ed.blockinverse && !ed.blockhidden; }
  bool inblock();
  std::uint8_t seek(int n);
  std::string marked2string() const;
  void wortmarkieren(bool wsonly);
  void zeilemarkieren();
  void absatzmarkieren();
  void komplettmarkieren();
  void blockeinaus();
  // 1 above the window, 2 in it, 3 below it.
  std::uint8_t whereis(const absatzt* ap) const;
  // The first text row showing ap; 0 when none does.
  Row rowof(const absatzt* ap) const;
  std::int64_t poscoord(position p, std::uint8_t disp) const;
  // Every place in the text: block ends, markers, the last position.
  template <class F>
  void forplaces(F f)
  {
    for (std::size_t n = 1; n < ed.block.size(); ++n) f(ed.block[n].pos);
    f(ed.lastpos);
  }
  // Upkeep of places during changes.
  void blockabsinsert(absatzp oldp, absatzp newp, CharOffset pos, CharCount count);
  void blockabssplit(absatzp oldp, absatzp first, absatzp second, CharOffset pos, CharOffset shift);
  void blockabscut(absatzp ap, absatzp newp, CharOffset from, CharCount len);

  // ---- wrap switching and reformatting (edformat.cpp)
  void umbruchaus();
  void umbruchein();
  void umbruchkomplett(bool ein);
  void setabsatzmarke();
  void formatblock();

  // ---- search and replace (edsearch.cpp)
  void suchen(bool again, bool replace);

  // ---- block operations (edblockops.cpp)
  void blockkopieren();
  void blockverschieben();
  void blockclpkopie(bool cut);
  void blockclpeinfuegen();
  void blockspeichern();
  void blockeinlesen(bool uu);
  void blockdrucken();
  void casewechseln();
  void blockrot13();
  void modiblock(void (*fn)(char*, std::size_t));

  // ---- text modules (glossary.cpp)
  void glossary();

  // ---- settings (edconfig.cpp)
  void einstellungen();

  // ---- loop (ededit.cpp)
  void shiftmarkstart();
  void shiftmarkend(bool forward);
  void quit();
  std::uint8_t localmenu();
  char getprefixchar(char p, bool igcase);

  EdData& ed;
  taste t;              // the last key
  bool ende = false;    // the loop ends after this key
  std::uint8_t tk = 0;  // the last token run
  std::uint32_t shiftblockmarker = 0;
  bool shift = false;  // Shift held for the key being interpreted
};

}  // namespace dunrik::editor
