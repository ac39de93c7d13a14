// Text changes: typing, deleting and joining, Enter with auto-indent and
// quote continuation, tab, the deletions that feed the stack of deleted
// text and undelete; the low-level cut (absdelete) and insert of a chain
// at the cursor; cutting and deleting the block. Every change marks the
// text modified, carries the places of the block and the markers along and
// puts the cursor on its new place.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>

#include "base/debug.h"
#include "base/uihooks.h"
#include "editor/edloop.h"
#include "editor/parstore.h"
#include "editor/wrap.h"

namespace dunrik::editor {

namespace {

// A paragraph reaching this many characters is refused (error 2).
constexpr CharCount kRefusedSize = maxabslen + 1;

std::string rtrim(std::string s)
{
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string trim(std::string s)
{
  s = rtrim(std::move(s));
  // After rtrim no string of blanks is left, so npos turns up only for the empty string, where
  // erasing zero characters is harmless.
  s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
  return s;
}

// Hooks p in directly behind ap. As p always gets a predecessor, ed.root never needs a change
// here.
void linkafter(absatzp ap, absatzp p)
{
  p->prev = ap;
  p->next = ap->next;
  if (p->next) p->next->prev = p;
  ap->next = p;
}

}  // namespace

// Length of the leading run of blanks. Tabs end the run, and with autoindent off the result is 0,
// so newline adds nothing.
CharCount countspaces(const EdData& ed, const absatzt& ap)
{
  if (!ed.config.autoindent) return 0;
  CharCount n = 0;
  while (n < ap.size && ap.cont()[n] == ' ') ++n;
  return n;
}

bool trennzeichen(char ch)
{
  // Codes above 127 would turn negative in a signed char and pass the c <= 32 test as separators.
  const unsigned char c = static_cast<unsigned char>(ch);
  if (c <= 32 || c == 127 || c == 255) return true;
  return std::strchr("!\"'()*+,-./:;<=>?[\\]^{|}~", c) != nullptr && c != 0;
}

// Returns the quote prefix with its trailing blanks, or an empty string. The first '>' must lie at
// offset 0 to 4, and each further one at most four characters behind the last. "> > Text" steps p
// from 0 to 2, finds no other mark within reach and yields "> > "; "Jo> Hi" yields "Jo> ".
std::string getquote(const EdData& ed, const absatzt& ap)
{
  if (!ed.config.quotereflow) return {};
  const std::string_view t = ap.text();
  std::size_t p = t.find('>');
  if (p == std::string_view::npos || p > 4) return {};
  for (;;) {
    std::size_t q = p + 1;
    while (q < t.size() && q <= p + 4 && t[q] != '>') ++q;
    if (q < t.size() && q <= p + 4 && t[q] == '>')
      p = q;
    else
      break;
  }
  ++p;  // p counts the characters now
  while (p < t.size() && t[p] == '>') ++p;
  while (p < t.size() && t[p] == ' ') ++p;
  return std::string(t.substr(0, p));
}

// Logs the three numbers behind a refusal and raises error 2. Callers make this check before they
// change the text, so a refused operation leaves it as it was.
void EdLoop::toolong(CharCount size, CharCount gap)
{
  debuglog("editor", "Absatzgroesse: " + std::to_string(size), 4);
  debuglog("editor", "Luecke: " + std::to_string(gap), 4);
  debuglog("editor", "Grenze: " + std::to_string(maxabslen), 4);
  error(2);
}

// Cuts up to len characters at from, clamped to the paragraph's end; an offset outside the text
// changes nothing. The paragraph is resized, so callers must go on with the returned pointer
// instead of the one they passed.
absatzp EdLoop::absdelete(absatzp ap, CharOffset from, CharCount len, bool delentry)
{
  if (!ap || from < 0 || from >= ap->size) return ap;
  len = std::min(len, ap->size - from);
  if (len < 1) return ap;
  // The copy for the stack has to be taken before the memmove below overwrites these characters.
  if (delentry) adddelentry(allocabsatz(std::string_view(ap->cont() + from, static_cast<std::size_t>(len)), ap->umbruch));
  // With size 10, from 3 and len 4, the characters at 7 to 9 move to 3 to 5 and the size becomes
  // 6.
  std::memmove(ap->cont() + from, ap->cont() + from + len, static_cast<std::size_t>(ap->size - from - len));
  blockabscut(ap, ap, from, len);
  ap = resizeabsatz(ed, ap, ap->size - len);
  ed.modified = true;
  ed.redisplay = true;
  return ap;
}

// Overwrites in place only when insert mode is off and the cursor stands on a character. Otherwise
// the paragraph grows, and a cursor to the right of its end has the space up to it filled with
// blanks.
void EdLoop::zeicheneinfuegen(char c, bool fast)
{
  // The three arrays share one index: a character equal to umlauts[i] is typed as first[i]
  // followed by second[i].
  static constexpr unsigned char umlauts[] = {132, 148, 129, 142, 153, 154, 225};
  static constexpr char first[] = "aouAOUs";
  static constexpr char second[] = "eeeeees";  // the sharp s doubles
  if (ed.ukonv) {
    for (std::size_t i = 0; i < sizeof umlauts; ++i)
      if (static_cast<unsigned char>(c) == umlauts[i]) {
        // The replacements are plain letters that do not occur in umlauts, so the recursion goes
        // one level deep. Each call reads the cursor anew, which puts the second letter behind the
        // first.
        zeicheneinfuegen(first[i], fast);
        zeicheneinfuegen(second[i], fast);
        return;
      }
  }
  rows();
  absatzp ap = actabs(ed);
  const CharOffset wp = workpos(ed);
  const CharCount size = ap->size;
  if (!ed.insertmode && wp < size) {
    ap->cont()[wp] = c;
  } else {
    // For size 5 and cursor offset 8 the gap is 3: the paragraph grows to 9, offsets 5 to 7 become
    // blanks and c lands at 8.
    const CharCount gap = std::max(0, wp - size);
    if (size + gap + 1 > maxabslen) {
      toolong(size, gap);
      return;
    }
    const CharOffset at = std::min(wp, size);
    ap = resizeabsatz(ed, ap, size + gap + 1);
    if (gap > 0) {
      std::memset(ap->cont() + size, ' ', static_cast<std::size_t>(gap));
    } else {
      std::memmove(ap->cont() + at + 1, ap->cont() + at, static_cast<std::size_t>(size - at));
    }
    ap->cont()[at + gap] = c;
    // The blanks count as inserted text too, so places are carried along by gap + 1 and not by 1.
    blockabsinsert(ap, ap, at, gap + 1);
  }
  ed.modified = true;
  ed.redisplay = true;
  if (!fast) korrblockscrolled(false);
  placecursor({ap, wp + 1});
}

// On a character this deletes it; at or behind the paragraph's end it joins the next paragraph on.
// Without a next one there is only the error sound.
void EdLoop::delchar()
{
  rows();
  absatzp ap = actabs(ed);
  const CharOffset wp = workpos(ed);
  if (wp < ap->size) {
    ap = absdelete(ap, wp, 1, false);
    placecursor({ap, wp});
    return;
  }
  absatzp nx = ap->next;
  if (!nx) {
    errsound();
    return;
  }
  // A cursor behind the end keeps its distance as blanks. Directly at the end one blank is put
  // between the two texts, unless the first ends in '-' or '/' or the second begins with a blank:
  // "foo" and "bar" give "foo bar", "foo-" and "bar" give "foo-bar".
  CharCount add = wp - ap->size;
  if (add == 0 && ap->size > 0 && nx->size > 0) {
    const char last = ap->cont()[ap->size - 1];
    if (last != '-' && last != '/' && nx->cont()[0] != ' ') add = 1;
  }
  if (ap->size + nx->size + add >= kRefusedSize) {
    toolong(ap->size + nx->size, add);
    return;
  }
  const std::string q1 = getquote(ed, *ap);
  if (!q1.empty()) {
    const std::string q2 = getquote(ed, *nx);
    // Comparing without outer blanks lets "> " match ">". The second prefix goes, so "> foo" and
    // "> bar" join to "> foo bar"; the blank comes from add, which was settled before this cut.
    if (trim(q1) == trim(q2)) nx = absdelete(nx, 0, static_cast<CharCount>(q2.size()), false);
  }
  const absatzp np = concatblock(ap, add);
  checkblockorder();
  placecursor({np, wp});
}

// Merges ap and its successor into a new paragraph with add blanks between them. The caller makes
// sure that ap->next exists and that the sum stays within the limit. Both old paragraphs are
// freed, so marks, window rows and the window's top must all be moved to np first.
absatzp EdLoop::concatblock(absatzp ap, CharCount add)
{
  const absatzp nx = ap->next;
  const CharCount apsize = ap->size;
  absatzp np = allocabsatz(apsize + add + nx->size);
  std::memcpy(np->cont(), ap->cont(), static_cast<std::size_t>(apsize));
  std::memset(np->cont() + apsize, ' ', static_cast<std::size_t>(add));
  std::memcpy(np->cont() + apsize + add, nx->cont(), static_cast<std::size_t>(nx->size));
  np->umbruch = ap->umbruch;
  const bool firstwasnext = ed.firstpar == nx;
  replaceparagraph(ed, ap, np);
  // Linking past nx is what takes it out of the chain.
  np->next = nx->next;
  if (np->next) np->next->prev = np;
  if (firstwasnext) {
    ed.firstpar = np;
    ed.firstline = 1;
  }
  forplaces([&](position& p) {
    if (p.absatz == ap) {
      p.absatz = np;
    } else if (p.absatz == nx) {
      p.absatz = np;
      // Offset 2 in nx becomes 8 when ap had 5 characters and one blank was added.
      p.offset += apsize + add;
    }
  });
  // The rows hold raw pointers, which would otherwise lead to freed paragraphs until the next
  // redisplay.
  for (disprow& r : ed.dl)
    if (r.absatz == ap || r.absatz == nx) r.absatz = np;
  freeabsatz(ap);
  freeabsatz(nx);
  ed.modified = true;
  ed.redisplay = true;
  return np;
}

// Splits ap at cut, drops delsp characters there and starts the new paragraph with either the
// quote or blanks, so at most one of spaces and qcc may be non-zero. "> foo bar" with cut 5, delsp
// 1 and quote "> " gives "> foo" and "> bar". ap is a reference because resizing may replace the
// caller's pointer.
absatzp EdLoop::breakblock(absatzp& ap, CharOffset cut, CharCount spaces, CharCount qcc, CharCount delsp,
                           std::string_view quote)
{
  const CharOffset restfrom = std::min(ap->size, cut + delsp);
  const CharCount head = spaces + qcc;
  absatzp np = allocabsatz(head + ap->size - restfrom);
  if (qcc > 0)
    std::memcpy(np->cont(), quote.data(), static_cast<std::size_t>(qcc));
  else
    std::memset(np->cont(), ' ', static_cast<std::size_t>(spaces));
  std::memcpy(np->cont() + head, ap->cont() + restfrom, static_cast<std::size_t>(ap->size - restfrom));
  np->umbruch = ap->umbruch;
  // Places within the dropped blanks are first pushed to restfrom, the offset the split below
  // works with; otherwise they would point at characters that neither part keeps.
  forplaces([&](position& p) {
    if (p.absatz == ap && p.offset >= cut) p.offset = std::max(p.offset, restfrom);
  });
  blockabssplit(ap, ap, np, restfrom, head);
  linkafter(ap, np);
  ap = resizeabsatz(ed, ap, cut);
  for (absatzp p : {ap, np})
    if (p->size < ed.rrand - 10) p->umbruch = ed.na_umbruch;
  ed.modified = true;
  ed.redisplay = true;
  return np;
}

void EdLoop::backspace()
{
  rows();
  if (endspaces(ed) == 0) {
    // Deleting to the left is a step left followed by delchar, which also joins when the step ends
    // behind a paragraph's last character. If no step was possible, nothing is deleted.
    if (zeichenlinks()) delchar();
  } else {
    zeichenlinks();
  }
}

// In overwrite mode Enter only moves the cursor to the next line's start. In insert mode it splits
// the paragraph; shifted leaves out the quote but not the indentation.
void EdLoop::newline(bool shifted)
{
  rows();
  if (!ed.insertmode) {
    if (zeileunten()) zeilenanfang();
    return;
  }
  absatzp ap = actabs(ed);
  CharOffset wp = workpos(ed);
  const std::string quote = shifted ? std::string() : getquote(ed, *ap);
  const CharCount ql = static_cast<CharCount>(quote.size());
  // A cursor inside the prefix moves behind it, so that the quote marks are not torn apart. Offset
  // 0 stays, which opens an empty paragraph above the quoted one.
  if (wp > 0 && wp < ql) wp = ql;
  CharCount delsp = 0;
  if (ql > 0 && wp >= static_cast<CharCount>(rtrim(quote).size()))
    while (wp + delsp < ap->size && ap->cont()[wp + delsp] == ' ') ++delsp;
  // The quote is repeated only when text follows the cursor; Enter at the end of a quoted
  // paragraph starts an unquoted one.
  const CharCount qcc = (wp >= ap->size || wp < ql) ? 0 : ql;
  CharCount spaces = qcc == 0 ? countspaces(ed, *ap) : 0;
  // Inside the indentation the rest brings its own blanks: with four leading blanks and the cursor
  // at 2, the new paragraph starts with the remaining two and gets none added.
  if (spaces >= wp) spaces = 0;

  // The new paragraph: the indentation or the quote, then the text from
  // the cursor on (the blanks there dropped behind a quote).
  const absatzp np = breakblock(ap, std::min(wp, ap->size), spaces, qcc, delsp, quote);
  const CharCount head = spaces + qcc;
  checkblockorder();
  placecursor({np, head});
}

void EdLoop::tabulator()
{
  rows();
  const CharOffset wp = workpos(ed);
  // Steps to the next multiple of 8: from offset 10 six columns to 16, from 8 a full eight.
  const CharCount n = 8 - wp % 8;
  if (ed.insertmode) {
    absatzp chain = allocabsatz(std::string(static_cast<std::size_t>(n), ' '), true);
    position endpos;
    insert(chain, endpos);
    // insert leaves the cursor before the new blanks, so it is moved behind them here. A null
    // paragraph means the insert was refused.
    if (endpos.absatz) placecursor(endpos);
  } else {
    for (CharCount i = 0; i < n; ++i) condzeichenrechts();
  }
}

void EdLoop::steuerzeichen()
{
  const char c = getprefixchar('P', false);
  const bool ukonv = ed.ukonv;
  // With the conversion on, a character found in the umlaut table would be typed as two letters;
  // here the code itself has to reach the text.
  ed.ukonv = false;
  zeicheneinfuegen(c);
  ed.ukonv = ukonv;
}

void EdLoop::wortrechtsloeschen()
{
  rows();
  absatzp ap = actabs(ed);
  const CharOffset wp = workpos(ed);
  if (wp >= ap->size) {
    delchar();
    return;
  }
  CharOffset n = wp;
  while (n < ap->size && !trennzeichen(ap->cont()[n])) ++n;
  while (n < ap->size && (ap->cont()[n] == ' ' || ap->cont()[n] == '\t')) ++n;
  // On a separator other than a blank or tab both loops stand still, so at least one character is
  // taken. In "foo, bar" the first call at offset 0 removes "foo", the next one the comma.
  n = std::max(n, wp + 1);
  ap = absdelete(ap, wp, n - wp, true);
  checkblockorder();
  placecursor({ap, wp});
}

void EdLoop::wortlinksloeschen()
{
  rows();
  absatzp ap = actabs(ed);
  const CharOffset wp = workpos(ed);
  if (wp == 0) {
    backspace();
    return;
  }
  // Behind the paragraph's end there is nothing to delete; the cursor only returns to the end.
  if (wp > ap->size) {
    zeilenende();
    return;
  }
  // Runs back over the word and then over the blanks before it: in "foo  bar" with the cursor at
  // 8, n goes to 5 and on to 3, leaving "foo".
  CharOffset n = wp;
  while (n > 0 && !trennzeichen(ap->cont()[n - 1])) --n;
  while (n > 0 && (ap->cont()[n - 1] == ' ' || ap->cont()[n - 1] == '\t')) --n;
  n = std::min(n, wp - 1);
  ap = absdelete(ap, n, wp - n, true);
  checkblockorder();
  placecursor({ap, n});
}

// Takes ap out of the text without freeing it; the caller owns it afterwards. ap needs a
// neighbour, since the window's top moves to the next paragraph's first line or, without one, to
// the previous paragraph's last line.
void EdLoop::unlinkparagraph(absatzp ap)
{
  blockabscut(ap, nullptr, 0, ap->size);
  absatzp nx = ap->next ? ap->next : ap->prev;
  if (ed.root == ap) ed.root = ap->next;
  if (ed.firstpar == ap) {
    ed.firstpar = nx;
    ed.firstline = ap->next ? 1 : alines(*nx, ed.rrand);
  }
  if (ap->prev) ap->prev->next = ap->next;
  if (ap->next) ap->next->prev = ap->prev;
  ap->prev = ap->next = nullptr;
}

void EdLoop::zeileloeschen()
{
  rows();
  // A copy, because the values are still needed after the text has changed.
  const disprow d = ed.dl[static_cast<std::size_t>(ed.scy)];
  absatzp ap = d.absatz;
  const CharOffset next = advance(*ap, d.offset, ed.rrand);
  if (!ap->next || next < ap->size || d.offset > 0) {
    // A display line of a longer paragraph, or the text's last line: its
    // characters go, the paragraph stays.
    ap = absdelete(ap, d.offset, next - d.offset, true);
    checkblockorder();
    placecursor({ap, d.offset});
    zeilenanfang();
    return;
  }
  const absatzp nx = ap->next;
  unlinkparagraph(ap);
  // The empty second paragraph stands for the line break. With it, undelete gets a chain of two,
  // and insert puts the text back as a paragraph of its own instead of melting it into the one at
  // the cursor.
  absatzp tail = allocabsatz(0);
  tail->umbruch = ap->umbruch;
  linkafter(ap, tail);
  adddelentry(ap);
  ed.modified = true;
  ed.redisplay = true;
  checkblockorder();
  placecursor({nx, std::min(workpos(ed), nx->size)});
}

void EdLoop::absatzrechtsloeschen()
{
  rows();
  const absatzp ap = actabs(ed);
  const CharOffset wp = workpos(ed);
  if (wp >= ap->size) return;
  // The cursor needs no new place: wp is now the paragraph's end.
  absdelete(ap, wp, ap->size - wp, true);
  checkblockorder();
}

void EdLoop::undelete()
{
  absatzp chain = getdelentry();
  if (!chain) {
    errsound();
    return;
  }
  insertwithmark(chain, false);
}

// Inserts the chain and marks it as the block. After a refused insert the old marks stay as they
// are.
void EdLoop::insertwithmark(absatzp& chain, bool toend)
{
  rows();
  position endpos;
  insert(chain, endpos);
  if (!endpos.absatz) return;
  rows();
  position start;
  // insert has put the cursor on the first inserted character, so its position serves as the
  // block's begin.
  getposition(ed, start);
  setblock(1, start.absatz, start.offset, kInWindow);
  setblock(2, endpos.absatz, endpos.offset, whereis(endpos.absatz));
  korrblockscrolled(false);
  if (toend) placecursor(endpos, false);
}

// Puts the chain in at the cursor and takes it over in every case: its paragraphs are copied and
// freed, linked into the text, or freed on refusal. endpos is the place behind the inserted text,
// with a null paragraph when nothing went in; the cursor ends at its start.
void EdLoop::insert(absatzp& chain, position& endpos)
{
  endpos = {};
  if (!chain) return;
  rows();
  const absatzp ap = actabs(ed);
  const CharOffset wp = workpos(ed);
  const CharCount size = ap->size;
  const CharCount gap = std::max(0, wp - size);
  const CharOffset at = std::min(wp, size);
  absatzp last = chain;
  while (last->next) last = last->next;
  position start;
  // A single paragraph holds no line break, so it goes into the middle of the current one: "X" at
  // offset 3 of "foobar" gives "fooXbar".
  if (last == chain) {
    if (size + chain->size + gap >= kRefusedSize) {
      toolong(size + chain->size, gap);
      freeblock(chain);
      return;
    }
    absatzp np = allocabsatz(size + gap + chain->size);
    std::memcpy(np->cont(), ap->cont(), static_cast<std::size_t>(at));
    std::memset(np->cont() + at, ' ', static_cast<std::size_t>(gap));
    std::memcpy(np->cont() + at + gap, chain->cont(), static_cast<std::size_t>(chain->size));
    std::memcpy(np->cont() + at + gap + chain->size, ap->cont() + at, static_cast<std::size_t>(size - at));
    np->umbruch = ap->umbruch;
    replaceparagraph(ed, ap, np);
    blockabsinsert(ap, np, at, gap + chain->size);
    endpos = {np, at + gap + chain->size};
    start = {np, at + gap};
    freeblock(chain);
  } else {
    if (size + chain->size >= kRefusedSize || size + last->size >= kRefusedSize) {
      toolong(size + std::max(chain->size, last->size), gap);
      freeblock(chain);
      return;
    }
    // The text before the cursor joins the chain's first paragraph, and its last one takes the
    // text behind the cursor: "X" and "Y" put into "abcd" at 2 give "abX" and "Ycd".
    absatzp nf = allocabsatz(at + gap + chain->size);
    std::memcpy(nf->cont(), ap->cont(), static_cast<std::size_t>(at));
    std::memset(nf->cont() + at, ' ', static_cast<std::size_t>(gap));
    std::memcpy(nf->cont() + at + gap, chain->cont(), static_cast<std::size_t>(chain->size));
    nf->umbruch = ap->umbruch;
    absatzp nl = allocabsatz(last->size + size - at);
    std::memcpy(nl->cont(), last->cont(), static_cast<std::size_t>(last->size));
    std::memcpy(nl->cont() + last->size, ap->cont() + at, static_cast<std::size_t>(size - at));
    nl->umbruch = last->umbruch;
    // The paragraphs between the chain's first and last go in unchanged.
    absatzp midfirst = chain->next != last ? chain->next : nullptr;
    absatzp midlast = midfirst ? last->prev : nullptr;
    replaceparagraph(ed, ap, nf);
    if (midfirst) midfirst->prev = nf;
    // nf has taken over ap's successor, which must be saved before nf->next is pointed at the
    // inserted paragraphs.
    absatzp after = nf->next;
    nf->next = midfirst ? midfirst : nl;
    nl->prev = midfirst ? midlast : nf;
    if (midlast) midlast->next = nl;
    nl->next = after;
    if (after) after->prev = nl;
    blockabssplit(ap, nf, nl, at, last->size);
    endpos = {nl, last->size};
    start = {nf, at + gap};
    // First and last were copied into nf and nl, so only these two are freed; the middle ones now
    // belong to the text.
    chain->next = nullptr;
    freeabsatz(chain);
    freeabsatz(last);
  }
  freeabsatz(ap);
  chain = nullptr;
  ed.modified = true;
  ed.redisplay = true;
  checkblockorder();
  korrblockscrolled(false);
  placecursor(start);
}

// Takes the block out of the text and returns it as a chain the caller owns. Without a shown
// block, with an end mark that does not follow the begin, or with a remainder that is too long, it
// returns null and the text stays unchanged.
absatzp EdLoop::cutblock()
{
  if (!blockshown()) {
    errsound();
    return nullptr;
  }
  rows();
  position cur;
  getposition(ed, cur);
  // Copies, since the marks themselves move while the text is cut.
  const position b = ed.block[1].pos;
  const position e = ed.block[2].pos;
  absatzp chain = nullptr;
  if (b.absatz == e.absatz) {
    const CharCount len = e.offset - b.offset;
    chain = allocabsatz(std::string_view(b.absatz->cont() + b.offset, static_cast<std::size_t>(len)), b.absatz->umbruch);
    // With the begin at 4 and length 3, a cursor at 10 goes to 7 and one at 5, inside the block,
    // to 4.
    if (cur.absatz == b.absatz && cur.offset > b.offset) cur.offset = std::max(b.offset, cur.offset - len);
    const absatzp np = absdelete(b.absatz, b.offset, len, false);
    if (cur.absatz == b.absatz) cur.absatz = np;
  } else {
    // The walk collects the paragraphs wholly inside the block, for the tests below, and also
    // proves that the end paragraph comes after the begin.
    std::unordered_set<const absatzt*> middle;
    const absatzt* q = b.absatz->next;
    for (; q && q != e.absatz; q = q->next) middle.insert(q);
    if (!q) {
      errsound();
      return nullptr;
    }
    const CharCount rest = e.absatz->size - e.offset;
    if (b.offset + rest >= kRefusedSize) {
      toolong(b.offset + rest, 0);
      return nullptr;
    }
    absatzp np = allocabsatz(b.offset + rest);
    std::memcpy(np->cont(), b.absatz->cont(), static_cast<std::size_t>(b.offset));
    std::memcpy(np->cont() + b.offset, e.absatz->cont() + e.offset, static_cast<std::size_t>(rest));
    np->umbruch = b.absatz->umbruch;
    absatzp head = allocabsatz(std::string_view(b.absatz->cont() + b.offset, static_cast<std::size_t>(b.absatz->size - b.offset)),
                               b.absatz->umbruch);
    absatzp tail = allocabsatz(std::string_view(e.absatz->cont(), static_cast<std::size_t>(e.offset)), e.absatz->umbruch);
    absatzp midfirst = b.absatz->next != e.absatz ? b.absatz->next : nullptr;
    absatzp midlast = midfirst ? e.absatz->prev : nullptr;
    const bool firstgone = ed.firstpar == e.absatz || middle.count(ed.firstpar);
    // The remainder takes the place of both, begin and end paragraph.
    np->prev = b.absatz->prev;
    np->next = e.absatz->next;
    if (np->prev) np->prev->next = np;
    if (np->next) np->next->prev = np;
    if (ed.root == b.absatz) ed.root = np;
    if (ed.firstpar == b.absatz) ed.firstpar = np;
    if (firstgone) {
      ed.firstpar = np;
      ed.firstline = 1;
    }
    // The remainder may have fewer display lines than the paragraph it replaces, so the window's
    // first line is held within it.
    ed.firstline = std::min(ed.firstline, alines(*ed.firstpar, ed.rrand));
    head->next = midfirst ? midfirst : tail;
    tail->prev = midfirst ? midlast : head;
    if (midfirst) {
      midfirst->prev = head;
      midlast->next = tail;
    }
    chain = head;
    // Places before the block stay, places inside it fall on the seam, and those behind it keep
    // their distance: with begin offset 4 and end offset 6, offset 9 becomes 7.
    const auto move = [&](position& p) {
      if (p.absatz == b.absatz) {
        p = {np, std::min(p.offset, b.offset)};
      } else if (p.absatz == e.absatz) {
        p = {np, b.offset + std::max<CharOffset>(0, p.offset - e.offset)};
      } else if (middle.count(p.absatz)) {
        p = {np, b.offset};
      }
    };
    forplaces(move);
    // cur is a local copy that forplaces does not reach.
    move(cur);
    freeabsatz(b.absatz);
    freeabsatz(e.absatz);
    recountstartline(ed);
  }
  // Both marks now name the seam, which leaves an empty block.
  ed.block[2] = ed.block[1];
  ed.blockinverse = true;
  ed.modified = true;
  ed.redisplay = true;
  placecursor(cur);
  return chain;
}

void EdLoop::blockloeschen()
{
  if (absatzp chain = cutblock()) adddelentry(chain);
}

void EdLoop::restloeschen()
{
  komplettmarkieren();
  rows();
  const absatzp ap = actabs(ed);
  // Only the begin mark is set here; the end mark stays as komplettmarkieren left it.
  setblock(1, ap, std::min(workpos(ed), ap->size), kInWindow);
  blockloeschen();
}

}  // namespace dunrik::editor
