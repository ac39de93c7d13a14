// The editing loop, the key and token tables, Shift-marking, quitting and
// the local menu.
#include "editor/ededit.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "base/debug.h"
#include "base/resets.h"
#include "base/uihooks.h"
#include "editor/edconfig.h"
#include "editor/eddisplay.h"
#include "editor/edfile.h"
#include "editor/edloop.h"
#include "editor/parstore.h"
#include "editor/wrap.h"
#include "platform/keys_console.h"
#include "ui/cursor.h"
#include "ui/keyloop.h"
#include "ui/keys.h"
#include "ui/mouse.h"
#include "ui/relayout.h"
#include "ui/screenoutput.h"
#include "ui/windows.h"

namespace dunrik::editor {

int lastmenuentry = 1;

namespace {

// Scan codes of the extended keys the editor reads.
enum Scan : unsigned char {
  kAltG = 34, kAltZ = 44, kAltX = 45,
  kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF7 = 65, kF8 = 66, kF10 = 68,
  kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79, kDown = 80, kPgDn = 81,
  kIns = 82, kDel = 83,
  kShiftF2 = 85, kShiftF3 = 86, kShiftF4 = 87, kShiftF5 = 88, kShiftF7 = 90, kShiftF8 = 91,
  kShiftF9 = 92, kShiftF10 = 93,
  kCtrlLeft = 115, kCtrlRight = 116, kCtrlEnd = 117, kCtrlPgDn = 118, kCtrlHome = 119,
  kAlt3 = 122, kCtrlPgUp = 132, kCtrlIns = 146, kCtrlDel = 147,
};

// Letters lie 64 above their control codes: 'S' is 83, so ctrl('S') is 19.
constexpr char ctrl(char letter) { return static_cast<char>(letter - '@'); }

// Tokens that type: a shown block is replaced when blocks are not
// persistent.
bool typing(std::uint8_t tk) { return tk == 69 || tk == 70 || tk == 78 || tk == 103 || tk == 109; }

// Bytes from 128 up come back unchanged; the unsigned cast also keeps negative char values away
// from toupper, which is undefined for them.
char upcase(char c)
{
  const unsigned char u = static_cast<unsigned char>(c);
  return u < 128 ? static_cast<char>(std::toupper(u)) : c;
}

// Restores the key decoder's Backspace reading on every way out.
class BackspaceGuard {
 public:
  BackspaceGuard() : old_(conskeydecoder().bothbackspace()) { conskeydecoder().setbothbackspace(true); }
  ~BackspaceGuard() { conskeydecoder().setbothbackspace(old_); }
  // Not copyable: a second guard object would write the old setting back a second time, possibly
  // while the first is still in use.
  BackspaceGuard(const BackspaceGuard&) = delete;
  BackspaceGuard& operator=(const BackspaceGuard&) = delete;

 private:
  bool old_;
};

// Makes ed the current editor for the time of the loop.
class CurrentGuard {
 public:
  explicit CurrentGuard(edp ed) : old_(akted) { akted = ed; }
  ~CurrentGuard() { akted = old_; }
  CurrentGuard(const CurrentGuard&) = delete;
  CurrentGuard& operator=(const CurrentGuard&) = delete;

 private:
  edp old_;
};

}  // namespace

std::uint8_t keytoken(const taste& t, bool shift)
{
  if (t.empty()) return 0;
  // Extended keys arrive as two bytes, a zero and then the scan code. A code missing from the
  // table ends in 0 and must not fall through to the character tests below, which would look at
  // the zero byte.
  if (t.size() == 2 && t[0] == '\0') {
    switch (static_cast<unsigned char>(t[1])) {
      case kAltX: return 124;
      case kLeft: return 1;
      case kRight: return 2;
      case kUp: return 3;
      case kDown: return 4;
      case kPgUp: return 5;
      case kPgDn: return 6;
      case kCtrlLeft: return 7;
      case kCtrlRight: return 8;
      case kCtrlPgUp: return 9;
      case kCtrlPgDn: return 10;
      case kCtrlHome: return 11;
      case kCtrlEnd: return 12;
      case kEnd: return 13;
      case kHome: return 14;
      case kIns: return shift ? 62 : 110;
      case kCtrlIns: return 61;
      case kDel: return shift ? 60 : 51;
      case kF5: return 111;
      case kCtrlDel: return 52;
      case kF3: return 105;
      case kF4: return 104;
      case kShiftF3: return 107;
      case kShiftF4: return 106;
      case kAltZ: return 74;
      case kAlt3: return 79;
      case kShiftF5: return 72;
      case kF7: return 56;
      case kF8: return 57;
      case kShiftF7: return 65;
      case kShiftF8: return 67;
      case kShiftF9: return 66;
      case kShiftF10: return 68;
      case kF2: return 123;
      case kShiftF2: return 125;
      case kF10: return 120;
      case kAltG: return 126;
    }
    return 0;
  }
  const char c = t[0];
  // Must come before the next test: 127 is above the blank and would otherwise be typed as a
  // character.
  if (c == '\x7f') return 53;
  // The cast lets characters from 128 up pass as typed text; where char is signed they would
  // compare as negative and count as control keys.
  if (static_cast<unsigned char>(c) >= ' ') return 109;
  switch (c) {
    case '\x1b': return 124;
    case ctrl('S'): return 1;
    case ctrl('D'): return 2;
    case ctrl('E'): return 3;
    case ctrl('X'): return 4;
    case ctrl('R'): return 5;
    case ctrl('C'): return 6;
    case ctrl('A'): return 7;
    case ctrl('F'): return 8;
    case ctrl('Z'): return 17;
    case ctrl('W'): return 18;
    case '\r': return 69;
    case '\b': return 50;
    case ctrl('G'): return 51;
    case ctrl('T'): return 52;
    case ctrl('Y'): return 54;
    case ctrl('P'): return 103;
    case '\t': return 70;
    // With Shift held, token 78 inserts the character '\x15', which is the code of ^U itself.
    case ctrl('U'): return shift ? 78 : 71;
    case ctrl('L'): return 102;
    case ctrl('B'): return 81;
    case '\n': return 126;
  }
  return 0;
}

std::uint8_t prefixtoken(char prefix, char second)
{
  // Cuts off what lies outside the tables; characters inside the range but without a case still
  // end at the final return 0.
  if (second < '1' || second > 'Y') return 0;
  if (prefix == 'Q') {
    // Digits map to consecutive tokens: ^Q3 gives 35 + 2 = 37, which interpretetoken turns into
    // gotomarker(3). ^K3 gives 32 in the same way and becomes setmarker(3).
    if (second >= '1' && second <= '5') return static_cast<std::uint8_t>(35 + second - '1');
    switch (second) {
      case 'A': return 101;
      case 'B': return 41;
      case 'C': return 10;
      case 'D': return 13;
      case 'F': return 100;
      case 'I': return 113;
      case 'K': return 42;
      case 'L': return 112;
      case 'P': return 40;
      case 'R': return 9;
      case 'S': return 14;
      case 'Y': return 77;
    }
  } else if (prefix == 'K') {
    if (second >= '1' && second <= '5') return static_cast<std::uint8_t>(30 + second - '1');
    switch (second) {
      case 'B': return 56;
      case 'C': return 58;
      case 'D': return 124;
      case 'H': return 72;
      case 'K': return 57;
      case 'O': return 75;
      case 'P': return 76;
      case 'R': return 64;
      case 'S': return 79;
      case 'T': return 65;
      case 'U': return 80;
      case 'V': return 59;
      case 'W': return 63;
      case 'Y': return 55;
    }
  } else if (prefix == 'O' && second == 'R') {
    return 121;
  }
  return 0;
}

// Shows the prefix over the start of the status row while waiting for the second key, then has
// showstat() put the row back. An empty key yields a zero character, and so does an extended key,
// whose first byte is zero.
char EdLoop::getprefixchar(char p, bool igcase)
{
  moff();
  textattr = ed.col.colstatus;
  fwrt(ed.x, ed.y, std::string("^") + p + std::string(7, ' '));
  mon();
  gotoxy(ed.x + 2, ed.y);
  taste k;
  get(k, curnorm);
  showstat(ed);
  char c = k.empty() ? '\0' : k[0];
  if (igcase) {
    c = upcase(c);
    // A control key held through both strokes counts as its letter: ^Q followed by ^S reads 19,
    // plus 64 is 83, the letter 'S'. A zero becomes '@', for which prefixtoken() has no command.
    if (static_cast<unsigned char>(c) < ' ') c = static_cast<char>(c + 64);
  }
  return c;
}

// Turns a key into at most one queued token; nothing is carried out here, since run() empties the
// queue afterwards. The prefix keys are recognised by keytoken() returning 0 for them, so giving
// ^Q, ^K or ^O a token there would cut off their two-key commands.
void EdLoop::interpretekey(const taste& key)
{
  const std::uint8_t tok = keytoken(key, kb_shift());
  if (tok) {
    edaddtoken(&ed, tok);
    return;
  }
  if (key.size() != 1) return;
  char prefix = 0;
  if (key[0] == ctrl('Q')) prefix = 'Q';
  if (key[0] == ctrl('K')) prefix = 'K';
  if (key[0] == ctrl('O')) prefix = 'O';
  if (!prefix) return;
  if (const std::uint8_t ptok = prefixtoken(prefix, getprefixchar(prefix, true))) edaddtoken(&ed, ptok);
}

// Runs before a cursor movement, while the cursor is still at the old place, and settles which end
// of the block shiftmarkend() will move afterwards. In shiftblockmarker 1 means the begin moves, 2
// the end, and 3 a block just opened, still empty, that can grow either way.
void EdLoop::shiftmarkstart()
{
  rows();
  const absatzp ap = actabs(ed);
  // The working position can lie beyond the paragraph's text; a block mark must not, so the offset
  // is cut to the paragraph's size.
  const position p{ap, std::min(workpos(ed), ap->size)};
  if (kb_shift()) {
    const position& b = ed.block[1].pos;
    const position& e = ed.block[2].pos;
    const bool atbegin = b.absatz == p.absatz && b.offset == p.offset;
    const bool atend = e.absatz == p.absatz && e.offset == p.offset;
    if (blockshown() && (atbegin || atend)) {
      // A block marked otherwise is extended from the end the cursor is on.
      if (shiftblockmarker == 0) shiftblockmarker = atend ? 2 : 1;
      return;
    }
    // The cursor is on neither end of a shown block, so the old marks are given up and an empty
    // block opens at the cursor.
    setblock(1, p.absatz, p.offset, kInWindow);
    setblock(2, p.absatz, p.offset, kInWindow);
    shiftblockmarker = 3;
  } else if (!ed.config.persistentblocks && !ed.blockhidden) {
    // Moving without Shift just hides the block; its marks keep their positions.
    ed.blockhidden = true;
    ed.redisplay = true;
  }
}

// Runs after the movement and pulls the moving end to the new cursor position; forward tells the
// direction of the movement. With shiftblockmarker at 0 no mark is changed.
void EdLoop::shiftmarkend(bool forward)
{
  if (!kb_shift()) return;
  rows();
  const absatzp ap = actabs(ed);
  const position p{ap, std::min(workpos(ed), ap->size)};
  const blockmark b = ed.block[1], e = ed.block[2];
  const std::int64_t pc = poscoord(p, kInWindow);
  if (!forward) {
    if (shiftblockmarker == 1 || shiftblockmarker == 3) {
      setblock(1, p.absatz, p.offset, kInWindow);
      shiftblockmarker = 1;
    } else if (shiftblockmarker == 2) {
      // The moving end has crossed the fixed one, so the two change roles. With a block from 10 to
      // 20 and the end moving, a jump back to 5 makes 10 the new end and 5 the begin, and from
      // then on the begin moves. A jump back to 15 merely shortens the block to 10 to 15.
      if (pc <= poscoord(b.pos, b.disp)) {
        setblock(2, b.pos.absatz, b.pos.offset, b.disp);
        setblock(1, p.absatz, p.offset, kInWindow);
        shiftblockmarker = 1;
      } else {
        setblock(2, p.absatz, p.offset, kInWindow);
      }
    }
  } else {
    if (shiftblockmarker == 2 || shiftblockmarker == 3) {
      setblock(2, p.absatz, p.offset, kInWindow);
      shiftblockmarker = 2;
    } else if (shiftblockmarker == 1) {
      // The mirror case: the begin has moved forward past the end, so the old end becomes the
      // begin and the cursor the new end.
      if (pc >= poscoord(e.pos, e.disp)) {
        setblock(1, e.pos.absatz, e.pos.offset, e.disp);
        setblock(2, p.absatz, p.offset, kInWindow);
        shiftblockmarker = 2;
      } else {
        setblock(1, p.absatz, p.offset, kInWindow);
      }
    }
  }
}

// Decides whether the loop may end by setting ende. Unmodified text leaves at once; otherwise
// autosave or the answer from quitfunc decides.
void EdLoop::quit()
{
  if (!ed.modified) {
    ende = true;
    return;
  }
  // Saved without asking; a failed save keeps the text open.
  if (ed.autosave) {
    ende = edsave(&ed);
    return;
  }
  const taste answer = ed.procs.quitfunc ? ed.procs.quitfunc(&ed) : taste();
  const char ja = language ? language->ja : 'J';
  const char nein = language ? language->nein : 'N';
  // The answer must be exactly the one letter of the current language, case included. Other
  // answers leave ende as it was and the editor open, and so does the empty one used when no
  // quitfunc is set.
  if (answer == taste(1, ja))
    ende = edsave(&ed);
  else if (answer == taste(1, nein))
    ende = true;
}

// Shows the menu at the cursor, runs its own key loop and returns the token of the chosen entry,
// or 0 when it was left without a choice. It carries out nothing itself; interpretetoken() does
// that with the result.
std::uint8_t EdLoop::localmenu()
{
  // Indexed by menu entry, with 0 standing for the title in place 0 and for places without a
  // command. The order has to match the texts in menue.
  static constexpr std::uint8_t tokens[18] = {0, 61, 60, 62, 64, 80, 63, 0, 100, 101, 102, 0, 105, 104, 0, 121, 0, 124};
  constexpr int kEntries = 17;
  const LangData l = language ? *language : LangData{};
  int ml = 0;
  for (int i = 1; i <= kEntries; ++i) ml = std::max<int>(ml, static_cast<int>(l.menue[static_cast<std::size_t>(i)].size()));
  const auto separator = [&](int i) { return l.menue[static_cast<std::size_t>(i)] == "-"; };
  const auto hotkey = [&](int i) {
    const std::string& s = l.menue[static_cast<std::size_t>(i)];
    const std::size_t p = s.find('^');
    return p != std::string::npos && p + 1 < s.size() ? upcase(s[p + 1]) : '\0';
  };
  constexpr int kRows = kEntries + 2;
  int left = ed.x + ed.scx - 1;
  // Keeps the right border on the screen: with a width of 80 and ml = 20, left is at most 57 and
  // right is 57 + 22 = 79.
  left = std::max(1, std::min(left, static_cast<int>(screenwidth) - ml - 3));
  int top = ed.y + std::min<int>(ed.scy, ed.h - 20);
  // The menu with its frame takes 19 rows. The outer max wins in a window lower than that: the
  // menu then starts at the window's top and reaches out below it.
  top = std::max<int>(ed.y, std::min(top, ed.y + ed.h - kRows));
  const int right = left + ml + 2;
  const int bottom = top + kRows - 1;

  wpushs(left, right, top, bottom, "-");
  moff();
  qrahmen(left, right, top, bottom, 1, ed.col.colmenu, true);
  const std::string title = " " + l.menue[0] + " ";
  textattr = ed.col.colmenu;
  fwrt(left + std::max(1, (ml + 3 - static_cast<int>(title.size())) / 2), top, title);
  mon();
  const auto draw = [&](int i, bool selected) {
    const int y = top + i;
    moff();
    if (separator(i)) {
      textattr = ed.col.colmenu;
      fwrt(left, y, std::string(1, '\xc3') + std::string(static_cast<std::size_t>(ml + 1), '\xc4') + '\xb4');
    } else {
      const std::string& s = l.menue[static_cast<std::size_t>(i)];
      std::string shown = " ";
      int hotcol = -1;
      for (std::size_t k = 0; k < s.size(); ++k) {
        // The first '^' is dropped and the character after it becomes the hot key: "Sa^ve" is
        // shown as " Save" with hotcol 3, the 'v'. A '^' at the very end has nothing to mark and
        // stays as text.
        if (s[k] == '^' && hotcol < 0 && k + 1 < s.size()) {
          hotcol = static_cast<int>(shown.size());
          continue;
        }
        shown += s[k];
      }
      // Padded to the full inner width, so the selection bar is equally long for short and long
      // entries.
      shown.resize(static_cast<std::size_t>(ml + 1), ' ');
      textattr = selected ? ed.col.colmenuinv : ed.col.colmenu;
      fwrt(left + 1, y, shown);
      if (hotcol >= 0) {
        textattr = selected ? ed.col.colmenuhiinv : ed.col.colmenuhi;
        fwrt(left + 1 + hotcol, y, std::string(1, shown[static_cast<std::size_t>(hotcol)]));
      }
    }
    mon();
  };
  for (int i = 1; i <= kEntries; ++i) draw(i, false);

  // The variable can be set from outside, so it is brought into range before it serves as an
  // index, and moved off a separator line.
  int sel = std::clamp(lastmenuentry, 1, kEntries);
  if (separator(sel)) sel = 1;
  int result = 0;
  for (;;) {
    draw(sel, true);
    gotoxy(left + 1, top + sel);
    taste k;
    get(k, edselcursor ? curnorm : curoff);
    // The bar is taken off the old entry before sel changes, as draw() needs the old number for
    // it.
    draw(sel, false);
    // Wraps at both ends: from entry 1 upwards (1 - 1 - 1 + 17) % 17 + 1 gives 17, and from 17
    // downwards 34 % 17 + 1 gives 1. Separators are stepped over, so at least one entry must not
    // be "-" or the loop would not end.
    const auto step = [&](int d) {
      do sel = (sel - 1 + d + kEntries) % kEntries + 1;
      while (separator(sel));
    };
    if (k == keyup) {
      step(-1);
    } else if (k == keydown) {
      step(1);
    } else if (k == keyhome) {
      sel = 1;
    } else if (k == keyend) {
      sel = kEntries;
    } else if (k == keycr) {
      result = sel;
      // The second key is F10 (scan code 68), so F10 closes the menu as well as opening it. The
      // length is passed because the text begins with a zero byte.
      break;
    } else if (k == keyesc || k == taste("\0\x44", 2)) {
      // A letter chooses its entry at once, without Enter; where two entries share a hot key, the
      // upper one wins.
      break;
    } else if (k.size() == 1 && std::isalpha(static_cast<unsigned char>(k[0]))) {
      const char c = upcase(k[0]);
      bool found = false;
      for (int i = 1; i <= kEntries && !found; ++i)
        if (!separator(i) && hotkey(i) == c) {
          sel = i;
          found = true;
        }
      if (found) {
        result = sel;
        break;
      }
    }
  }
  // Takes the menu's window away on both ways out, before the chosen command can draw or open
  // something of its own.
  wpop();
  if (result == 0) return 0;
  lastmenuentry = result;
  return tokens[result];
}

// Runs one token in a fixed order: remember the position, prepare the Shift-marking, replace a
// shown block if the token types, carry out the operation, then finish the marking. tk keeps the
// token for run() to return; for a menu choice the nested call overwrites it with the chosen one.
void EdLoop::interpretetoken(std::uint8_t token)
{
  tk = token;
  const bool sh = kb_shift();
  // Movements save the place they start from for token 40, the jump back. That token lies outside
  // this range, so it does not overwrite lastpos before using it.
  if (token >= 1 && token <= 29) {
    rows();
    getposition(ed, ed.lastpos);
    ed.lastpos.offset = std::min(ed.lastpos.offset, ed.lastpos.absatz->size);
  }
  if (token >= 1 && token <= 14) shiftmarkstart();
  // The shown block goes first, so that what is typed takes its place.
  if (typing(token) && !ed.config.persistentblocks && blockshown()) blockloeschen();
  switch (token) {
    case 1: zeichenlinks(); break;
    case 2: condzeichenrechts(); break;
    case 3: zeileoben(); break;
    case 4: zeileunten(); break;
    case 5: seiteoben(true); break;
    case 6: seiteunten(); break;
    case 7: wortlinks(); break;
    case 8: wortrechts(); break;
    case 9: textanfang(); break;
    case 10: textende(); break;
    case 11: seitenanfang(); break;
    case 12: seitenende(); break;
    case 13: zeilenende(); break;
    case 14: zeilenanfang(); break;
    case 17: scroll_up(); break;
    case 18: scroll_down(); break;
    case 30: case 31: case 32: case 33: case 34: setmarker(token - 29); break;
    case 35: case 36: case 37: case 38: case 39: gotomarker(token - 34); break;
    case 40: gotopos(ed.lastpos, true); break;
    case 41: gotopos(ed.block[1].pos, true); break;
    case 42: gotopos(ed.block[2].pos, true); break;
    case 50:
      if (!ed.config.persistentblocks && blockshown())
        blockloeschen();
      else
        backspace();
      break;
    case 51:
      // Shift-Del already arrives as token 60; this covers ^G with Shift held and a 51 queued by a
      // client.
      if (sh)
        blockclpkopie(true);
      else if (!ed.config.persistentblocks && blockshown())
        blockloeschen();
      else
        delchar();
      break;
    case 52: wortrechtsloeschen(); break;
    case 53: wortlinksloeschen(); break;
    case 54: zeileloeschen(); break;
    case 55: blockloeschen(); break;
    case 56: setblockmark(1); break;
    case 57: setblockmark(2); break;
    case 58: blockkopieren(); break;
    case 59: blockverschieben(); break;
    case 60: blockclpkopie(true); break;
    case 61: blockclpkopie(false); break;
    case 62: blockclpeinfuegen(); break;
    case 63: blockspeichern(); break;
    case 64: blockeinlesen(false); break;
    case 65: wortmarkieren(false); break;
    case 66: zeilemarkieren(); break;
    case 67: absatzmarkieren(); break;
    case 68: komplettmarkieren(); break;
    case 69: newline(sh); break;
    case 70: tabulator(); break;
    case 71: undelete(); break;
    case 72: blockeinaus(); break;
    case 74: restloeschen(); break;
    case 75: blockrot13(); break;
    case 76: blockdrucken(); break;
    case 77: absatzrechtsloeschen(); break;
    case 78: zeicheneinfuegen('\x15'); break;
    case 79: casewechseln(); break;
    case 80: blockeinlesen(true); break;
    case 81: formatblock(); break;
    case 100: suchen(false, false); break;
    case 101: suchen(false, true); break;
    case 102: suchen(true, false); break;
    case 103: steuerzeichen(); break;
    case 104: umbruchein(); break;
    case 105: umbruchaus(); break;
    case 106: umbruchkomplett(true); break;
    case 107: umbruchkomplett(false); break;
    case 109:
      // t is the key run() read last. The test matters when a client queues 109 itself: an empty,
      // control or extended key inserts nothing.
      if (!t.empty() && static_cast<unsigned char>(t[0]) >= ' ') zeicheneinfuegen(t[0]);
      break;
    case 110: ed.insertmode = !ed.insertmode; break;
    case 111: setabsatzmarke(); break;
    case 113: ed.config.autoindent = !ed.config.autoindent; break;
    case 121: einstellungen(); break;
    case 122: writeedconfig(edconfigfile, ed.config); break;
    case 120:
      // The call nests one level deep at most, since the menu's table does not contain 120.
      if (const std::uint8_t r = localmenu()) interpretetoken(r);
      break;
    case 123: edsave(&ed); break;
    case 124: quit(); break;
    case 125:
      // A successful save clears ed.modified, so quit() then leaves without asking; after a failed
      // one the editor stays open.
      if (edsave(&ed)) quit();
      break;
    case 126: glossary(); break;
    case 127: correctworkpos(); break;
    default: break;
  }
  // The tokens are the same 1 to 14 that called shiftmarkstart() above, split by the direction in
  // the text: line start (14) counts as backward, line end (13) as forward. A new movement token
  // needs both places.
  switch (token) {
    case 1: case 3: case 5: case 7: case 9: case 11: case 14: shiftmarkend(false); break;
    case 2: case 4: case 6: case 8: case 10: case 12: case 13: shiftmarkend(true); break;
  }
  ed.redisplay = true;
}

void EdLoop::relayout(RelayoutWatch& sized)
{
  position p;
  // Taken before the window changes, because row and column mean another place in the text once
  // its size is different.
  getposition(ed, p);
  if (ed.relayout) ed.relayout(sized);
  sized.mark();
  // The status line takes one of the window's rows, so h = 25 leaves 24 for text. At least one
  // text row is kept however low the window becomes.
  ed.gl = std::clamp<Row>(ed.h - 1, 1, kMaxTextRows);
  // The first line stays; the cursor keeps its place in the text, the
  // window scrolled as little as it takes.
  korrblockscrolled(false);
  if (ed.scy > ed.gl) ed.scy = ed.gl;
  placecursor(p);
  ed.redisplay = true;
}

std::uint8_t EdLoop::run()
{
  // The operations expect at least one paragraph, so an editor without text gets an empty one. A
  // first paragraph already set is kept, which lets a later call go on at the same place in the
  // text.
  if (!ed.root) ed.root = allocabsatz(std::string_view(), true);
  if (!ed.firstpar) {
    ed.firstpar = ed.root;
    ed.firstline = 1;
    ed.startline = 0;
  }
  // A change of the screen's size is no key: the window is laid out anew
  // and drawn whole, the text stays as it is.
  RelayoutWatch sized;
  do {
    // The cursor is put right before drawing, as display(), showstat() and gotoxy() below use its
    // values.
    correctworkpos();
    display(ed);
    showstat(ed);
    gotoxy(ed.x + ed.scx - 1, ed.y + ed.scy);
    get(t, ed.insertmode ? curnorm : cureinf);
    if (t == keyrelayout) {
      relayout(sized);
      // Goes to the loop's condition, so the resize message is neither offered to tproc nor taken
      // for a key.
      continue;
    }
    // When the client's handler returns true, the quit token is queued ahead of the key's own. The
    // key is still interpreted, and the inner loop runs the queue until it is empty, even once
    // ende is set.
    if (ed.tproc && ed.tproc(t)) edaddtoken(&ed, 124);
    interpretekey(t);
    std::uint8_t token;
    while (edgettoken(&ed, token)) interpretetoken(token);
  } while (!ende);
  return tk;
}

// ed must not be null, as it is dereferenced here. The guards are declared before the loop and so
// outlive it; the previous current editor and the Backspace setting come back after run() has
// finished, which also allows one editor to be run from within another.
std::uint8_t ededit(edp ed)
{
  CurrentGuard current(ed);
  BackspaceGuard backspace;
  EdLoop loop(*ed);
  return loop.run();
}

namespace {

// Registered below under the editor's name, to put the menu's starting entry back to the first.
void resetededit() { lastmenuentry = 1; }

const ResetRegistration reset{"editor/ededit", resetededit};

}  // namespace

}  // namespace dunrik::editor
