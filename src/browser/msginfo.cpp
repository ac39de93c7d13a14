// The message information window and the raw header view.
#include "browser/msginfo.h"

#include <algorithm>
#include <cstdio>

#include "app/boxes.h"
#include "app/colours.h"
#include "app/files.h"
#include "app/listfile.h"
#include "base/appservices.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "browser/browserhooks.h"
#include "browser/view.h"
#include "database/dbtable.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/boards.h"
#include "msgbase/schema.h"
#include "msgbase/spamfilter.h"
#include "msgbase/store.h"
#include "msgformat/addresstext.h"
#include "msgformat/nettype.h"
#include "msgformat/rope.h"
#include "platform/path.h"
#include "ui/boxes.h"
#include "ui/cursor.h"
#include "ui/keyloop.h"
#include "ui/keys.h"
#include "ui/mouse.h"
#include "ui/screenoutput.h"

namespace dunrik {

namespace {

constexpr std::size_t kMaxLines = 20;
// Both the cut in apps and the step of the path loop use this width. A value starts after its
// label in a box 70 columns wide, so raising it can push text past the frame.
constexpr std::size_t kValueWidth = 53;
// A message whose received date lies behind this is held for resubmission.
const char* const kResubmission = "2712300000";

// Resource group 459 holds the captions, key names and sub-window titles, so the bare numbers
// passed around below are places in that group.
std::string label(int nr) { return getres2(459, nr); }

// A MIME type, when the header has one, wins over the one-letter type. Of the letters only T and B
// get an explanation appended; others are shown as they are.
std::string typstr(const THeader& hd)
{
  if (!hd.mime.ctype.empty()) return extmimetyp(hd.mime.ctype);
  std::string t = upper437(hd.typ);
  if (t == "T") t += label(1);
  if (t == "B") t += label(2);
  return t;
}

// Turns a digit string into a suffix for the file name: "20240131123456" gives ", 31.01.2024,
// 12:34:56". Missing digits leave their places blank, and an empty date adds nothing.
std::string ddat(const std::string& d)
{
  if (d.empty()) return {};
  // substr throws when the start lies beyond the end, so short dates need this check.
  auto part = [&](std::size_t at, std::size_t n) { return at < d.size() ? d.substr(at, n) : std::string(); };
  return ", " + part(6, 2) + "." + part(4, 2) + "." + part(0, 4) + ", " + part(8, 2) + ":" + part(10, 2) + ":" +
         part(12, 2);
}

std::string dateline(const THeader& hd, uint8_t nt)
{
  // The network type decides which raw date leads the line. The readable form in brackets is built
  // from datum, with seconds taken from places 12 and 13 of zdatum if the network carries them.
  std::string s = ntzdatum(nt) ? hd.zdatum : hd.datum;
  if (!hd.datum.empty()) {
    s += "  (" + fdat(hd.datum) + ", " + ftime(hd.datum);
    if (ntsec(nt) && hd.zdatum.size() >= 14) s += ":" + hd.zdatum.substr(12, 2);
    s += ")";
  }
  return s;
}

// Draws "label: value" with the part up to the first colon highlighted.
void infoline(int x, int y, const std::string& s)
{
  const std::size_t colon = s.find(':');
  // Only the first colon splits the line, so a value may contain colons itself, as a time does. A
  // line that starts with a blank is drawn in the plain colour throughout.
  if (s.empty() || s[0] == ' ' || colon == std::string::npos) {
    attrtxt(col.colmbox);
    mwrt(x, y, s);
    return;
  }
  attrtxt(col.colmboxhigh);
  mwrt(x, y, s.substr(0, colon + 1));
  attrtxt(col.colmbox);
  mwrt(x + static_cast<int>(colon) + 1, y, s.substr(colon + 1));
}

bool isspamboard(const std::string& brett)
{
  if (!brett.empty() && brett[0] == '1') return true;
  // A board key is one kind byte and four number bytes; anything shorter cannot be looked up. The
  // lookup moves bbase, hence the KeepPosition before it.
  if (brett.size() < 5) return false;
  KeepPosition keep(bbase);
  return seekboard(brett) && dbreadstrn(bbase, bb_brettname) == "$/\xAFSpam";
}

// A box of the given size; its lines, then one key; closes.
void listbox(const std::string& title, const std::vector<std::string>& lines, int firstrow)
{
  std::size_t w = title.size() + 8;
  for (const std::string& l : lines) w = std::max(w, l.size() + 6);
  w = std::min<std::size_t>(w, 72);
  // There is no scrolling: with 25 screen lines at most 17 entries are drawn and the rest are left
  // out. An empty list still gives a box of four rows.
  const std::size_t j = std::min<std::size_t>(lines.size(), static_cast<std::size_t>(std::max(1, screenlines - 8)));
  int x = 0, y = 0;
  msgbox(static_cast<int>(w), static_cast<int>(j) + 4, title, x, y);
  attrtxt(col.colmbox);
  for (std::size_t i = 0; i < j; ++i) mwrt(x + 3, y + firstrow + static_cast<int>(i), lines[i].substr(0, 72));
  wait(curoff);
  closebox();
}

// Passes the key just read on to the information window, when it is one
// that opens another list there.
void passon(bool e, bool r, bool d)
{
  // The wait in listbox has left its key in lastkey. Putting it back into the keyboard lets the
  // loop in msg_info read it next, so R pressed in the recipient list closes that list and opens
  // the references. Each list passes false for its own key. Keys of two bytes are not passed on.
  const taste t = lastkey;
  const char c = t.size() == 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(t[0]))) : 0;
  if ((c == 'E' && e) || (c == 'R' && r) || (c == 'D' && d)) keyboard(std::string(1, c));
}

// The passed header only supplies the number of recipients. The header is read again for each one,
// and the first recipient of that reading goes into the list.
void empfliste(const THeader& hd, bool rlist)
{
  std::vector<std::string> e;
  for (std::size_t i = 1; i <= hd.empfaenger.size(); ++i) {
    THeader h;
    int32_t hds = 0;
    // The recipient number travels as an int8_t, so it is capped at 127 to keep it from turning
    // negative.
    readheader(h, hds, false, static_cast<int8_t>(std::min<std::size_t>(i, 127)));
    e.push_back(h.empfaenger.empty() ? std::string() : h.empfaenger.front());
  }
  listbox(label(30), e, 2);
  passon(false, rlist, true);
}

void refliste(const THeader& hd, bool elist)
{
  std::vector<std::string> r(hd.references.begin(), hd.references.end());
  listbox(label(31), r, 2);
  passon(elist, false, true);
}

std::string percent(double v)
{
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", v);
  return b;
}

// The pattern with its "%s" places filled in order.
std::string fill(std::string pattern, const std::vector<std::string>& args)
{
  std::size_t at = 0;
  for (const std::string& a : args) {
    at = pattern.find("%s", at);
    if (at == std::string::npos) break;
    pattern.replace(at, 2, a);
    // Searching goes on behind the inserted text, so a "%s" inside a word from the message is not
    // taken for a place to fill. Surplus arguments are dropped, and surplus places stay as they
    // are.
    at += a.size();
  }
  return pattern;
}

void spam_info()
{
  TSpamStats st;
  {
    TRopeStream s;
    xreads(0, s);
    // The stream stands at its end after xreads has filled it, so it must be rewound before the
    // filter reads it.
    s.setposition(0);
    calc_message_spamicity(s, st);
  }
  int x = 0, y = 0;
  msgbox(34, 25, label(70), x, y);
  attrtxt(col.colmbox);
  int row = y + 1;
  mwrt(x + 2, row, fill(label(72), {percent(100 * st.spamicity)}));
  row += 2;
  auto word = [&](const TSpamStatsWord& w) {
    // The last figure is the complement of prob as a percentage: a prob of 0.2 shows as 80.00. The
    // cut to 30 characters keeps the line inside the box of 34.
    mwrt(x + 2, row++, fill(label(73), {forms(w.word, 14), strs(w.goodcount), strs(w.badcount), percent(100 * (1 - w.prob))}).substr(0, 30));
  };
  for (const TSpamStatsWord& w : st.mostinteresting) word(w);
  ++row;
  for (const TSpamStatsWord& w : st.leastinteresting) word(w);
  wait(curoff);
  closebox();
}

std::string brettcode(const std::string& s)
{
  if (s.empty()) return {};
  uint32_t nr = 0;
  // The number is stored with its highest byte first: bytes 0, 0, 1, 2 give 258. The cast stops
  // bytes above 127 from being sign-extended into the higher places.
  for (std::size_t i = 1; i < 5 && i < s.size(); ++i) nr = nr << 8 | static_cast<uint8_t>(s[i]);
  std::string kind;
  switch (s[0]) {
    case '$': kind = label(64); break;
    case '1': kind = label(65); break;
    case 'A':
    case 'U': kind = label(66); break;
    default: kind = hex(static_cast<uint8_t>(s[0]), 2);
  }
  return std::to_string(nr) + " " + kind;
}

// Shows the fields of the current mbase record as stored, without going through the parsed header.
// The 19 rows fill the fixed height of 23, so a further row needs a taller box.
void msgs_tuple(bool elist, bool rlist)
{
  int x = 0, y = 0;
  msgbox(70, 23, label(32), x, y);
  auto num = [](int f) { return strs(dbreadintn(mbase, f)); };
  auto hx = [](int f) { return hex(dbreadintn(mbase, f), 4); };
  const std::vector<std::pair<int, std::string>> rows = {
      {40, brettcode(dbreadstrn(mbase, mb_brett))},
      {41, dbreadstrn(mbase, mb_betreff)},
      {42, dbreadstrn(mbase, mb_absender)},
      {43, strs(dbreadintn(mbase, mb_origdatum))},
      {44, strs(dbreadintn(mbase, mb_empfdatum))},
      {45, num(mb_groesse)},
      {46, std::string(1, static_cast<char>(dbreadintn(mbase, mb_typ)))},
      {47, num(mb_halteflags)},
      {48, num(mb_gelesen)},
      {49, hx(mb_unversandt)},
      {50, num(mb_ablage)},
      {51, num(mb_adresse)},
      {52, num(mb_msgsize)},
      {53, strs(dbreadintn(mbase, mb_wvdatum))},
      {54, dbreadstrn(mbase, mb_msgid)},
      {55, hx(mb_netztyp)},
      {57, dbreadstrn(mbase, mb_name)},
      {58, hx(mb_flags)},
      {59, dbreadstrn(mbase, mb_mimetyp)},
  };
  int row = y + 2;
  for (const auto& [nr, value] : rows) {
    attrtxt(col.colmboxhigh);
    mwrt(x + 2, row, label(nr));
    attrtxt(col.colmbox);
    // Values start at column 14 of a box 70 wide, so 55 characters end just before the right
    // frame.
    std::string v = value.substr(0, 55);
    // Control bytes of the stored key show as dots.
    for (char& c : v)
      if (static_cast<unsigned char>(c) < 32) c = '.';
    mwrt(x + 14, row, v);
    ++row;
  }
  wait(curoff);
  closebox();
  passon(elist, rlist, false);
}

std::string title(uint8_t nt)
{
  std::string net;
  if (ntrfc(nt))
    net = " / RFC";
  else {
    // A network name starting with '?' is left out of the title, as is an empty one.
    const std::string n = ntname(nt);
    if (!n.empty() && n[0] != '?') net = " / " + n;
  }
  return label(23) + " (" + label(ntzconnect(nt) ? 24 : 25) + net + ")";
}

}  // namespace

std::string attribline(uint16_t a)
{
  // The names follow the order of the table, not of the bits: 0x0120 gives "0120 - PM-Reply
  // Control ". Bits without an entry show up only in the hex number.
  std::string s = hex(a, 4) + " - ";
  const std::pair<uint16_t, const char*> bits[] = {{0x0002, "Crash "}, {0x0010, "File "},     {0x1000, "Req-EB "},
                                                   {0x2000, "EB "},    {0x0100, "PM-Reply "}, {0x0400, "QuoteTo "},
                                                   {0x0020, "Control "}};
  for (const auto& [bit, name] : bits)
    if (a & bit) s += name;
  return s;
}

std::vector<std::string> msginfolines(const THeader& hd, std::size_t maxlines)
{
  struct Line {
    std::string text;
    bool path = false;  // a continuation line of the path
  };
  std::vector<Line> l;
  auto apps = [&](int nr, const std::string& s, bool path = false) {
    l.push_back({label(nr) + " " + s.substr(0, kValueWidth), path});
  };
  // Only the low byte of the field is the network type; the bits above it must be masked off
  // before the nt functions are asked.
  const uint8_t nt = static_cast<uint8_t>(dbreadintn(mbase, mb_netztyp) & 0xff);
  apps(3, hd.empfaenger.empty() ? std::string() : hd.empfaenger.front());
  if (!hd.fido_to.empty()) apps(4, hd.fido_to);
  apps(5, hd.betreff);
  apps(6, hd.absender);
  if (!hd.realname.empty()) apps(7, hd.realname);
  if (!hd.organisation.empty()) apps(8, hd.organisation);
  if (!hd.replyto.empty()) apps(9, hd.replyto);
  apps(10, dateline(hd, nt));
  apps(11, hd.pfad);
  // A path of 120 characters takes three lines, starting at 0, 53 and 106. The continuation lines
  // are flagged so that they can be dropped first when room is short.
  for (std::size_t p = kValueWidth; p < hd.pfad.size(); p += kValueWidth) apps(12, hd.pfad.substr(p), true);
  if (!hd.msgid.empty()) apps(13, hd.msgid);
  if (!hd.references.empty()) apps(14, hd.references.back());
  if (!hd.pm_bstat.empty()) apps(15, hd.pm_bstat);
  apps(16, typstr(hd));
  if (!hd.programm.empty()) apps(17, hd.programm);
  if (!hd.datei.empty()) apps(18, hd.datei + ddat(hd.ddatum));
  apps(19, strs(hd.groesse) + getres(13));
  if (hd.komlen > 0) apps(21, strs(hd.komlen) + getres(13));
  if (hd.attrib != 0) apps(22, attribline(hd.attrib));
  // Too many: further path lines go first, then the last lines.
  for (std::size_t i = l.size(); l.size() > maxlines && i-- > 0;)
    if (l[i].path) l.erase(l.begin() + static_cast<std::ptrdiff_t>(i));
  // Reached with too many lines only when no continuation lines are left, so it cuts from the end,
  // beginning with the attributes.
  if (l.size() > maxlines) l.resize(maxlines);
  std::vector<std::string> r;
  for (Line& x : l) r.push_back(std::move(x.text));
  return r;
}

std::string msginfodate()
{
  // Either sign is enough: bit 8 in mb_unversandt or a received date past the limit. In both cases
  // mb_wvdatum holds the date worth showing.
  const bool held = (dbreadintn(mbase, mb_unversandt) & 8) != 0;
  const int32_t d = dbreadintn(mbase, mb_empfdatum);
  return fdat(longdat(held || smdl(ixdat(kResubmission), d) ? dbreadintn(mbase, mb_wvdatum) : d));
}

std::string msginfokeys(bool elist, bool rlist, bool spami)
{
  std::string s;
  // The first item opens the bracket and later ones add a comma. D is offered in every case, so
  // the closing bracket always has its partner.
  auto item = [&](const char* key, int nr) { s += (s.empty() ? " (" : ", ") + std::string(key) + label(nr); };
  if (elist) item("E=", 30);
  if (rlist) item("R=", 31);
  if (spami) item("S=", 70);
  item("D=", 32);
  return s + ")";
}

void msg_info()
{
  THeader hd;
  int32_t hds = 0;
  readheader(hd, hds, true);
  // The window itself already shows the first recipient and the last reference, so the lists are
  // offered only from two entries up.
  const bool elist = hd.empfaenger.size() > 1;
  const bool rlist = hd.references.size() > 1;
  const bool spami = isspamboard(dbreadstrn(mbase, mb_brett));
  const uint8_t nt = static_cast<uint8_t>(dbreadintn(mbase, mb_netztyp) & 0xff);
  // The box stays on the screen: ANZ + 7 rows at most.
  const std::size_t fit = static_cast<std::size_t>(std::max(1, screenlines - 7));
  // With 25 screen lines fit is 18 and the box fills the screen; from 27 lines on kMaxLines sets
  // the limit.
  const std::vector<std::string> lines = msginfolines(hd, std::min(kMaxLines, fit));
  const int anz = static_cast<int>(lines.size());
  int x = 0, y = 0;
  mausaus();
  msgbox(70, anz + 7, title(nt), x, y);
  for (int i = 1; i <= anz; ++i) infoline(x + 3, y + i + 1, lines[static_cast<std::size_t>(i - 1)]);
  attrtxt(col.colmboxhigh);
  mwrt(x + 40, y + anz + 2, label(27));
  attrtxt(col.colmbox);
  wrt2(" " + msginfodate());
  attrtxt(col.colmboxhigh);
  mwrt(x + 3, y + anz + 3, label(26));
  attrtxt(col.colmbox);
  wrt2(" " + strs(hds) + getres(13));
  attrtxt(col.colmboxhigh);
  mwrt(x + 40, y + anz + 3, label(28));
  attrtxt(col.colmbox);
  wrt2(" " + fileuppercase("mpuffer.") + strs(dbreadintn(mbase, mb_ablage)));
  attrtxt(col.colmbox);
  mwrt(x + 3, y + anz + 5, label(29) + msginfokeys(elist, rlist, spami) + " ...");
  mausan();
  // Declared once the box is open, so that each return from the key loop closes it and frees the
  // resource.
  struct Close {
    ~Close()
    {
      closebox();
      freeres();
    }
  } close;
  // The E, R and D lists come back here, where a key they passed on is read. The two-byte codes
  // skipped below are ignored; any other key not on offer ends the window.
  for (;;) {
    taste t;
    do
      get(t, curon);
    while (t.size() == 2 && t[0] == '\0' &&
           (static_cast<uint8_t>(t[1]) == 241 || (static_cast<uint8_t>(t[1]) >= 243 && static_cast<uint8_t>(t[1]) <= 249)));
    const char c = t.size() == 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(t[0]))) : 0;
    if (c == 'E' && elist)
      empfliste(hd, rlist);
    else if (c == 'R' && rlist)
      refliste(hd, elist);
    else if (c == 'S' && spami) {
      // Unlike the other sub-windows, this one ends the information window too.
      spam_info();
      return;
    } else if (c == 'D')
      msgs_tuple(elist, rlist);
    else
      return;
  }
}

void showheader()
{
  THeader hd;
  int32_t hds = 0;
  readheader(hd, hds, true);
  if (hds <= 1) return;
  const std::string fn = temps(dbreadintn(mbase, mb_msgsize) + 1000);
  // Declared before the file is written and before Restore, so the file goes on every way out, and
  // only after the lister has returned.
  struct Erase {
    std::string fn;
    ~Erase() { _era(fn); }
  } erase{fn};
  {
    std::string data(static_cast<std::size_t>(hds), '\0');
    int32_t size = hds;
    xmemread(0, size, data.data());
    // The text is cut to what size holds after the read; a negative value counts as zero.
    data.resize(static_cast<std::size_t>(std::max<int32_t>(0, size)));
    // The mode 0600 keeps the header text readable by its owner only.
    if (!replacefile(dospath(fn), data, 0600)) return;
  }
  // listmakros is global, so the value set for this lister must be put back afterwards.
  const uint8_t saved = listmakros;
  listmakros = 16;
  struct Restore {
    uint8_t s;
    ~Restore() { listmakros = s; }
  } restore{saved};
  listfile(fn, getres(460), true, false, false, 0);
}

void installmsginfo()
{
  // msg_info and showheader take no record but read the current one of mbase, so gop has to come
  // first in both commands.
  installbrowsercommand("msg_info", [](View& v, const CmdArgs&) {
    v.gop();
    msg_info();
  });
  installbrowsercommand("showheader", [](View& v, const CmdArgs&) {
    v.gop();
    showheader();
  });
}

}  // namespace dunrik
