/*
 * Turns a key of the running form into a cursor move or a changed content of the active field. The
 * cursor stands at content position ax + p, and doreplace says that the whole content is marked.
 * Deletions, pasting and typing build a new text in a copy and store it when xtest1 accepts it,
 * while the case keys and counting write the content directly. In a field with a template, links
 * and rechts stop at its blanks. Some functions rewrite r.t, so the key after editkeys or mauskey
 * can differ from the one before.
 */
#include "ui/maske_keys.h"

#include <algorithm>
#include <cstdio>

#include "base/calendar.h"
#include "base/clip.h"
#include "base/numfmt.h"
#include "base/strings.h"
#include "ui/keys.h"
#include "ui/maske_check.h"
#include "ui/mouse.h"

namespace dunrik {

std::array<std::string, 21> fndef;

namespace {

// The length is given because the text begins with a zero byte, where a plain C string would end.
// Scan code 0x55 is 85, which testfndef also maps, to entry 12.
const taste kShiftF2{"\0\x55", 2};
const taste kCtrlBs{"\x7F", 1};

// The 1-based content position of the cursor: with ax = 5 and p = 3 it is 8. The value
// size(f.cont) + 1 is the place behind the last character.
std::int32_t pos(const maskrun& r) { return r.ax + r.p; }
std::int32_t size(const std::string& s) { return static_cast<std::int32_t>(s.size()); }

// A blank in the template is a place where the cursor may stop. Positions outside the template
// give false, so loops that search for a blank need an end condition of their own.
bool tblank(const feldrec& f, std::int32_t at) { return at >= 1 && at <= size(f.mask) && f.mask[at - 1] == ' '; }

// The character at 1-based position at; a blank beyond the content.
char charat(const std::string& s, std::int32_t at) { return at >= 1 && at <= size(s) ? s[at - 1] : ' '; }

// charat gives a blank for position 0, so a content that begins with a letter has a word start at
// 1. In "ab cd" the word starts are 1 and 4.
bool wordstart(const feldrec& f, std::int32_t at) { return charat(f.cont, at) != ' ' && charat(f.cont, at - 1) == ' '; }

// The content without the characters from..to-1 (1-based), through the
// edit gate.
void deleterange(maskrun& r, std::int32_t from, std::int32_t to)
{
  // Both ends are first brought into 1..size + 1, and an empty range leaves before the gate is
  // asked. "abcd" with from 2 and to 4 loses two characters and becomes "ad".
  feldrec& f = *r.afld;
  from = std::max(from, 1);
  to = std::min(to, size(f.cont) + 1);
  if (to <= from) return;
  std::string s = f.cont;
  s.erase(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from));
  if (xtest1(f, s)) f.cont = s;
}

void ctrlleft(maskrun& r)
{
  const feldrec& f = *r.afld;
  if (pos(r) <= 1) return;
  do {
    const std::int32_t before = pos(r);
    links(r);
    if (pos(r) == before) break;
  } while (pos(r) != 1 && !wordstart(f, pos(r)));
}

void ctrlright(maskrun& r)
{
  const feldrec& f = *r.afld;
  if (pos(r) > size(f.cont)) return;
  for (;;) {
    const std::int32_t before = pos(r);
    rechts(r);
    // rechts does not move at the last column of a field that cannot scroll, and it comes back to
    // the old place at the end of a template. Without this test the loop would not end there.
    if (pos(r) == before) break;
    if (pos(r) > size(f.cont) || (pos(r) == size(f.cont) && size(f.cont) == f.maxlen) || wordstart(f, pos(r)))
      break;
  }
}

// With len equal to maxlen the cursor stays on the last column when the field is full. Otherwise
// the view scrolls until the place behind the content is visible: len 10 and 25 characters give ax
// = 16 and p = 10, position 26.
void endkey(maskrun& r)
{
  const feldrec& f = *r.afld;
  if (f.len == f.maxlen) {
    r.p = std::min(size(f.cont) + 1, f.len);
  } else {
    r.ax = std::max(0, size(f.cont) - f.len + 1);
    r.p = size(f.cont) - r.ax + 1;
  }
}

void backspace(maskrun& r)
{
  feldrec& f = *r.afld;
  if (pos(r) <= 1) return;
  if (!f.mask.empty()) {
    // Characters in a template must keep their places, so here the key steps back and deletes
    // nothing.
    links(r);
  } else if (r.doreplace) {
    // editkeys has no branch for this key; it stays in r.t for the steps that follow.
    r.t = "\x19";
  } else {
    // The deletion comes first because both ends are computed from the cursor, which links then
    // moves.
    deleterange(r, pos(r) - 1, pos(r));
    links(r);
  }
}

void delkey(maskrun& r)
{
  feldrec& f = *r.afld;
  if (pos(r) > size(f.cont) || !f.mask.empty()) return;
  if (r.doreplace)
    r.t = "\x19";
  else
    deleterange(r, pos(r), pos(r) + 1);
}

void deleteword(maskrun& r)
{
  feldrec& f = *r.afld;
  if (!f.mask.empty()) return;
  // The blanks behind the word go with it: in "ab  cd" with the cursor on 1, e stops at 3, then at
  // 5, and "cd" remains.
  std::int32_t e = pos(r);
  while (e <= size(f.cont) && f.cont[e - 1] != ' ') ++e;
  while (e <= size(f.cont) && f.cont[e - 1] == ' ') ++e;
  deleterange(r, pos(r), e);
  r.doreplace = false;
}

void deletewordleft(maskrun& r)
{
  feldrec& f = *r.afld;
  if (!f.mask.empty()) return;
  // The cursor walks left first, over the word and then over the blanks before it, and the stretch
  // up to old is deleted afterwards. In "ab cd" with the cursor at 6 it goes to 4, then to 3, and
  // "ab" remains.
  const std::int32_t old = pos(r);
  auto stepwhile = [&r, &f](bool blank) {
    while (pos(r) > 1 && (charat(f.cont, pos(r) - 1) == ' ') == blank) {
      const std::int32_t before = pos(r);
      links(r);
      if (pos(r) == before) break;
    }
  };
  stepwhile(false);
  stepwhile(true);
  deleterange(r, pos(r), old);
  r.doreplace = false;
}

void casekeys(maskrun& r)
{
  feldrec& f = *r.afld;
  // A field that takes no edits keeps its case too.
  if (f.typ != 1 || f.nonedit) return;
  if (r.t == "\x07") {
    if (!f.autodown && !f.topcase) upstring(f.cont);
  } else if (r.t == "\x0B") {
    if (!f.autoup && !f.topcase)
      for (char& c : f.cont)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  } else if (r.t == "\x18") {
    if (!f.autoup && !f.autodown) {
      for (char& c : f.cont)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      f.cont = topallstr(f.cont);
    }
  } else if (r.t == "\x01") {
    // Returns at once, since the end of the function would take the mark away again.
    r.doreplace = true;
    return;
  } else {
    return;
  }
  r.doreplace = false;
}

void paste(maskrun& r, bool shiftf2)
{
  feldrec& f = *r.afld;
  std::string x = clip2string();
  if (shiftf2) {
    help_page = shiftf2help;
    if (shiftf2proc) shiftf2proc(x);
  }
  std::string s;
  if (r.doreplace) {
    // The cut text also goes back into x, so that the cursor step below counts what was really put
    // in.
    s = x.substr(0, static_cast<std::size_t>(std::max(f.maxlen, 0)));
    r.p = 1;
    r.ax = 0;
    r.doreplace = false;
    x = s;
  } else {
    // A content longer than maxlen makes room negative. Without the clamp below, the conversion to
    // size_t would turn that into a huge count and nothing would be cut.
    const std::int32_t room = f.maxlen - size(f.cont);
    x = x.substr(0, static_cast<std::size_t>(std::max(room, 0)));
    const std::size_t at = static_cast<std::size_t>(std::min(pos(r) - 1, size(f.cont)));
    s = f.cont.substr(0, at) + x + f.cont.substr(at);
  }
  r.p += size(x);
  // Moves the excess from the column into the scroll offset and so keeps the position: with len
  // 10, p = 4 and 12 pasted characters, p is 16, then ax grows by 6 and p becomes 10.
  if (r.p >= f.len) {
    r.ax += r.p - f.len;
    r.p = f.len;
  }
  if (xtest1(f, s)) f.cont = s;
}

}  // namespace

void links(maskrun& r)
{
  const feldrec& f = *r.afld;
  // The column moves first, and the view scrolls once column 1 is reached. With a template the
  // step repeats over fixed characters, so from behind a separator the cursor lands on the blank
  // before it.
  do {
    if (r.p > 1)
      --r.p;
    else if (r.ax > 0)
      --r.ax;
    else
      break;  // a template without a blank in front has nowhere to stop
  } while (!f.mask.empty() && !tblank(f, pos(r)));
}

void rechts(maskrun& r)
{
  const feldrec& f = *r.afld;
  const bool stop = pos(r) > size(f.cont) || (r.p == f.len && f.len == f.maxlen);
  if (!stop) {
    do {
      if (f.len > r.p)
        ++r.p;
      else
        ++r.ax;
    } while (!f.mask.empty() && !tblank(f, pos(r)) && pos(r) <= size(f.mask));
  }
  // The step ran over the end of the template, so the cursor goes back to its last blank. In a
  // template of two blanks and a dot, a move right from 2 reaches 4 and returns to 2.
  if (!f.mask.empty() && pos(r) > size(f.mask)) {
    while (!tblank(f, pos(r))) {
      if (r.ax > 0)
        --r.ax;
      else if (r.p > 1)
        --r.p;
      else
        break;
    }
  }
}

void editkeys(maskrun& r)
{
  feldrec& f = *r.afld;
  // A reference, so a key rewritten by backspace or delkey changes t as well; the else-if chain
  // keeps the new key from being handled in the same call.
  const taste& t = r.t;
  if (t == keyleft || t == keyrght || t == keyclft || t == keycrgt || t == keyhome || t == keyend) {
    r.doreplace = false;
    if (t == keyleft) links(r);
    if (t == keyrght) rechts(r);
    if (t == keyclft) ctrlleft(r);
    if (t == keycrgt) ctrlright(r);
    if (t == keyhome) r.p = 1, r.ax = 0;
    if (t == keyend) endkey(r);
  } else if (t == keybs) {
    backspace(r);
  } else if (t == keydel) {
    delkey(r);
  } else if (t == "\x14") {
    deleteword(r);
  } else if (t == kCtrlBs) {
    deletewordleft(r);
  } else if (t == "\x07" || t == "\x0B" || t == "\x18" || t == "\x01") {
    casekeys(r);
  } else if (t == "\x03" || t == keycins) {
    // A secret never reaches the clipboard file.
    if (!f.secret) string2clip(f.cont);
  } else if (t == "\x16" || (t == keyins && kb_shift())) {
    paste(r, false);
  } else if (t == kShiftF2 && amaskp->yp <= maskseekmenu) {
    paste(r, true);
  } else if (t == keycdel) {
    resetfield(r);
    cdel_pressed = true;
  }
}

void resetfield(maskrun& r)
{
  feldrec& f = *r.afld;
  f.cont = f.mask;
  xtest1(f, f.cont);
  r.p = 1;
  r.ax = 0;
  r.doreplace = false;
}

void testfndef(const maskrun& r)
{
  const taste& t = r.t;
  if (t.size() != 2 || t[0] != '\0') return;
  const auto sc = static_cast<unsigned char>(t[1]);
  std::size_t n = 0;
  // Codes 59 to 68 give entries 1 to 10, and 84 to 93 give 11 to 20. Other codes leave n at 0, the
  // unused entry.
  if (sc >= 59 && sc <= 68) n = sc - 58;
  if (sc >= 84 && sc <= 93) n = sc - 73;
  if (n == 0 || fndef[n].empty()) return;
  const std::string& e = fndef[n];
  if (e.back() == ';')
    keyboard(e.substr(0, e.size() - 1) + "\r");
  else
    keyboard(e);
}

std::string countcontent(const std::string& cont, std::uint8_t counter, bool up)
{
  if (cont.find(' ') != std::string::npos) return cont;
  char buf[32];
  if (counter == 1 && cont.size() >= 8) {
    fdate d;
    d.t = static_cast<std::uint8_t>(ival(cont.substr(0, 2)));
    d.m = static_cast<std::uint8_t>(ival(cont.substr(3, 2)));
    if (cont.size() == 8) {
      const std::int32_t y = ival(cont.substr(6, 2));
      // Two-digit years from 50 on belong to 1950 to 1999, the lower ones to 2000 to 2049. The
      // century serves the counting; the result is written with two digits again.
      d.j = static_cast<std::uint16_t>(y + (y >= 50 ? 1900 : 2000));
    } else {
      d.j = static_cast<std::uint16_t>(ival(cont.substr(cont.size() - 4)));
    }
    if (up)
      incd(d);
    else
      decd(d);
    if (cont.size() == 8)
      std::snprintf(buf, sizeof buf, "%02d.%02d.%02d", d.t, d.m, d.j % 100);
    else
      std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d.t, d.m, d.j);
    return buf;
  }
  if (counter == 2 && cont.size() >= 5) {
    std::int32_t h = ival(cont.substr(0, 2));
    // The minutes stand at positions 4 and 5; a long time keeps its seconds.
    std::int32_t m = ival(cont.substr(3, 2));
    // The time wraps within the day: 23:59 counts up to 00:00, and 00:00 counts down to 23:59.
    if (up) {
      if (++m > 59) {
        m = 0;
        if (++h > 23) h = 0;
      }
    } else {
      if (--m < 0) {
        m = 59;
        if (--h < 0) h = 23;
      }
    }
    // The clamp holds both numbers to two digits, so exactly the first five characters are
    // replaced: 12:59:30 counts up to 13:00:30.
    std::snprintf(buf, sizeof buf, "%02d:%02d", std::clamp(h, 0, 99), std::clamp(m, 0, 99));
    return buf + cont.substr(5);
  }
  return cont;
}

bool countkey(maskrun& r)
{
  feldrec& f = *r.afld;
  if ((r.t != "+" && r.t != "-") || f.counter == 0) return false;
  f.cont = countcontent(f.cont, f.counter, r.t == "+");
  // The key also counts as taken when the content stayed as it was, for example because of a blank
  // in it.
  return true;
}

void typekey(maskrun& r)
{
  feldrec& f = *r.afld;
  std::string s = r.doreplace ? f.mask : f.cont;
  char c = r.t[0];
  // The conversions come before the test against f.allowed, so that set has to contain the
  // converted character.
  if (f.autoup && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  if (f.autodown) c = locase(c);
  if (f.convcolon && c == ',') c = '.';
  if (f.checkbutt && c == ' ') {
    s = std::string(1, f.cont == std::string(1, yesno[0]) ? yesno[1] : yesno[0]);
    if (xtest1(f, s)) f.cont = s;
    return;
  }
  const auto uc = static_cast<unsigned char>(c);
  const bool ok = f.allowed.empty() ? (uc >= 0x20 && uc <= 0x7E) || (uc >= 0x80 && uc <= 0xAF) ||
                                          (uc >= 0xE0 && uc <= 0xFE)
                                    : f.allowed.find(c) != std::string::npos;
  if (!ok) return;
  const std::int32_t at = pos(r);
  if (!f.mask.empty()) {
    if (size(s) < at) s.resize(static_cast<std::size_t>(at), ' ');
    s[at - 1] = c;
  } else if (!insert_mode && at <= size(s)) {
    s[at - 1] = c;
  } else {
    if (size(s) < at - 1) s.resize(static_cast<std::size_t>(at - 1), ' ');
    s.insert(static_cast<std::size_t>(at - 1), 1, c);
    // Inserting into a full field pushes out the last character: with maxlen 5, an X typed at
    // position 2 of "abcde" gives "aXbcd".
    if (size(s) > f.maxlen) s.resize(static_cast<std::size_t>(std::max(f.maxlen, 0)));
  }
  if (xtest1(f, s)) {
    // Stored before the cursor moves, because rechts stops behind the end of f.cont; with the old
    // content, a character added at the end would leave the cursor in place.
    f.cont = s;
    rechts(r);
  }
  r.doreplace = false;
}

void mauskey(maskrun& r)
{
  masktyp& m = *amaskp;
  taste& t = r.t;
  std::int32_t mx = 0, my = 0;
  maus_gettext(mx, my);
  const bool down = t == mausleft || t == mausldouble;
  if (down && m.uda.x1 > 0 && mx == m.uda.x1 && my == m.uda.y1) {
    t = keypgup;
    return;
  }
  if (down && m.uda.x2 > 0 && mx == m.uda.x2 && my == m.uda.y2) {
    t = keypgdn;
    return;
  }
  // The frame, one cell around the form, counts as inside. A button pressed outside sets poutside,
  // and its release outside then becomes "\n" or Esc; a release inside clears the flag.
  const bool inside = mx >= m.li - 1 && mx <= m.re + 1 && my >= m.ob - 1 && my <= m.un + 1;
  if (!inside) {
    if (t == mausleft || t == mausright) {
      r.poutside = true;
    } else if (r.poutside && t == mauslup) {
      t = "\n";
    } else if (r.poutside && t == mausrup) {
      t = keyesc;
    }
    return;
  }
  if (t == mauslup || t == mausrup) {
    r.poutside = false;
    return;
  }
  if (!(down || t == mausright)) return;
  const std::int32_t arrows = m.stat.arrowspace ? 2 : 0;
  std::int32_t hit = 0;
  for (std::int32_t i = 1; i <= m.felder && hit == 0; ++i) {
    const feldrec& f = *m.fld[i];
    if (!f.enabled || f.yy - m.a != my) continue;
    const std::int32_t from = std::min(f.xx, f.xx2) - 1;
    const std::int32_t to = std::max(f.xx + size(f.txt), f.xx2 + f.len + arrows + (f.hassel ? 1 : 0));
    if (mx >= from && mx <= to) hit = i;
  }
  if (hit == 0) return;
  movefield(r, hit - m.yp);
  // movefield checks the field being left, so the focus may not arrive at hit. The click then ends
  // here and does not touch another field.
  if (m.yp != hit) return;
  feldrec& f = *m.fld[hit];
  r.afld = &f;
  const bool ininput = mx >= f.xx2 && mx < f.xx2 + f.len + arrows + (f.checkbutt ? 2 : 0);
  if (f.hassel && mx >= f.xx2 + f.len + arrows - 1 && mx <= f.xx2 + f.len + arrows + 1) {
    pushkey(m.stat.selboxkey);
    return;
  }
  if (ininput) {
    if (m.stat.arrowspace && mx == f.xx2 + f.len + 1 && size(f.cont) > f.len) {
      r.ax = size(f.cont) - f.len + 1;
      r.p = size(f.cont) - r.ax + 1;
      r.doreplace = false;
      r.replace = false;
    } else if (t == mausldouble) {
      r.p = 1;
      r.ax = 0;
    } else {
      // The click column becomes a cursor column, at most one behind the content: with xx2 = 10
      // and mx = 13, p is 3 with arrow space and 4 without.
      r.p = std::clamp(mx - f.xx2 + (m.stat.arrowspace ? 0 : 1), 1, std::max(1, std::min(f.len, size(f.cont) + 1)));
      r.doreplace = false;
      r.replace = false;
    }
    if (f.checkbutt && down) {
      const std::string s(1, f.cont == std::string(1, yesno[0]) ? yesno[1] : yesno[0]);
      std::string w = s;
      if (xtest1(f, w)) f.cont = w;
    }
    if (t == mausright && f.hassel) r.maussel = true;
  }
}

}  // namespace dunrik
