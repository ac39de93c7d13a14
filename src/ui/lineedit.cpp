/*
 * Edits one line of text in place on the screen and builds the string and number readers on that.
 * readedit() repeats drawing, reading a key and changing the caller's string until a key ends it,
 * and reports how it ended; ed(), rd(), bd() and ld() wrap it with different start texts and Esc
 * handling. The number readers go through readnumber(), which calls rd() or bd() again until the
 * text converts. bdchar() has a key loop of its own. Insert mode, fill character and a key handed
 * over in rdedch are module state shared by the edits.
 */
#include "ui/lineedit.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "base/numfmt.h"
#include "base/strings.h"
#include "ui/cursor.h"
#include "ui/keyloop.h"
#include "ui/mouse.h"
#include "ui/screenoutput.h"
#include "base/resets.h"

namespace dunrik {

// Insert mode, toggled by Ins; it outlasts the edit, so the next field starts in the same mode.
bool einfueg = false;
char fchar = '_';
// A key that the next readedit() takes before it asks get(); empty means none.
taste rdedch;
// When false, non-table edits keep the trailing blanks typed by the user.
bool rdedtrunc = true;
std::uint8_t readblen = 4;

namespace {

// Stored in retonfn during an edit, so that get() returns after a dispatched procedure and does
// not wait on, and the field is drawn again.
const taste kHotKeyReturn = "\x01\x01";

// Word delimiters of Ctrl-T: blank, &, ( ) * + , - . /, : ; < = > ?,
// [ \ ] ^ _ `, { | } ~ and #127.
bool isdelimiter(char ch)
{
  const auto c = static_cast<unsigned char>(ch);
  return c == 32 || c == 38 || (c >= 40 && c <= 47) || (c >= 58 && c <= 63) || (c >= 91 && c <= 96) ||
         (c >= 123 && c <= 127);
}

// Puts retonfn back and the cursor shape of simple readers, however the
// edit ends.
class EditFrame {
 public:
  // The old value must be saved before it is overwritten, as edits can nest: a procedure run by a
  // hot key may open a field of its own.
  EditFrame() : saved_(retonfn) { retonfn = kHotKeyReturn; }
  ~EditFrame()
  {
    curon = curnorm;
    retonfn = saved_;
  }
  EditFrame(const EditFrame&) = delete;
  EditFrame& operator=(const EditFrame&) = delete;

 private:
  taste saved_;
};

// Pads to ml cells with fill; during the edit this shows the free cells, and a last call with
// blanks wipes the fill characters away.
void drawfield(std::int32_t x, std::int32_t y, const std::string& s, std::size_t ml, char fill)
{
  std::string out = s;
  if (out.size() < ml) out.append(ml - out.size(), fill);
  moff();
  fwrt(x, y, out);
  mon();
}

void trimtrailing(std::string& s)
{
  while (!s.empty() && s.back() == ' ') s.pop_back();
}

// Ctrl-T: the run of blanks at the cursor; a delimiter alone; or the word
// with the blanks or the one delimiter that follows it.
void deleteright(std::string& s, std::size_t p)
{
  if (p >= s.size()) return;
  std::size_t e = p;
  if (s[p] == ' ') {
    while (e < s.size() && s[e] == ' ') ++e;
  } else if (isdelimiter(s[p])) {
    e = p + 1;
  } else {
    while (e < s.size() && !isdelimiter(s[e])) ++e;
    // From the start of "foo  bar" this removes "foo  " and leaves "bar"; from the start of "a.b"
    // it removes "a." and leaves "b".
    if (e < s.size()) {
      if (s[e] == ' ') {
        while (e < s.size() && s[e] == ' ') ++e;
      } else {
        ++e;
      }
    }
  }
  s.erase(p, e - p);
}

bool isfkey(const taste& t) { return t.size() == 2 && t[0] == '\0'; }

// --- the typed readers -------------------------------------------------------

enum class EscRule { ignored, reported, leaves };

struct ReaderForm {
  std::uint8_t width;
  std::uint8_t li;        // chml set
  bool startvalue;        // the field starts with the current value
  EscRule esc;
};

// from_chars knows no leading plus, hence the strip. The whole text must be used up and fit, so
// "12a" and "2147483648" fail. After a failure v may still hold a parsed beginning (12 for "12a"),
// which is why the callers convert into a local first.
bool toint32(const std::string& t, std::int32_t& v)
{
  std::string_view s = t;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool touint32(const std::string& t, std::uint32_t& v)
{
  std::string_view s = t;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.front() == '-') return false;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// The fixed format leaves an exponent unread, so "1e5" fails; isfinite refuses "inf" and "nan",
// which from_chars would take.
bool todouble(const std::string& t, double& v)
{
  std::string_view s = t;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(v);
}

// Edits until the trimmed text converts (conv returns true and has set the
// variable). Readers that start empty leave the variable alone on an empty
// input; Esc is ignored, reported, or leaves at once.
template <class T, class Format, class Conv>
void readnumber(std::uint8_t x, std::uint8_t y, T& v, const ReaderForm& form, bool* brk, Format format,
                Conv conv)
{
  while (true) {
    // Built anew in each round, so a text that did not convert is replaced by the unchanged value
    // or an empty field.
    std::string s = form.startvalue ? format(v) : std::string();
    bool b = false;
    if (form.esc == EscRule::ignored)
      rd(x, y, "", s, form.width, form.li);
    else
      bd(x, y, "", s, form.width, form.li, b);
    if (brk) *brk = b;
    // With EscRule::leaves the variable stays untouched. With reported the text is still converted
    // and stored although brk is true, and a text that does not convert asks again, which sets brk
    // anew.
    if (b && form.esc == EscRule::leaves) return;
    const std::string t = trim(s);
    // Only for fields that start empty; a field with a start value that was emptied fails to
    // convert and comes back with the value.
    if (!form.startvalue && t.empty()) return;
    if (conv(t, v)) return;
  }
}

std::string intformat(std::int64_t v) { return std::to_string(v); }

template <class T>
void readint32(std::uint8_t x, std::uint8_t y, T& v, const ReaderForm& form, bool* brk)
{
  readnumber(x, y, v, form, brk, [](T cur) { return intformat(cur); },
             [](const std::string& t, T& out) {
               if constexpr (std::is_signed_v<T>) {
                 std::int32_t n;
                 if (!toint32(t, n)) return false;
                 out = n;
               } else {
                 std::uint32_t n;
                 if (!touint32(t, n)) return false;
                 out = n;
               }
               return true;
             });
}

// A byte: the text converts and is 0..255.
void readbyte(std::uint8_t x, std::uint8_t y, std::uint8_t& b, const ReaderForm& form, bool* brk)
{
  readnumber(x, y, b, form, brk, [](std::uint8_t cur) { return intformat(cur); },
             [](const std::string& t, std::uint8_t& out) {
               std::int32_t n;
               // Parsed as 32 bits first, so that 256 or -1 is refused here and not wrapped into a
               // byte.
               if (!toint32(t, n) || n < 0 || n > 255) return false;
               out = static_cast<std::uint8_t>(n);
               return true;
             });
}

// The value with 5 decimals, without trailing zeros, then without a
// trailing point, then without leading blanks.
std::string realdefault(double r)
{
  // 2.5 gives "2.50000" and then "2.5"; 100 gives "100.00000", where the point stops the stripping
  // of zeros, and then "100".
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.5f", r);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return trimleft(s);
}

void readreal(std::uint8_t x, std::uint8_t y, double& r, const ReaderForm& form, bool* brk)
{
  readnumber(x, y, r, form, brk, realdefault, [](const std::string& t, double& out) {
    double d;
    if (!todouble(t, d)) return false;
    out = d;
    return true;
  });
}

const std::string& chmlset(std::uint8_t li)
{
  // Static, because a reference to it is returned. A number outside 1 to 5 thus gives a set in
  // which no character is found, so nothing can be typed.
  static const std::string none;
  return li >= 1 && li <= 5 ? chml[li] : none;
}

}  // namespace

// Changes s directly, so Esc does not bring back the old text. px is the start position of the
// cursor and is written back only for edittabelle, the one form in which moving out of the field
// ends the edit.
void readedit(std::int32_t x, std::int32_t y, const std::string& txt, std::string& s, std::uint8_t ml,
              std::string li, std::uint8_t& px, EditType art, EndeEdTyp& enderded)
{
  EditFrame frame;
  enderded = enno;
  // A leading ">>" asks for capitals and is no part of the set; it has to go before the comparison
  // with chml[2].
  const bool upper = li.size() >= 2 && li.compare(0, 2, ">>") == 0;
  if (upper) li.erase(0, 2);
  const bool numberset = li == chml[2];
  const bool table = art == edittabelle;

  mwrt(x, y, txt);
  const std::int32_t fx = x + static_cast<std::int32_t>(txt.size());

  if (art == editread)
    s.clear();
  else if (s.size() > ml)
    s.resize(ml);
  if (!table) trimtrailing(s);
  // The start position may lie behind a text that is now shorter.
  std::size_t p = std::min<std::size_t>(px, s.size());

  taste t;
  do {
    curon = einfueg ? cureinf : curnorm;
    drawfield(fx, y, s, ml, fchar);
    gotoxy(fx + static_cast<std::int32_t>(p), y);
    if (!rdedch.empty()) {
      t = rdedch;
      rdedch.clear();
    } else {
      get(t, curon);
    }
    // In a do loop, continue goes to the test below, which holds here: t is not Enter and enderded
    // is still enno.
    if (t.empty() || t == kHotKeyReturn) continue;  // a hot key ran: redraw
    if (numberset && t == ",") t = ".";

    if (t == keybs) {
      if (p > 0) {
        s.erase(p - 1, 1);
        --p;
      } else if (table) {
        enderded = enlinks;
      }
    } else if (t == keyleft) {
      if (p > 0)
        --p;
      else if (table)
        enderded = enlinks;
    } else if (t == keydel) {
      if (p < s.size()) s.erase(p, 1);
    } else if (t == "\x14") {  // Ctrl-T
      deleteright(s, p);
    } else if (t == keyrght) {
      if (p < s.size())
        ++p;
      else if (table)
        enderded = enrechts;
      // A step onto the end of a full field leaves it at once: with ml 5, going from 4 to 5 ends
      // with enrechts.
      if (table && p >= ml) enderded = enrechts;
    } else if (t == keyclft) {
      if (p == 0 && table) {
        enderded = enlinks;
      } else {
        // Steps at least once and stops at the start of a word or at 0. In "ab cd" it goes from 5
        // to 3, then to 0.
        do {
          if (p > 0) --p;
        } while (p > 0 && !(p < s.size() && s[p] != ' ' && s[p - 1] == ' '));
      }
    } else if (t == keycrgt) {
      if (p >= s.size() && table) {
        enderded = enrechts;
      } else {
        // The mirror image: in "ab cd" it goes from 0 to 3, then to the end at 5.
        do {
          if (p < s.size()) ++p;
        } while (p < s.size() && !(s[p - 1] == ' ' && s[p] != ' '));
        if (table && p >= ml) enderded = enrechts;
      }
    } else if (t == keyhome) {
      p = 0;
    } else if (t == keyend) {
      p = s.size();
      // Trailing blanks are kept in a table and look like free cells when the fill is blank, so
      // End goes behind the last visible character.
      if (table && fchar == ' ') {
        const auto last = s.find_last_not_of(' ');
        p = last == std::string::npos ? 0 : last + 1;
      }
    } else if (t == keyesc) {
      if (art != editread) enderded = enabbr;
    } else if (t == keyup || t == keydown) {
      if (table) enderded = t == keyup ? enoben : enunten;
    } else if (t == keypgdn || t == "\n") {
      if (table) enderded = enpgdn;
    } else if (t == keyins) {
      einfueg = !einfueg;
    } else if (t == "\x19") {  // Ctrl-Y
      s.clear();
      p = 0;
    } else if (t == keycr || isfkey(t) || t.size() != 1) {
      // Enter ends the loop below; other extended keys are not ours.
    } else {
      char c = t[0];
      if (upper) c = upcase437(c);
      bool ok = p < ml && li.find(c) != std::string::npos;
      // A number takes one point. The character under the cursor is left out of the search, so
      // that in overwrite mode a point can be typed over itself.
      if (ok && numberset && c == '.') {
        for (std::size_t i = 0; i < s.size(); ++i)
          if (s[i] == '.' && i != p) ok = false;
      }
      if (ok) {
        if (einfueg) {
          s.insert(p, 1, c);
          // Inserting into a full field pushes the last character out: with ml 5, X at position 1
          // turns "abcde" into "aXbcd".
          if (s.size() > ml) s.resize(ml);
        } else if (p < s.size()) {
          s[p] = c;
        } else {
          s += c;
        }
        ++p;
        if (table && p >= ml) enderded = enrechts;
      }
    }
  } while (t != keycr && enderded == enno);

  // Has to run before enderded becomes enreturn, as it tells Enter by enno: after Enter the next
  // table field starts at 0, otherwise the cursor position is kept.
  if (table) px = t == keycr && enderded == enno ? 0 : static_cast<std::uint8_t>(p);
  if (t == keycr && enderded == enno) enderded = enreturn;
  drawfield(fx, y, s, ml, ' ');
  if (!table && rdedtrunc) trimtrailing(s);
}

void ed(std::uint8_t x, std::uint8_t y, const std::string& txt, std::string& s, std::uint8_t ml, std::uint8_t li)
{
  std::uint8_t px = 0;
  EndeEdTyp e;
  readedit(x, y, txt, s, ml, chmlset(li), px, editedit, e);
}

void rd(std::uint8_t x, std::uint8_t y, const std::string& txt, std::string& s, std::uint8_t ml, std::uint8_t li)
{
  std::uint8_t px = 0;
  EndeEdTyp e;
  readedit(x, y, txt, s, ml, chmlset(li), px, editread, e);
}

// After Esc s holds the text as edited so far; a caller that needs the old one must keep a copy.
void bd(std::uint8_t x, std::uint8_t y, const std::string& txt, std::string& s, std::uint8_t ml, std::uint8_t li,
        bool& brk)
{
  std::uint8_t px = 0;
  EndeEdTyp e;
  readedit(x, y, txt, s, ml, chmlset(li), px, editbreak, e);
  brk = e == enabbr;
}

// Offers s as a preset and looks at the first key: Enter accepts it, Esc breaks off, and another
// key starts a bd() edit.
void ld(std::uint8_t x, std::uint8_t y, const std::string& txt, std::string& s, std::uint8_t ml, std::uint8_t li,
        bool invers, bool& brk)
{
  mwrt(x, y, txt);
  const std::int32_t fx = x + static_cast<std::int32_t>(txt.size());
  const std::uint8_t ta = textattr;
  if (invers) attrtxt(invattr);
  moff();
  fwrt(fx, y, s);
  textattr = ta;
  if (s.size() < ml) fwrt(fx + static_cast<std::int32_t>(s.size()), y, std::string(ml - s.size(), fchar));
  mon();
  gotoxy(fx, y);
  taste t;
  get(t, curon);
  brk = false;
  if (t == keycr) {
    drawfield(fx, y, s, ml, ' ');
    return;
  }
  if (t == keyesc) {
    brk = true;
    return;
  }
  // Hands the key on, so that the edit begins with it and it is not lost. A character of the set
  // replaces the preset, while a cursor key, for example, goes on editing it.
  rdedch = t;
  if (t.size() == 1 && chmlset(li).find(t[0]) != std::string::npos) s.clear();
  bd(x, y, txt, s, ml, li, brk);
}

// Reads one character out of allowed, by typing it or by turning through the set with Up and Down.
// Typed letters are made capitals first, so allowed has to list capitals. c follows at once and
// keeps the last choice also after Esc.
void bdchar(std::uint8_t x, std::uint8_t y, const std::string& txt, char& c, const std::string& allowed, bool& brk)
{
  mwrt(x, y, txt);
  const std::int32_t fx = x + static_cast<std::int32_t>(txt.size());
  taste t;
  do {
    moff();
    fwrt(fx, y, std::string(1, c));
    mon();
    gotoxy(fx, y);
    get(t, curon);
    if (t.size() == 1) t[0] = upcase437(t[0]);
    // Also keeps the steps below from front() and a modulo by zero on an empty set; only Enter and
    // Esc act then.
    if (allowed.empty()) continue;
    const auto at = allowed.find(c);
    if (t.size() == 1 && t != keycr && t != keyesc && allowed.find(t[0]) != std::string::npos) {
      c = t[0];
    } else if (t == keyup) {
      c = at == std::string::npos ? allowed.front() : allowed[(at + 1) % allowed.size()];
    } else if (t == keydown) {
      // The size is added before 1 is taken off, as the index is unsigned: in a set of two, index
      // 0 goes to (0 + 2 - 1) % 2 = 1.
      c = at == std::string::npos ? allowed.back() : allowed[(at + allowed.size() - 1) % allowed.size()];
    }
  } while (t != keycr && t != keyesc);
  brk = t == keyesc;
}

void readi(std::uint8_t x, std::uint8_t y, std::int32_t& l) { readint32(x, y, l, {5, 3, false, EscRule::ignored}, nullptr); }
void readiesc(std::uint8_t x, std::uint8_t y, std::int32_t& l, bool& brk)
{
  readint32(x, y, l, {5, 3, false, EscRule::reported}, &brk);
}
void readiescue(std::uint8_t x, std::uint8_t y, std::int32_t& l, bool& brk)
{
  readint32(x, y, l, {5, 3, true, EscRule::leaves}, &brk);
}
void readw(std::uint8_t x, std::uint8_t y, std::uint32_t& w) { readint32(x, y, w, {5, 3, false, EscRule::ignored}, nullptr); }
void readwesc(std::uint8_t x, std::uint8_t y, std::uint32_t& w, bool& brk)
{
  readint32(x, y, w, {5, 3, false, EscRule::reported}, &brk);
}
void readwescue(std::uint8_t x, std::uint8_t y, std::uint32_t& w, bool& brk)
{
  readint32(x, y, w, {5, 3, true, EscRule::leaves}, &brk);
}
void readl(std::uint8_t x, std::uint8_t y, std::int32_t& l) { readint32(x, y, l, {9, 3, false, EscRule::ignored}, nullptr); }
void readlesc(std::uint8_t x, std::uint8_t y, std::int32_t& l, bool& brk)
{
  readint32(x, y, l, {5, 3, false, EscRule::reported}, &brk);
}
void readlescue(std::uint8_t x, std::uint8_t y, std::int32_t& l, bool& brk)
{
  readint32(x, y, l, {5, 3, true, EscRule::leaves}, &brk);
}

void readb(std::uint8_t x, std::uint8_t y, std::uint8_t& b)
{
  // Starts from b, so that an empty input, which leaves n alone, passes the range test and keeps
  // the old value.
  std::int32_t n = b;
  do {
    readi(x, y, n);
  } while (n < 0 || n > 255);
  b = static_cast<std::uint8_t>(n);
}
void readbesc(std::uint8_t x, std::uint8_t y, std::uint8_t& b, bool& brk)
{
  readbyte(x, y, b, {5, 3, false, EscRule::leaves}, &brk);
}
void readbescue(std::uint8_t x, std::uint8_t y, std::uint8_t& b, bool& brk)
{
  readbyte(x, y, b, {readblen, 3, true, EscRule::leaves}, &brk);
}

void readr(std::uint8_t x, std::uint8_t y, double& r) { readreal(x, y, r, {9, 2, false, EscRule::ignored}, nullptr); }
void readresc(std::uint8_t x, std::uint8_t y, double& r, bool& brk)
{
  readreal(x, y, r, {9, 2, false, EscRule::reported}, &brk);
}
void readrescue(std::uint8_t x, std::uint8_t y, double& r, bool& brk)
{
  readreal(x, y, r, {9, 2, true, EscRule::reported}, &brk);
}

// Repeats the initial values of the definitions at the top; the two have to be changed together.
void resetlineedit()
{
  einfueg = false;
  fchar = '_';
  rdedch.clear();
  rdedtrunc = true;
  readblen = 4;
}

namespace {

const ResetRegistration registeredreset{"ui/lineedit", resetlineedit};

}  // namespace

}  // namespace dunrik
