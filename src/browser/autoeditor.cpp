// The editor of the automatic messages: the text forms of the weekday,
// day and month masks, the form with its field checks, and the commands
// of the list view (new, edit, copy, delete, on/off, file information,
// send now).
// Rows are read and written through netcall/automsg.h.
#include <sys/stat.h>

#include <algorithm>
#include <ctime>

#include "app/boxes.h"
#include "app/colours.h"
#include "app/extprog.h"
#include "base/appservices.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "browser/forms.h"
#include "browser/listtools.h"
#include "config/lists/unisel.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/boxnettype.h"
#include "msgbase/maintenance.h"
#include "msgbase/schema.h"
#include "msgbase/viewstate.h"
#include "msgbase/boards.h"
#include "msgformat/nettype.h"
#include "platform/path.h"
#include "send/sendforms.h"
#include "ui/buttons.h"
#include "ui/fileselector.h"
#include "ui/helpstack.h"
#include "ui/cursor.h"
#include "ui/keyloop.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "ui/screenoutput.h"

namespace dunrik {

namespace {

constexpr int kAutoForm = 2726;
constexpr int kEveryDay = 2723;
constexpr int kEveryMonth = 2724;
// The text of a date field without a date. autodl compares with it exactly, so the blanks count.
const std::string kNoDate = "  .  .  ";

// The seven weekday abbreviations, Monday first.
std::vector<std::string> weekdays()
{
  std::vector<std::string> w;
  const std::string s = getres2(kAutoForm, 9);
  std::size_t p = 0;
  for (std::size_t q; w.size() < 7; p = q + 1) {
    q = s.find(',', p);
    w.push_back(s.substr(p, q == std::string::npos ? std::string::npos : q - p));
    if (q == std::string::npos) break;
  }
  // A resource text with fewer than seven parts is padded with empty strings, because callers
  // index 0 to 6 unchecked.
  w.resize(7);
  return w;
}

// Bits 0.. for the numbers 1..n that stand between commas in s.
int32_t numberbits(const std::string& s, int n)
{
  // The added commas make the first and last number look like the others, and keep 1 from being
  // found in 15: "1,15" becomes ",1,15," and sets bits 0 and 14 (4001h).
  const std::string f = "," + s + ",";
  int32_t bits = 0;
  for (int d = 1; d <= n; ++d)
    if (f.find("," + std::to_string(d) + ",") != std::string::npos) bits |= int32_t{1} << (d - 1);
  return bits;
}

// The reverse of numberbits: the numbers come out ascending and once each, so 4001h gives "1,15".
// No bits give an empty text.
std::string bitlist(uint32_t bits, int n)
{
  std::string s;
  for (int d = 1; d <= n; ++d)
    if (bits & (uint32_t{1} << (d - 1))) s += (s.empty() ? "" : ",") + std::to_string(d);
  return s;
}

std::string datefield(int32_t d) { return d == 0 ? kNoDate : fdat(longdat(d)); }

// The file of a row: without directory in the send directory.
std::string sendfile(const std::string& datei)
{
  std::string fn = datei;
  adddir(fn, sendpath);
  return fn;
}

// Normalizes the field by a round trip through the bits: "15,1,40" becomes "1,15", as 40 is above
// 31 and has no bit.
bool tagtest(std::string& s)
{
  s = tagstring(taglong(s));
  return true;
}

bool testwot(std::string& s)
{
  s = wostring(wobyte(s));
  return true;
}

// A blank field comes back as the text for every month, since monword reads blank as 0fffh. So
// does a list of all twelve numbers.
bool testmon(std::string& s)
{
  s = monstring(monword(s));
  return true;
}

// A blank name passes. For a missing file the user may open the editor, and the field is accepted
// only if the file exists afterwards.
bool autoexistfile(std::string& s)
{
  if (trim(s).empty()) return true;
  const std::string fn = sendfile(trim(s));
  if (existf(fn)) return true;
  if (readjn(getres(2725), true)) editfile(fn, false, false, false, 0, false);
  return existf(fn);
}

// Starts in the directory of the current entry, or the send directory if it names none. Leaving
// the selector without a file sets brk and keeps cr.s as it was.
void autofilename(customrec& cr)
{
  std::string dir, name, ext;
  fsplit(trim(cr.s), dir, name, ext);
  if (dir.empty()) dir = sendpath;
  const std::string f = fsbox(screenlines / 2 - 5, adddirsepa(dir) + "*.*", "", name + ext, false, false, false);
  if (f.empty())
    cr.brk = true;
  else
    cr.s = f;
}

}  // namespace

std::string wostring(uint8_t wotage)
{
  // 127 is all seven day bits (1 + 2 + 4 + ... + 64) and has its own text, which wobyte recognizes
  // again.
  if (wotage == 127) return getres(kEveryDay);
  const auto w = weekdays();
  std::string s;
  for (int i = 0; i < 7; ++i)
    if (wotage & (1 << i)) s += (s.empty() ? "" : ",") + w[static_cast<std::size_t>(i)];
  return s;
}

uint8_t wobyte(const std::string& wot)
{
  const std::string u = upper437(trim(wot));
  if (u.empty()) return 0;
  if (u == upper437(getres(kEveryDay))) return 127;
  const auto w = weekdays();
  uint8_t b = 0;
  for (int i = 0; i < 7; ++i) {
    const std::string a = upper437(w[static_cast<std::size_t>(i)]);
    // The abbreviation may stand anywhere in the text, so separators and order do not matter; the
    // first and third day give 1 + 4 = 5. An empty abbreviation must be skipped, because find
    // would report it at position 0 and set its bit.
    if (!a.empty() && u.find(a) != std::string::npos) b = static_cast<uint8_t>(b | (1 << i));
  }
  return b;
}

std::string tagstring(int32_t tage) { return bitlist(static_cast<uint32_t>(tage), 31); }
int32_t taglong(const std::string& tage) { return numberbits(tage, 31); }

std::string monstring(uint16_t monate)
{
  if (monate == 0x0fff) return getres(kEveryMonth);
  return bitlist(monate, 12);
}

// Blank means every month, not none, unlike taglong and wobyte, where blank gives 0.
uint16_t monword(const std::string& s)
{
  if (trim(s).empty() || stricmp(trim(s), getres(kEveryMonth))) return 0x0fff;
  return static_cast<uint16_t>(numberbits(s, 12));
}

// 0 stands for no date, in the record as in datefield; the row's two dates pass through this pair
// in both directions.
int32_t autodl(const std::string& d)
{
  if (trim(d).empty() || d == kNoDate) return 0;
  return ixdispdat(d);
}

bool atestdate(std::string& s)
{
  const int32_t d = autodl(s);
  // The time digits are replaced by zeros so that whole days are compared: "2406151230" would
  // become "2406150000". A field without a date skips the comparison.
  if (d != 0 && smdl(d, ixdat(zdate().substr(0, 6) + "0000"))) s = kNoDate;
  return true;
}

// An "@" marks a user address, whose two halves are trimmed: "name @ box" becomes "name@box".
// Anything else is taken as a board and gets a leading "/" unless it starts with "/" or "[". The
// field is corrected, never refused.
bool auto_testempf(std::string& s)
{
  const std::size_t at = s.find('@');
  if (at == std::string::npos) {
    if (!s.empty() && s[0] != '/' && s[0] != '[') s = "/" + s;
  } else {
    s = trim(s.substr(0, at)) + "@" + trim(s.substr(at + 1));
  }
  return true;
}

// Blank and "*CRASH*" pass without a lookup, as neither names a box. Another name must be found by
// seekformbox, which gets the field itself and not a copy.
bool atestpollbox(std::string& s)
{
  if (trim(s).empty() || stricmp(trim(s), "*CRASH*")) return true;
  if (seekformbox(s)) return true;
  rfehler(2702);
  return false;
}

void autoedit(bool kopie, AutoRec& ar, bool& brk)
{
  // The form works on copies, and ar is filled after readmask has returned without brk, so Esc
  // leaves the caller's record untouched.
  std::string betreff = ar.betreff, datei = ar.datei, empf = ar.empf, box = ar.box;
  std::string wot = wostring(ar.wotage), tage = tagstring(ar.tage), mon = monstring(ar.monate);
  std::string d1 = datefield(ar.datum1), d2 = datefield(ar.datum2);
  bool binary = ar.typ == 'B' || ar.typ == 'b';
  bool del = ar.flags & kAutoDelete, changed = ar.flags & kAutoChanged, supersede = ar.flags & kAutoSupersede;
  int32_t x = 0, y = 0;
  boxes::dialog(59, 13, getres2(kAutoForm, kopie ? 2 : 1), x, y);
  formstate.pb_field = 0;
  formstate.ntyp_y = 0;
  maddstring(3, 2, getres2(kAutoForm, 3), betreff, 42, 40, "");
  mhnr(570);
  maddstring(3, 3, getres2(kAutoForm, 4), datei, 42, 80, "");
  malltrim();
  mappcustomsel(autofilename, false);
  msetvfunc(autoexistfile);
  maddstring(3, 4, getres2(kAutoForm, 5), empf, 42, 79, "");
  mappcustomsel(send::picker(scr_auto_empfsel), false);
  msetvfunc(auto_testempf);
  maddstring(3, 6, getres2(kAutoForm, 6), box, 17, 20, "");
  mappcustomsel(boxselproc, false);
  msetvfunc(atestpollbox);
  maddstring(3, 8, getres2(kAutoForm, 7), tage, 17, 60, "0123456789,");
  // The lambda drops the result because tagtest always returns true: it rewrites the text but
  // cannot hold the user in the field.
  mset3proc([](std::string& s) { tagtest(s); });
  maddstring(3, 10, getres2(kAutoForm, 8), wot, 17, 20, "");
  for (const std::string& w : weekdays()) mappsel(false, w);
  mappsel(false, getres(kEveryDay));
  mset3proc([](std::string& s) { testwot(s); });
  maddstring(3, 12, getres2(kAutoForm, 10), mon, 17, 30, "0123456789,");
  mappsel(false, getres(kEveryMonth));
  mset3proc([](std::string& s) { testmon(s); });
  maddbool(39, 6, getres2(kAutoForm, 11), binary);
  maddbool(39, 7, getres2(kAutoForm, 12), del);
  maddbool(39, 8, getres2(kAutoForm, 13), changed);
  maddbool(39, 9, getres2(kAutoForm, 16), supersede);
  madddate(39, 11, getres2(kAutoForm, 14), d1, false, true);
  mset3proc([](std::string& s) { atestdate(s); });
  madddate(39, 12, getres2(kAutoForm, 15), d2, false, true);
  mset3proc([](std::string& s) { atestdate(s); });
  readmask(brk);
  if (brk) {
    enddialog();
    return;
  }
  ar.betreff = trim(betreff);
  ar.datei = trim(datei);
  ar.box = box;
  ar.wotage = wobyte(wot);
  ar.typ = binary ? 'B' : 'T';
  ar.tage = taglong(tage);
  ar.monate = monword(mon);
  ar.datum1 = autodl(d1);
  ar.datum2 = autodl(d2);
  // fff1h clears bits 1 to 3, the three switches of the form, and keeps the others as they were.
  // With delete and supersede set, 2 + 8 = 10 is put back in.
  ar.flags = static_cast<uint16_t>((ar.flags & 0xfff1) | (del ? 2 : 0) | (changed ? 4 : 0) | (supersede ? 8 : 0));
  // Upper case where the recipient's net wants it.
  const bool pm = empf.find('@') != std::string::npos;
  uint8_t nt = 0;
  // The net type comes from the box in the form if one is given. For blank or "*CRASH*" it comes
  // from the poll box of the known user or board; if that is not found either, nt stays 0.
  if (!trim(box).empty() && !stricmp(trim(box), "*CRASH*")) {
    nt = ntboxnetztyp(box);
  } else if (pm) {
    if (seekuser(empf)) nt = ntboxnetztyp(dbreadnstr(ubase, ub_pollbox));
  } else {
    if (seekboardname("A" + empf)) nt = ntboxnetztyp(dbreadnstr(bbase, bb_pollbox));
  }
  if (ntisznetz(nt)) nt = ntboxnetztyp(defaultbox);
  if ((pm && ntgrossuser(nt)) || (!pm && ntgrossbrett(nt))) empf = upper437(empf);
  ar.empf = empf;
  enddialog();
}

namespace {

// ar through the form; unless Esc it is written to the current row of d,
// or to a new one with append.
void editrow(DB d, AutoRec& ar, bool kopie, bool append)
{
  bool brk = false;
  autoedit(kopie, ar, brk);
  if (brk) return;
  // The row is appended after the form is confirmed, so Esc leaves no empty row behind. It must
  // come before autowrite, which writes to the current row.
  if (append) dbappend(d);
  autowrite(d, ar);
  dbflush(d);
  aufbau = true;
}

}  // namespace

void auto_new(DB d)
{
  // A new message starts as text, active and valid in every month; the form shows 0fffh as the
  // text for that.
  AutoRec ar;
  ar.typ = 'T';
  ar.monate = 0x0fff;
  ar.flags = kAutoActive;
  editrow(d, ar, false, true);
}

void auto_edit(DB d)
{
  AutoRec ar;
  autoread(d, ar);
  editrow(d, ar, false, false);
}

void auto_copy(DB d)
{
  // The current row is read before editrow appends, so the form starts with its values and the
  // changes go to the new row.
  AutoRec ar;
  autoread(d, ar);
  editrow(d, ar, true, true);
}

void auto_del(DB d)
{
  AutoRec ar;
  autoread(d, ar);
  // The comparison is exact: "A.MSG" counts, "A.msg" does not.
  const bool msg = ar.datei.size() >= 4 && ar.datei.compare(ar.datei.size() - 4, 4, ".MSG") == 0;
  pushhp(77);
  bool brk = false;
  const int32_t b = readit(31, getres(2727), getres(2728), msg ? 3 : 1, brk);
  pophp();
  // Esc, 0 and 2 leave everything as it is. 3 deletes the file and then the row, any other answer
  // just the row.
  if (brk || b == 2 || b == 0) return;
  if (b == 3) {
    const std::string fn = sendfile(ar.datei);
    if (!existf(fn)) {
      // With the file missing the row stays too, as the return comes before dbdelete.
      rfehler1(106, fn);
      return;
    }
    _era(fn);
  }
  dbdelete(d);
  dbflush(d);
  aufbau = true;
}

void auto_active(DB d)
{
  // The exclusive or flips this one flag and leaves the others; a second call restores the first
  // state.
  dbwriteint(d, "flags", dbreadint(d, "flags") ^ kAutoActive);
  dbflush(d);
}

bool auto_post(DB d)
{
  AutoRec ar;
  autoread(d, ar);
  // A lone "/" is no recipient, so fewer than two characters are refused before postfile is
  // called.
  if (ar.empf.size() < 2) {
    rfehler(410);
    return false;
  }
  if (!postfile(d, ar, true)) return false;
  aufbau = true;
  return true;
}

void auto_fileinfo(DB d)
{
  AutoRec ar;
  autoread(d, ar);
  const std::string fn = sendfile(ar.datei);
  // The 14 columns are the 11 before the value and 3 after it: a name of 40 characters gives a
  // width of 54. At the upper limit 70 - 14 = 56 columns remain, the length fitpath cuts to below.
  const int32_t w = std::clamp(static_cast<int32_t>(fn.size()) + 14, 35, 70);
  int32_t x = 0, y = 0;
  boxes::msgbox(w, 8, getres2(2729, 1), x, y);
  attrtxt(col.colmboxhigh);
  for (int i = 2; i <= 4; ++i) wrt(x + 3, y + i, getres2(2729, i));
  attrtxt(col.colmbox);
  wrt(x + 11, y + 2, fitpath(shownpath(fn), 56));
  struct stat st {};
  // st holds usable values only if stat succeeds, so a failure here also shows the text for a
  // missing file.
  if (existf(fn) && ::stat(dospath(fn).c_str(), &st) == 0) {
    wrt(x + 11, y + 3, trim(strsrnp(static_cast<double>(st.st_size), 15, 0)) + getres(13));
    std::tm tm{};
    localtime_r(&st.st_mtime, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%d.%m.%y, %H:%M", &tm);
    wrt(x + 11, y + 4, buf);
  } else {
    wrt(x + 11, y + 3, getres2(2729, 5));
  }
  wrt(x + 3, y + 6, getres(12));
  taste t;
  get(t, curoff);
  closebox();
}

}  // namespace dunrik
