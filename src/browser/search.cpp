/*
 * Finds messages in the message base and leaves the hits in marked, the list the found view shows.
 * A search form turns the user's entries into the global pattern pat and a SearchRun. A walk over
 * the chosen boards then puts each message to a test: a single header field, the text, or the
 * whole filter form. The tests read whatever record mbase stands on, so a walk has to position it
 * first and a test that deletes a record has to say so. Texts and keys are compared after the same
 * preparetext treatment, which is why pat's options must be set before pat is filled and split
 * into terms.
 */
#include "browser/search.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <vector>

#include "app/boxes.h"
#include "app/boxpar.h"
#include "app/colours.h"
#include "app/extprog.h"
#include "base/appservices.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resets.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "browser/browserhooks.h"
#include "browser/browserstate.h"
#include "browser/reader.h"
#include "browser/searchpattern.h"
#include "browser/view.h"
#include "config/lists/unisel.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/marks.h"
#include "msgbase/references.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"
#include "msgbase/subjects.h"
#include "msgbase/viewstate.h"
#include "msgformat/header.h"
#include "msgformat/nettype.h"
#include "platform/path.h"
#include "ui/boxes.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/keyloop.h"
#include "ui/keys.h"
#include "ui/lister.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "ui/mouse.h"

namespace dunrik {

// Outlives the single search: form entries, histories and counters stay here between calls, so the
// next form opens with the last values. resetsearch puts it back to its initial state.
BrowserSearchState srch;

namespace {

// Longest search text: the width limit of the form fields and the cut for lines taken from the
// history and library files.
constexpr std::size_t kMaxText = 160;

std::string readable(const std::string& name) { return dospath(ownpath + name); }

// The lines of a text file without their line ends; false when it cannot
// be opened.
bool readlines(const std::string& name, std::vector<std::string>& lines)
{
  // Opened as binary, so a CR before the LF stays in the string and is taken off by hand; files
  // with LF and with CR LF read alike.
  std::ifstream f(readable(name), std::ios::binary);
  if (!f) return false;
  for (std::string s; std::getline(f, s);) {
    if (!s.empty() && s.back() == '\r') s.pop_back();
    lines.push_back(std::move(s));
  }
  return true;
}

// Hands over whole arrays, empty slots included, because inithistory puts line i back into slot i.
void writehistory()
{
  // Write errors are not reported: the histories stay in memory.
  replacelines(ownpath + "SEEK.TXT", std::vector<std::string>(srch.history.begin(), srch.history.end()), 0600);
  replacelines(ownpath + "OPTIONS.TXT", std::vector<std::string>(srch.opthist.begin(), srch.opthist.end()), 0600);
}

// Moves text to the top of h: an equal entry (the last one) moves up,
// otherwise the last entry drops out.
template <std::size_t N>
void tohistory(std::array<std::string, N>& h, const std::string& text)
{
  // Without an equal entry the last slot is the one overwritten. With {a,b,c,d}, text c gives top
  // 2 and {c,a,b,d}; text x gives top 3 and {x,a,b,c}.
  std::size_t top = N - 1;
  for (std::size_t i = 0; i < N; ++i)
    if (h[i] == text) top = i;
  // Shifts from the back so that no entry is overwritten before it was copied. text must not refer
  // to an element of h, since the shift would change it before it is stored.
  for (std::size_t i = top; i > 0; --i) h[i] = h[i - 1];
  h[0] = text;
}

// The option letters as lower case (A-Z only).
std::string optlower(const std::string& s)
{
  // Length and positions stay the same, which removefirst relies on, and the umlaut bytes that
  // suche looks for pass unchanged.
  std::string r = s;
  for (char& c : r) c = asciilower(c);
  return r;
}

// Looks in the lowered copy but erases from the original at the same position, so c must be given
// in lower case and also removes its capital. A second occurrence stays.
void removefirst(std::string& s, char c)
{
  const std::size_t p = optlower(s).find(c);
  if (p != std::string::npos) s.erase(p, 1);
}

// A message id for the request file: no blanks and no control characters,
// since the netcall sends it as a command argument.
bool plainmsgid(const std::string& id)
{
  if (id.empty()) return false;
  // The cast keeps bytes above 127 from counting as negative and thus as control characters.
  return std::none_of(id.begin(), id.end(), [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 127; });
}

// --- the run of one search ----------------------------------------------------

struct SearchRun {
  // Which test simplemode makes: empty for the text, "MsgID" or "Betreff" for values from the
  // header, otherwise the name of a database field.
  std::string suchfeld;
  bool spez = false;
  // Indexes into the name lists of the form. bereich: 0 whole base, 1 codes starting with A, 2
  // codes starting with U, 3 marked boards, 4 current board. statb: the cases of filtersfit, 0
  // meaning no condition.
  int bereich = 0, statb = 0;
  char typc = ' ';
  int32_t vondat = 0, bisdat = 0;
  // Limits in bytes, both inclusive.
  int64_t minsize = 0, maxsize = 0;
  // Part of the message that is searched: 0 the body, 1 the header, 2 both.
  int headersuche = 0;
  bool regex = false, check4date = false, holdmarked = false;
  // One bit per header field of the full form: 4 sender, 2 subject, 1 recipient. andmask has the
  // fields that are filled in, ormask those of them that suffice alone.
  uint8_t andmask = 0, ormask = 0;
  std::string betr, user, fidoempf;  // prepared header texts of the full form
  StoreWindows store;
  // A view, not a copy: it belongs to the record in rawrec and is replaced by the next readwindow
  // that reads. rawrec -1 means there is no window.
  std::string_view raw;             // the window of the message read last
  int32_t rawrec = -1;
  std::vector<TermMatcher> terms = std::vector<TermMatcher>(kMaxTerms);
  std::array<bool, kMaxTerms> termset{};  // terms[j] holds term j of pat
  std::vector<char> scratch;
  SearchRegex rx;                   // the check of every term before the walk
  std::array<SearchRegex, kMaxTerms> rxs;
  // Set when an expression does not compile; the walk loops test it and stop.
  bool rxfailed = false;
  bool deleted = false;             // the test deleted the record (the walk is on the next)
  int px = 0, py = 0;               // the progress line
  bool shownote = true;
  bool polling = true;              // Esc is polled during the walk
  // -1 differs from any real count, so the first progress call draws even when nothing has been
  // tested.
  SearchCounts shown{-1, -1};       // the figures on the progress line
  uint32_t ticks = 0;
  std::chrono::steady_clock::time_point nextpoll{};
};

// The progress line, drawn when its figures changed.
void progress(SearchRun& r)
{
  // px stays 0 when no form is open, as in fulltextsearch, and then nothing is drawn.
  if (r.px <= 0) return;
  if (srch.searchcounts.tested == r.shown.tested && srch.searchcounts.found == r.shown.found) return;
  r.shown = srch.searchcounts;
  mausaus();
  attrtxt(col.coldiahigh);
  mwrt(r.px + 6, r.py, strsn(srch.searchcounts.tested, 7));
  mwrt(r.px + 23, r.py, strsn(srch.searchcounts.found, 5));
  mausan();
}

// Every 64 ms during a walk: the progress line, and a look at the
// keyboard for Esc (which flushes the screen). The clock is read every 16
// messages.
void pollbreak(SearchRun& r, bool& brk)
{
  // Counts messages passed, not messages tested: scopewalk calls this for those outside the scope
  // too, so Esc also works through long stretches without a test.
  if ((++r.ticks & 15) != 0) return;
  const auto now = std::chrono::steady_clock::now();
  if (now < r.nextpoll) return;
  r.nextpoll = now + std::chrono::milliseconds(64);
  progress(r);
  if (r.polling) testbrk(brk);
}

// The window of the current message the full-text test looks at, read
// once per message.
bool readwindow(SearchRun& r)
{
  // Several terms may ask for the same message; the record number tells whether its window is
  // already there.
  const int32_t rec = dbrecno(mbase);
  if (r.rawrec == rec) return true;
  // Cleared before reading, so that an early return below does not leave the old window looking
  // current.
  r.rawrec = -1;
  const int32_t s = dbreadintn(mbase, mb_msgsize);
  // A record of size 0 is dropped on the spot. That moves mbase to the following record, and
  // deleted tells the walk not to step again.
  if (s == 0) {
    dbdelete(mbase);
    r.deleted = true;
    return false;
  }
  int32_t w = static_cast<int32_t>(std::min<int64_t>(s, static_cast<int64_t>(kTextWindow)));
  // o is the length of the header, the part before the body. With mb_msgsize 1000 and mb_groesse
  // 800 it is 200: the body search reads 800 bytes from 200, header only reads 200 from 0, both
  // together 1000 from 0.
  int32_t o = s - dbreadintn(mbase, mb_groesse);
  if (r.headersuche == 1) {
    w = o;
    o = 0;
  } else if (r.headersuche == 2) {
    o = 0;
  }
  if (o < 0) return false;
  // The header counts against kTextWindow: w was already capped from the start of the message, so
  // a body search in a long message ends that many bytes after the message's start, not after the
  // body's.
  w = std::min<int32_t>(w - o, static_cast<int32_t>(kTextWindow));
  if (w < 0) return false;
  r.raw = r.store.window(o, w);
  r.rawrec = rec;
  return true;
}

// Term j of pat in the window of the current message.
bool intext(SearchRun& r, int j)
{
  // After a deletion mbase stands on another message, so the remaining terms must not be looked up
  // there.
  if (r.rxfailed || r.deleted) return false;
  if (!readwindow(r)) return false;
  const auto jj = static_cast<std::size_t>(j);
  if (r.regex) {
    if (!r.rxs[jj].set(pat.term(j), pat.igcase)) {
      r.rxfailed = true;
      return false;
    }
    return r.rxs[jj].match(r.raw.data(), r.raw.size());
  }
  // A plain key finds nothing in an empty window.
  if (r.raw.empty()) return false;
  // The matcher is built when its term is first needed and kept for the run; this holds because
  // pat does not change during a walk.
  if (!r.termset[jj]) {
    r.terms[jj].set(pat.term(j), pat.igcase, pat.umlaut);
    r.termset[jj] = true;
  }
  return r.terms[jj].match(r.raw.data(), r.raw.size(), r.scratch);
}

// How the terms combine is left to termloopat, which asks for single terms through the callback;
// the window is read when the first one is asked for.
bool volltextcheck(SearchRun& r)
{
  return termloopat(pat, [&r](int j) { return intext(r, j); });
}

// The cheap conditions of the full form, answered from database fields without opening the
// message. They are ANDed; each failing one ends the test.
bool filtersfit(const SearchRun& r)
{
  const int32_t d = dbreadintn(mbase, mb_origdatum);
  if (smdl(d, r.vondat) || smdl(r.bisdat, d)) return false;
  const int64_t size = dbreadintn(mbase, mb_groesse);
  if (size < r.minsize || size > r.maxsize) return false;
  if (r.typc != ' ') {
    const std::string typ = dbreadnstr(mbase, mb_typ);
    // The type letter is not the whole truth for F and M: a bit in mb_netztyp or mb_flags makes
    // the message fit as well, whatever mb_typ says.
    const bool fit = (!typ.empty() && typ[0] == r.typc) ||
                     (r.typc == 'F' && (dbreadintn(mbase, mb_netztyp) & 0x200)) ||
                     (r.typc == 'M' && (dbreadintn(mbase, mb_flags) & 4));
    if (!fit) return false;
  }
  const int32_t hf = dbreadintn(mbase, mb_halteflags);
  // Cases 1 to 3 look at mb_halteflags (3 accepts either value), 4 and 5 at whether mb_gelesen is
  // zero.
  switch (r.statb) {
    case 1:
    case 2: return hf == r.statb;
    case 3: return hf == 1 || hf == 2;
    case 4: return dbreadintn(mbase, mb_gelesen) == 0;
    case 5: return dbreadintn(mbase, mb_gelesen) != 0;
    default: return true;
  }
}

// The subject, with the header's when the field is full and a longer one
// is wanted.
std::string longsubject(bool wanted)
{
  std::string s = dbreadnstr(mbase, mb_betreff);
  // A field of exactly 40 characters may have been cut, so the header is read just for those. Its
  // subject replaces the field if it is longer.
  if (wanted && s.size() == 40) {
    THeader hd;
    int32_t hds = 0;
    readheader(hd, hds, false);
    if (hds > 1 && hd.betreff.size() > 40) s = hd.betreff;
  }
  return s;
}

// Order matters for speed: database fields first, then the header, the text last. pat and the keys
// in r must already be prepared.
bool fullform(SearchRun& r)
{
  if (!filtersfit(r)) return false;
  const uint8_t nt = static_cast<uint8_t>(dbreadintn(mbase, mb_netztyp) & 0xff);
  std::string subject = longsubject(!srch.srec.betr.empty());
  std::string sender = dbreadnstr(mbase, mb_absender);
  // Where the network type has no usable name field, a lone NUL takes its place, which a typed
  // name does not match.
  std::string name = nteditbrettempf(nt) ? std::string(1, '\0') : dbreadnstr(mbase, mb_name);
  std::string recipient;
  // The recipient stands only in the header, so it is read when asked for. Otherwise recipient
  // stays empty and a filled key counts as not found, which a negated key accepts.
  if (!srch.srec.fidoempf.empty() && ntbrettempf(nt)) {
    THeader hd;
    int32_t hds = 0;
    readheader(hd, hds, false);
    recipient = hd.fido_to;
  }
  // The keys went through the same call in suche; the plain find below works only if both sides
  // were treated alike.
  for (std::string* s : {&subject, &sender, &name, &recipient}) preparetext(*s, pat.igcase, pat.umlaut);
  if (r.andmask) {
    uint8_t foundmask = 0;
    auto in = [](const std::string& key, const std::string& s) { return key.empty() || s.find(key) != std::string::npos; };
    // Found and negated are compared for inequality: the bit is set when the key is found and not
    // negated, or missing and negated.
    if (in(r.betr, subject) != srch.srec.nbetr) foundmask |= 2;
    if ((in(r.user, sender) || in(r.user, name)) != srch.srec.nuser) foundmask |= 4;
    if (in(r.fidoempf, recipient) != srch.srec.nfidoempf) foundmask |= 1;
    // An OR field that fits accepts the message at once, without the text test. Otherwise the
    // remaining filled fields must fit: with andmask 6 and ormask 4 a matching sender is enough,
    // else the masked value must equal 2, the subject.
    if (foundmask & r.ormask) return true;
    if ((foundmask & r.andmask) != (r.andmask & ~r.ormask)) return false;
  }
  if (!srch.srec.txt.empty() && !volltextcheck(r)) return false;
  return true;
}

bool simplemode(SearchRun& r)
{
  // Option l limits the search to what the current read mode shows: unread messages in mode 1,
  // from mode 2 on those received since readdate. The date is not checked in the message view.
  if (r.check4date && readmode > 0) {
    if (readmode == 1 && dbreadintn(mbase, mb_gelesen) > 0) return false;
    if (readmode >= 2 && aktdispmode != kViewMessages && smdl(dbreadintn(mbase, mb_empfdatum), readdate))
      return false;
  }
  if (r.suchfeld.empty()) return volltextcheck(r);
  std::string text;
  // stricmp answers true for equal texts, unlike the C function of a similar name.
  if (stricmp(r.suchfeld, "MsgID")) {
    THeader hd;
    int32_t hds = 0;
    readheader(hd, hds, false);
    text = hd.msgid;
  } else if (stricmp(r.suchfeld, "Betreff")) {
    text = longsubject(true);
  } else {
    text = dbreadstr(mbase, r.suchfeld);
    const uint8_t nt = static_cast<uint8_t>(dbreadintn(mbase, mb_netztyp) & 0xff);
    // A sender search looks at address and name in one string, so either may match.
    if (stricmp(r.suchfeld, "Absender") && !nteditbrettempf(nt)) text += dbreadnstr(mbase, mb_name);
  }
  preparetext(text, pat.igcase, pat.umlaut);
  return fieldmatch(pat, text);
}

void testmsg(SearchRun& r)
{
  r.deleted = false;
  ++srch.searchcounts.tested;
  const bool hit = r.spez ? fullform(r) : simplemode(r);
  // A hit worked out while the record was deleted is dropped, since marking would mark its
  // successor.
  if (hit && !r.deleted) {
    // A full list still counts: found can exceed the number of marked messages.
    if (static_cast<int>(marked.size()) < maxmark) msgaddmark();
    ++srch.searchcounts.found;
  }
}

// The messages of one board or mailbox code, in index 1 order.
void testbrett(SearchRun& r, const std::string& code, bool& brk)
{
  // Index 2 is used just to land on a starting record. The walk goes on from there in index 1
  // order, and simplemode still sorts out the messages already read.
  if (r.check4date && readmode == 1) {
    dbsetindex(mbase, 2);
    dbseek(mbase, 2, code + '\0');
    dbsetindex(mbase, 1);
  } else if (r.check4date && readmode >= 2) {
    // Starts at readdate within the board and so skips the older messages without testing them.
    dbseek(mbase, 1, code + dblongstr(readdate));
  } else {
    dbseek(mbase, 1, code);
  }
  // The comparison of mb_brett ends the walk at the board's last message and also covers a seek
  // that found nothing. Index 1 must be active, which scopewalk sees to.
  while (!dbeof(mbase) && !brk && !r.rxfailed && dbreadnstr(mbase, mb_brett) == code) {
    testmsg(r);
    if (!r.deleted) dbnext(mbase);
    pollbreak(r, brk);
  }
}

void scopewalk(SearchRun& r, bool& brk)
{
  const uint16_t ix = dbgetindex(mbase);
  // The wide scopes read the base in record order and tell boards from mailboxes by the first
  // letter of the code. This walk ends once maxmark messages are marked.
  if (r.bereich <= 2) {
    dbsetindex(mbase, 0);
    dbgotop(mbase);
    while (!dbeof(mbase) && static_cast<int>(marked.size()) < maxmark && !brk && !r.rxfailed) {
      // testmsg resets the flag for messages in scope only. Left set from an earlier deletion, it
      // would keep an out-of-scope message from being stepped over and the loop would not advance.
      r.deleted = false;
      bool inscope = r.bereich == 0;
      if (!inscope) {
        const std::string code = dbreadnstr(mbase, mb_brett);
        const char c = code.empty() ? ' ' : code[0];
        inscope = (r.bereich == 1 && c == 'A') || (r.bereich == 2 && c == 'U');
      }
      if (inscope) testmsg(r);
      if (!r.deleted) dbnext(mbase);
      pollbreak(r, brk);
    }
  } else {
    dbsetindex(mbase, 1);
    const int8_t dm = static_cast<int8_t>(aktdispmode);
    if (r.bereich == 3) {
      // What bmarked holds depends on the view: record numbers of ubase in views 1 to 9, of bbase
      // in the board views. From kViewMarked on there are no marked boards to search.
      if (dm < kViewMarked) {
        for (std::size_t i = 0; i < bmarked.size() && !brk; ++i) {
          if (dm >= 1 && dm <= 9) {
            dbgo(ubase, bmarked[i]);
            testbrett(r, mbrettd('U', ubase), brk);
          } else {
            dbgo(bbase, bmarked[i]);
            const std::string name = dbreadnstr(bbase, bb_brettname);
            testbrett(r, mbrettd(name.empty() ? 'A' : name[0], bbase), brk);
          }
        }
      }
    } else if (dm == kViewBoardPick || dm == kViewBoards) {
      // The current board comes from the record the board list stands on, in the message view from
      // bs._dispspec. At the end of a list there is nothing to search.
      const std::string name = dbeof(bbase) ? std::string() : dbreadnstr(bbase, bb_brettname);
      if (!name.empty()) testbrett(r, mbrettd(name[0], bbase), brk);
    } else if (dm >= 1 && dm <= 4) {
      if (!dbeof(ubase)) testbrett(r, mbrettd('U', ubase), brk);
    } else if (dm == kViewMessages) {
      testbrett(r, bs._dispspec, brk);
    } else {
      // This view has no current board. The user has been told so, hence shownote keeps suche from
      // adding its own note.
      boxes::hinweis(getres2(441, 17));
      r.shownote = false;
    }
  }
  dbsetindex(mbase, ix);
}

// The found list (view 11) keeps the messages that match.
void filterfound(SearchRun& r, bool& brk)
{
  // testmsg appends to marked, so the old list is copied and marked is refilled from it.
  const std::vector<markrec> saved = marked;
  marked.clear();
  std::size_t i = 0;
  for (; i < saved.size() && !brk && !r.rxfailed; ++i) {
    if (dbdeleted(mbase, saved[i].recno)) continue;
    dbgo(mbase, saved[i].recno);
    testmsg(r);
    pollbreak(r, brk);
  }
  // What a break leaves untested stays in the list.
  if (i < saved.size()) msgaddmarks(std::vector<markrec>(saved.begin() + static_cast<std::ptrdiff_t>(i), saved.end()));
  aufbau = true;
  // A filter that leaves nothing gives the old list back instead of an empty view.
  if (marked.empty() && !saved.empty()) {
    boxes::hinweis(getres2(441, 18));
    marked = saved;
  }
}

// Puts the ids into the request file of a server the user picks.
void addmsgid(const std::string& text)
{
  // Offered after a message-id search without a hit. The error box covers both an id that
  // plainmsgid refuses and a file that could not be written.
  if (!readjn(getres2(736, 14), true)) return;
  const std::string box = unisel(kListBoxen, false, defaultbox);
  if (box.empty()) return;
  if (!addrequestids(ownpath + getserverfilename(box, ".MID"), text)) boxes::fehler(getres2(441, 22));
}

// The field completion of the scope names.

bool testbrettscope(std::string& s)
{
  if (s.size() == 1 && lastkey != keybs) {
    // Completes a single typed letter to the scope name beginning with it. Counting down lets the
    // lowest index win when names share a letter; entry 0 is not offered. After backspace nothing
    // is completed, or the field could not be emptied.
    for (int i = 4; i >= 1; --i)
      if (!srch.bera[i].empty() && asciiupper(srch.bera[i][0]) == asciiupper(s[0])) s = srch.bera[i];
  }
  if (s.size() > 1) _keyboard(keyend);
  return true;
}

void seek_cutspace(std::string& s)
{
  // The text fields keep their blanks, as they can be part of a search; a blank alone counts as no
  // entry.
  if (s == " ") s.clear();
}

// Index into srch.bera that suits the current view; marked boards or mailboxes take precedence
// over the whole group.
int presetscope()
{
  switch (aktdispmode) {
    case -1:
    case 0: return bmarked.empty() ? 1 : 3;
    case 1:
    case 2:
    case 3:
    case 4: return bmarked.empty() ? 2 : 3;
    case 10: return 4;
    default: return 0;
  }
}

// Compares from entry 1 on and answers 0 for an unknown name, so a mistyped choice falls back to
// the first entry, the one without restriction.
int nameindex(const std::string& name, const std::string* names, int hi)
{
  int r = 0;
  for (int i = 1; i <= hi; ++i)
    if (stricmp(names[i], name)) r = i;
  return r;
}

// "dd.mm.yy" and a time to the packed date.
int32_t formdate(const std::string& d, const char* hhmm)
{
  if (d.size() < 8) return 0;
  // "24.12.98" with "2359" becomes "9812242359". The form gives the lower date "0000" and the
  // upper one "2359", so that the last day is included.
  return ixdat(d.substr(6, 2) + d.substr(3, 2) + d.substr(0, 2) + hhmm);
}

void addhistorysel(bool text)
{
  if (text) {
    for (const std::string& h : srch.history)
      if (!h.empty()) mappsel(false, h);
  } else {
    for (const std::string& h : srch.opthist)
      if (!h.empty()) mappsel(false, h);
  }
}

}  // namespace

bool addrequestids(const std::string& fn, const std::string& text)
{
  // All ids are split off and checked before the file is touched: one unusable id returns false
  // and leaves the file as it was.
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    // Without a further blank find gives npos, which min turns into the end of the text, so the
    // last id needs no blank after it.
    const std::size_t j = std::min(text.find(' ', i), text.size());
    ids.push_back(text.substr(i, j - i));
    if (!plainmsgid(ids.back())) return false;
    i = j;
  }
  std::vector<std::string> lines;
  // A missing file is no error; the list then starts empty.
  if (std::ifstream f{dospath(fn), std::ios::binary}) {
    for (std::string s; std::getline(f, s);) {
      if (!s.empty() && s.back() == '\r') s.pop_back();
      if (!trim(s).empty()) lines.push_back(s);
    }
  }
  for (const std::string& id : ids) {
    // New ids join lines at once, so this also catches an id given twice in text. Case is ignored.
    const bool known = std::any_of(lines.begin(), lines.end(), [&id](const std::string& s) { return stricmp(s, id); });
    if (!known) lines.push_back(id);
  }
  std::stable_sort(lines.begin(), lines.end(),
                   [](const std::string& a, const std::string& b) { return upper437(a) < upper437(b); });
  return replacelines(fn, lines, 0600);
}

// --- history -------------------------------------------------------------------

void inithistory()
{
  std::vector<std::string> lines;
  // Without SEEK.TXT the function ends here and the options history is not read either. A file
  // with fewer lines than slots clears the rest.
  if (!readlines("SEEK.TXT", lines)) return;
  for (std::size_t i = 0; i < srch.history.size(); ++i)
    srch.history[i] = i < lines.size() ? lines[i].substr(0, kMaxText) : std::string();
  lines.clear();
  if (!readlines("OPTIONS.TXT", lines)) return;
  for (std::size_t i = 0; i < srch.opthist.size(); ++i) srch.opthist[i] = i < lines.size() ? lines[i].substr(0, 8) : std::string();
}

void checkhistory(const std::string& text)
{
  // After a choice of several library texts, seekmenu has already arranged the history; adding the
  // field's text would disturb that order.
  if (text.empty() || srch.history_changed) return;
  tohistory(srch.history, text);
  tohistory(srch.opthist, srch.suchopt);
  writehistory();
}

// Lets the user pick from the text library and returns the choice in s, empty after Esc. One line
// goes straight into the field; several marked lines go into the history and make suche show its
// form again.
void seekmenu(std::string& s)
{
  s.clear();
  std::vector<std::string> lines;
  if (!readlines("SEEKLIB.TXT", lines)) return;
  int x = 0, y = 0;
  selbox(72, 12, getres2(441, 21), x, y, true);
  TLister list(static_cast<uint8_t>(x + 1), static_cast<uint8_t>(x + 70), static_cast<uint8_t>(y + 1),
               static_cast<uint8_t>(y + 10), 0, "/NS/SB/DM/S/M/");
  listboxcol(list);
  list.setarrows(static_cast<uint8_t>(x + 71), static_cast<uint8_t>(y + 1), static_cast<uint8_t>(y + 10),
                 col.colselrahmen, col.colselrahmen, '\xB3');
  for (const std::string& l : lines) list.addline(l.substr(0, kMaxText));
  // E opens the library in the editor. The list in memory is then out of date, so the key is
  // turned into Esc to close it, and a further key is pushed for the form.
  list.FOnKeyPressed = [](TLister&, taste& t) {
    if (t == taste("e") || t == taste("E")) {
      editfile(ownpath + "SEEKLIB.TXT", false, false, false, 0, false);
      t = keyesc;
      pushkey(taste{'\0', '\x55'});
    }
  };
  const bool esc = list.show();
  // Empty lines and lines beginning with a blank are not accepted as search texts.
  auto usable = [](const std::string& l) { return !l.empty() && l[0] != ' '; };
  if (!esc && list.fselcount == 0) {
    s = list.getselection();
    if (!s.empty() && s[0] == ' ') s.clear();
  } else if (!esc) {
    std::vector<std::string> take;
    for (std::string l = list.firstmarked(); l != TLister::endmarker && take.size() < 15; l = list.nextmarked())
      if (usable(l)) take.push_back(l);
    const std::size_t n = std::min<std::size_t>(take.size(), 14);
    // Makes room for n texts: with three taken, slots 14 down to 3 receive 11 down to 0, then 0 to
    // 2 are filled. The test j < 15 ends the loop when n is 0 and the unsigned j wraps below zero.
    // With 15 taken, n is 14 and the next loop overwrites all fifteen slots.
    for (std::size_t j = 14; j >= n && j < 15; --j) srch.history[j] = srch.history[j - n];
    for (std::size_t j = 0; j < take.size() && j <= n && j < 15; ++j) srch.history[j] = take[j];
    s = srch.history[0];
    // Tells checkhistory to leave the lists alone and suche to open the form once more before it
    // searches.
    srch.history_changed = true;
    pushkey(taste(1, '\x0a'));
  }
  boxes::closebox();
  if (esc) s.clear();
}

// --- the search -------------------------------------------------------------------

bool suche(const std::string& anztxt, const std::string& suchfeld, const std::string& autosuche)
{
  // suchfeld selects the form: "*" the full one, "#" one that only sets up pat, "MsgID" one for
  // message ids, otherwise one text field for a header field or, when empty, the message text. A
  // filled autosuche answers the form by itself. False means cancelled, failed or nothing found.
  for (int i = 0; i <= 4; ++i) srch.bera[static_cast<std::size_t>(i)] = getres2(442, i);
  std::array<std::string, 6> stata;
  for (int i = 0; i <= 5; ++i) stata[static_cast<std::size_t>(i)] = getres2(442, 10 + i);
  std::array<std::string, 5> typa;
  for (int i = 0; i <= 4; ++i) typa[static_cast<std::size_t>(i)] = getres2(442, 20 + i);
  // A leading '*' marks options not set up yet: the first search puts in the defaults and loads
  // the histories.
  if (!srch.suchopt.empty() && srch.suchopt[0] == '*') {
    srch.suchopt = "au";
    inithistory();
  }
  if (srch.srec.status.empty()) srch.srec.status = stata[0];
  if (srch.srec.typ.empty()) srch.srec.typ = typa[0];
  const bool spez = suchfeld == "*";
  const bool midmode = suchfeld == "MsgID";
  bool mid_teilstring = false;  // the message-id search takes part of an id
  const bool patonly = suchfeld == "#";
  std::string scope = srch.bera[static_cast<std::size_t>(presetscope())];
  maskshiftf2(seekmenu, 534);

  // Comes round again when an option merely did some housekeeping or the history was rearranged;
  // other outcomes return.
  for (;;) {
    maskseekmenu = spez ? 4 : 1;
    std::string text;
    int x = 0, y = 0, e = 0;
    bool brk = false;
    if (!spez) {
      boxes::dialog(51, 7, getreps2(441, 1, anztxt), x, y);
      // A reference into the stored form, so the entry is there again at the next search of the
      // same kind.
      std::string& field = suchfeld == "Betreff"    ? srch.srec.betr
                           : suchfeld == "Absender" ? srch.srec.user
                           : midmode                ? srch.srec.mid
                                                    : srch.srec.txt;
      text = autosuche.empty() ? field : autosuche;
      maddstring(3, 2, getres2(441, 2), text, 32, static_cast<int32_t>(kMaxText), range(' ', 255));
      mnotrim();
      addhistorysel(true);
      mhnr(530);
      mset3proc(seek_cutspace);
      maddstring(3, 4, getres2(441, 3), srch.suchopt, 8, 8, "");
      addhistorysel(false);
      maddstring(31, 4, getres2(441, 4), scope, 8, 8, "");
      for (const std::string& b : srch.bera) mappsel(true, b);
      mset1func(testbrettscope);
      // The found list is filtered as a whole, and "#" does not search, so the scope has no
      // meaning in either case.
      if (aktdispmode == kViewMarked || patonly) mdisable();
      if (midmode) {
        mid_teilstring = false;
        maddbool(3, 6, getres2(442, 25), mid_teilstring);
        // Whole ids are looked up directly and need no scope. Field 3, the scope, opens only when
        // the search for part of an id is chosen.
        mset1func([](std::string& s) {
          setfieldenable(3, aktdispmode != kViewMarked && !s.empty() && s[0] == yesno[0]);
          return true;
        });
        setfieldenable(3, false);
      }
      // The key is queued before readmask reads, so the form closes without the user.
      if (!autosuche.empty()) _keyboard(keypgdn);
      readmask(brk);
      maskseekmenu = 0;
      closemask();
      seek_cutspace(text);
      checkhistory(text);
      if (!brk) {
        // Only the remembered value is normalised; this search goes on with text as it was typed.
        if (suchfeld == "Betreff") {
          std::string b = text;
          recount(b);
          srch.srec.betr = b;
        } else if (suchfeld == "Absender") {
          srch.srec.user = userform(text);
        } else {
          field = text;
        }
        if (text.empty()) {
          boxes::closebox();
          return false;
        }
      }
    } else {
      // Negation is kept as a flag but shown as a leading '~'. It is put back before the form
      // opens; scantilde separates the two again afterwards.
      for (auto [s, n] : {std::pair{&srch.srec.betr, srch.srec.nbetr}, {&srch.srec.user, srch.srec.nuser}, {&srch.srec.fidoempf, srch.srec.nfidoempf}})
        if (n && (s->empty() || (*s)[0] != '~')) *s = "~" + *s;
      // One more row when a network with a recipient field is in use; the rows below shift by e.
      e = ntbrettempfused() ? 1 : 0;
      boxes::dialog(53, 12 + e, getreps2(441, 1, anztxt), x, y);
      srch.srec.typ = typa[static_cast<std::size_t>(nameindex(srch.srec.typ, typa.data(), 4))];
      srch.srec.status = stata[static_cast<std::size_t>(nameindex(srch.srec.status, stata.data(), 5))];
      // The field has five digits. The stored "no limit" of 1048575 therefore shows as 99999, and
      // 99999 is turned back into it after the form.
      int32_t biskb = std::min<int32_t>(srch.srec.biskb, 99999);
      maddtext(48, 1, "OR", 0);
      maddstring(3, 2, getres2(441, 6), srch.srec.user, 30, static_cast<int32_t>(kMaxText), "");
      mhnr(630);
      maddstring(3, 3, getres2(441, 7), srch.srec.betr, 30, static_cast<int32_t>(kMaxText), "");
      mnotrim();
      mset3proc(seek_cutspace);
      if (e) maddstring(3, 4, getres2(441, 9), srch.srec.fidoempf, 30, static_cast<int32_t>(kMaxText), "");
      maddstring(3, 4 + e, getres2(441, 8), srch.srec.txt, 35, static_cast<int32_t>(kMaxText), "");
      addhistorysel(true);
      mnotrim();
      mset3proc(seek_cutspace);
      maddbool(46, 2, "", srch.srec.or_user);
      mhnr(640);
      maddbool(46, 3, "", srch.srec.or_betr);
      if (e) maddbool(46, 4, "", srch.srec.or_fidoempf);
      maddform(3, 6 + e, getres2(441, 10), srch.srec.vondat, "  .  .  ", "0123456789");
      mhnr(634);
      maddform(3, 7 + e, getres2(441, 11), srch.srec.bisdat, "  .  .  ", "0123456789");
      mhnr(634);
      // The unit stands one column behind the size fields, whatever the
      // labels' length.
      const int32_t kbx = 30 + static_cast<int32_t>(getres2(441, 19).size()) + 8;
      maddint(30, 6 + e, getres2(441, 19), srch.srec.vonkb, 6, 5, 0, 99999);
      mhnr(635);
      maddtext(kbx, 6 + e, getres(14), 0);
      maddint(30, 7 + e, getres2(441, 20), biskb, 6, 5, 0, 99999);
      mhnr(635);
      maddtext(kbx, 7 + e, getres(14), 0);
      maddstring(3, 9 + e, getres2(441, 12), srch.srec.typ, 8, 9, "");
      for (const std::string& t : typa) mappsel(true, t);
      maddstring(3, 10 + e, getres2(441, 13), srch.srec.status, 8, 8, "");
      for (const std::string& t : stata) mappsel(true, t);
      maddstring(30, 9 + e, getres2(441, 14), scope, 8, 8, "");
      for (const std::string& b : srch.bera) mappsel(true, b);
      mset1func(testbrettscope);
      if (aktdispmode == kViewMarked) mdisable();
      maddstring(30, 10 + e, getres2(441, 15), srch.suchopt, 8, 8, "");
      addhistorysel(false);
      readmask(brk);
      maskseekmenu = 0;
      closemask();
      srch.srec.biskb = biskb;
      text = srch.srec.txt;
      checkhistory(text);
    }
    if (brk) {
      boxes::closebox();
      return false;
    }

    // New for each pass, so no matcher or window from an earlier pattern is carried over.
    SearchRun r;
    r.suchfeld = suchfeld;
    r.spez = spez;
    if (spez) {
      // The bit values must agree with those fullform puts into its foundmask.
      r.andmask = static_cast<uint8_t>((srch.srec.user.empty() ? 0 : 4) | (srch.srec.betr.empty() ? 0 : 2) |
                                       (srch.srec.fidoempf.empty() ? 0 : 1));
      if (srch.srec.user.empty()) srch.srec.or_user = false;
      if (srch.srec.betr.empty()) srch.srec.or_betr = false;
      if (srch.srec.fidoempf.empty()) srch.srec.or_fidoempf = false;
      r.ormask = static_cast<uint8_t>((srch.srec.or_user ? 4 : 0) | (srch.srec.or_betr ? 2 : 0) | (srch.srec.or_fidoempf ? 1 : 0));
      // If each filled field were an OR field, fullform's last comparison would be 0 against 0 and
      // accept everything. Taking off the lowest bit makes that field the required one: 6 becomes
      // 4, so the sender suffices, else the subject must fit. A single field, 4, becomes 0.
      if (r.ormask && r.ormask == r.andmask) r.ormask = static_cast<uint8_t>(r.ormask & (r.ormask - 1));
    }
    const std::string opts = optlower(srch.suchopt);
    // Option u includes i.
    pat.igcase = hasopt(opts, 'i') || hasopt(opts, 'u');
    pat.umlaut = hasopt(opts, 'u');
    // An umlaut typed among the options (ä, ö or ü in code page 437) works like u. The i is also
    // written into the field if there is room for it.
    if (opts.find_first_of("\x84\x94\x81") != std::string::npos) {
      pat.umlaut = true;
      if (!pat.igcase) {
        if (srch.suchopt.size() < 8) srch.suchopt += 'i';
        pat.igcase = true;
      }
    }
    r.regex = hasopt(opts, 'r');
    r.check4date = hasopt(opts, 'l');
    r.holdmarked = hasopt(opts, 'm');
    r.headersuche = hasopt(opts, 'g') ? 2 : hasopt(opts, 'h') ? 1 : 0;
    if (hasopt(opts, 's')) {
      // The letter is removed first, or the form shown next would carry out the same command
      // again. Slot 0, the latest text, survives.
      removefirst(srch.suchopt, 's');
      for (std::size_t i = 1; i < srch.history.size(); ++i) srch.history[i].clear();
      writehistory();
      boxes::closebox();
      continue;
    }
    // Option k adds the text to the library that seekmenu offers, then returns to the form without
    // searching.
    if (hasopt(opts, 'k')) {
      removefirst(srch.suchopt, 'k');
      if (!trim(text).empty()) {
        std::ofstream lib(dospathnew(ownpath + "SEEKLIB.TXT"), std::ios::binary | std::ios::app);
        lib << text << "\r\n";
      }
      boxes::closebox();
      continue;
    }
    r.bereich = nameindex(scope, srch.bera.data(), 4);
    r.statb = nameindex(srch.srec.status, stata.data(), 5);
    if (spez) {
      srch.srec.user = userform(srch.srec.user);
      for (auto [s, n] : {std::pair{&srch.srec.betr, &srch.srec.nbetr}, {&srch.srec.user, &srch.srec.nuser}, {&srch.srec.fidoempf, &srch.srec.nfidoempf}}) {
        // Prepared before the '~' is taken off; from here on the keys are bare and the flag
        // carries the negation.
        preparetext(*s, pat.igcase, pat.umlaut);
        scantilde(*s, *n);
      }
      r.betr = srch.srec.betr;
      r.user = srch.srec.user;
      r.fidoempf = srch.srec.fidoempf;
      const int ti = nameindex(srch.srec.typ, typa.data(), 4);
      // Position i belongs to entry i of typa; the blank at 0 means any type. The order must
      // follow that of the resource texts.
      r.typc = " TBFM"[ti];
      r.vondat = formdate(srch.srec.vondat, "0000");
      r.bisdat = formdate(srch.srec.bisdat, "2359");
      if (srch.srec.biskb == 99999) srch.srec.biskb = 1048575;
      r.minsize = int64_t{srch.srec.vonkb} * 1024;
      // The added 1023 includes the whole last kilobyte: from 1 to 1 KB accepts 1024 to 2047
      // bytes.
      r.maxsize = int64_t{srch.srec.biskb} * 1024 + 1023;
    }
    // Regular expressions reach the library as they were typed.
    pat.sst = text;
    // Field searches do not use expressions, so for them option r leaves the text to be prepared
    // as usual.
    const bool textrx = r.regex && (suchfeld.empty() || spez);
    if (!textrx) preparetext(pat.sst, pat.igcase, pat.umlaut);
    const std::size_t before = marked.size();

    // The caller gets just the finished pattern in pat; marked and the message base stay
    // untouched.
    if (patonly) {
      check_seekmode(pat, srch.suchopt);
      boxes::closebox();
      return true;
    }
    bool brk2 = false;
    if (midmode && !mid_teilstring) {
      if (!r.holdmarked) marked.clear();
      // A pattern of its own with the text as typed, because pat.sst has been prepared and may no
      // longer equal the id. getbezug finds the record without a walk; 0 means unknown.
      SearchPattern ids;
      ids.sst = text;
      check_seekmode(ids, srch.suchopt);
      for (int j = 0; j < ids.suchanz; ++j) {
        const int32_t rec = getbezug(ids.term(j));
        if (rec != 0) {
          dbgo(mbase, rec);
          msgaddmark();
        }
      }
    } else {
      if (srch.history_changed) {
        srch.history_changed = false;
        boxes::closebox();
        continue;
      }
      check_seekmode(pat, srch.suchopt);
      // An expression that does not compile ends the search before the walk.
      for (int j = 0; textrx && j < pat.suchanz && !r.rxfailed; ++j) r.rxfailed = !r.rx.set(pat.term(j), pat.igcase);
      r.px = x + 2;
      r.py = spez ? y + 11 + e : y + 5;
      attrtxt(col.coldialog);
      mwrt(r.px, r.py, getres2(441, 16));
      if (aktdispmode != kViewMarked && !r.holdmarked) marked.clear();
      srch.searchcounts = {};
      // The walk moves mbase, so the user's message is remembered and restored afterwards, unless
      // the walk itself deleted it.
      const int32_t rec = dbeof(mbase) ? 0 : dbrecno(mbase);
      // A text without terms finds nothing: no walk.
      if (!r.rxfailed && (spez || pat.suchanz > 0)) {
        if (aktdispmode == kViewMarked)
          filterfound(r, brk2);
        else
          scopewalk(r, brk2);
      }
      progress(r);
      if (rec > 0 && !dbdeleted(mbase, rec)) dbgo(mbase, rec);
      if (r.rxfailed) {
        boxes::closebox();
        boxes::fehler(r.rx.error());
        aufbau = true;
        return false;
      }
    }
    boxes::closebox();
    // With option m the old hits are still in marked, so success is measured by whether the list
    // has grown.
    if (marked.empty() || (r.holdmarked && marked.size() == before)) {
      if (r.shownote) {
        if (midmode)
          addmsgid(text);
        else
          boxes::hinweis(getres2(441, 18));
      }
      aufbau = true;
      return false;
    }
    boxes::signal();
    return true;
  }
}

// --- subject and resubmission --------------------------------------------------------

namespace {

// Makes subjects comparable by plain equality. The limit of 2 * size + 1 leaves room for letters
// that the conversion turns into two.
std::string subjectkey(std::string s)
{
  recount(s);
  s = trim(s);
  ukonvstr(s, static_cast<int>(2 * s.size() + 1));
  for (char& c : s) c = asciiupper(c);
  return s;
}

}  // namespace

void betreffsuche()
{
  boxes::moment();
  // Key and board code must be read before the seek leaves the current message. Other boards are
  // not searched.
  const std::string key = subjectkey(dbreadnstr(mbase, mb_betreff));
  const std::string code = dbreadnstr(mbase, mb_brett);
  dbsetindex(mbase, 1);
  dbseek(mbase, 1, code);
  marked.clear();
  while (!dbeof(mbase) && dbreadnstr(mbase, mb_brett) == code) {
    if (subjectkey(dbreadnstr(mbase, mb_betreff)) == key) msgaddmark();
    dbnext(mbase);
  }
  boxes::closebox();
  boxes::signal();
  if (!marked.empty()) select(kViewMarked);
  aufbau = true;
}

void suchewiedervorlage()
{
  marked.clear();
  int x = 0, y = 0;
  boxes::msgbox(33, 5, "", x, y);
  const std::string label = getres(443);
  mwrt(x + 2, y + 1, label);
  // At least 1, because the percentage divides by it.
  const int32_t nn = std::max<int32_t>(1, dbreccount(bbase) + dbreccount(ubase));
  int32_t n = 0;
  bool brk = false;
  const uint16_t mix = dbgetindex(mbase);
  dbsetindex(mbase, 1);
  // Waiting messages are told by their flag; the walk visits every
  // message of each board and address-book mailbox.
  auto walk = [&](DB d, bool users) {
    const uint16_t ix = dbgetindex(d);
    if (users) {
      dbsetindex(d, 2);
      // Starts behind entries whose key sorts below the character 1. They still count in nn, so
      // the display may end short of 100.
      dbseek(d, 2, std::string(1, '\x01'));
    } else {
      dbsetindex(d, 1);
      dbgotop(d);
    }
    while (!dbeof(d) && !brk) {
      ++n;
      attrtxt(col.colmboxhigh);
      // Written over the label's own last columns. n runs on through both walks: 3 of 7 entries
      // shows 42.
      mwrt(x + 2 + static_cast<int>(label.size()) - 5, y + 1, strsn(n * 100 / nn, 3));
      const std::string name = users ? std::string("U") : dbreadnstr(d, bb_brettname);
      if (!name.empty()) {
        const std::string code = mbrettd(name[0], d);
        dbseek(mbase, 1, code);
        while (!dbeof(mbase) && dbreadnstr(mbase, mb_brett) == code) {
          if (dbreadintn(mbase, mb_unversandt) & 8) msgaddmark();
          dbnext(mbase);
        }
      }
      dbnext(d);
      // Esc is looked for once per board, so a board already begun is finished.
      testbrk(brk);
    }
    dbsetindex(d, ix);
  };
  walk(ubase, true);
  if (!brk) walk(bbase, false);
  dbsetindex(mbase, mix);
  boxes::closebox();
  // After a break the view does not change, though marked holds what was found up to then.
  if (brk) return;
  if (marked.empty()) {
    boxes::hinweis(getres2(441, 18));
  } else {
    boxes::signal();
    select(kViewMarked);
  }
}

// The text search without form or keyboard. The defaults of SearchRun select the whole base and
// the body, and no progress line. Returns the number of hits, or -1 when an expression did not
// compile, which shows when the first message is tested. marked and pat are overwritten.
int32_t fulltextsearch(const std::string& text, const std::string& opts)
{
  SearchRun r;
  r.polling = false;
  pat.igcase = hasopt(opts, 'i') || hasopt(opts, 'u');
  pat.umlaut = hasopt(opts, 'u');
  r.regex = hasopt(opts, 'r');
  pat.sst = text;
  if (!r.regex) preparetext(pat.sst, pat.igcase, pat.umlaut);
  check_seekmode(pat, opts);
  marked.clear();
  srch.searchcounts = {};
  bool brk = false;
  if (pat.suchanz > 0) scopewalk(r, brk);
  return r.rxfailed ? -1 : srch.searchcounts.found;
}

void installsearch()
{
  installbrowsercommand("suche", [](View&, const CmdArgs& a) {
    // Arguments left out become empty strings, which for the field name means a text search. The
    // result goes back to the command's caller in bs.cmdok.
    bs.cmdok = suche(a.size() > 0 ? a[0] : "", a.size() > 1 ? a[1] : "", a.size() > 2 ? a[2] : "");
  });
  installbrowsercommand("betreffsuche", [](View&, const CmdArgs&) { betreffsuche(); });
  installbrowsercommand("suchewiedervorlage", [](View& v, const CmdArgs&) {
    suchewiedervorlage();
    v.setall();
  });
}

void resetsearch()
{
  srch = BrowserSearchState{};
  pat = SearchPattern{};
}

namespace {
// Its constructor runs at program start and registers the reset, so no call from elsewhere is
// needed.
const ResetRegistration registeredreset{"browser/search", resetsearch};
}  // namespace

}  // namespace dunrik
