// Board and system statistics, and the common end of every statistic:
// showing the report in the lister or posting it into the statistics board.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>

#include "app/boxes.h"
#include "app/colours.h"
#include "app/files.h"
#include "app/language.h"
#include "app/listfile.h"
#include "app/startchecks.h"
#include "base/appservices.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "browser/browserhooks.h"
#include "browser/statistics.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "database/dbtable.h"
#include "msgbase/maintenance.h"
#include "msgbase/marks.h"
#include "msgbase/schema.h"
#include "msgbase/viewstate.h"
#include "platform/path.h"
#include "send/dosend.h"
#include "ui/cursor.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "ui/screenoutput.h"

namespace dunrik {

namespace dwstat {
// Counts messages by board or by sender's system and turns the result into a text report.
// multistat asks for the options, multistatcount walks bbase and mbase and fills a StatTable,
// sortsys converts and orders the rows, and writemultistat prints them, so sorting must come
// between counting and writing. showstat then takes over the finished file. This switch carries
// the choice made in the form to showstat: post the report, or open it in the lister.
bool statbrett = false;
}

namespace {

constexpr int kDialog = 2603, kReport = 2604;

std::string percent(int64_t part, int64_t total, int width)
{
  // An empty total gives 0.0 instead of a division by zero.
  const double p = total == 0 ? 0.0 : static_cast<double>(part) * 100.0 / static_cast<double>(total);
  // The result is width characters wide: with width 9, seven places, the point and one decimal.
  return strsrn(p, width - 2, 1);
}

// "dd.mm.yy" to the date text "yymmdd" + hhmm.
int32_t packdate(const std::string& d, const char* hhmm)
{
  if (d.size() < 8) return 0;
  // The parts are turned round so that the year leads: "24.12.93" with "2359" becomes
  // "9312242359".
  return ixdat(d.substr(6, 2) + d.substr(3, 2) + d.substr(0, 2) + hhmm);
}

std::string shortdate()
{
  const std::string d = date();
  // Leaves out the century: "24.12.1993" becomes "24.12.93".
  return d.substr(0, 6) + d.substr(8, 2);
}

// Lets a no pass at once. A yes needs marks and an aktdispmode of 0 or below, because
// multistatcount uses the marks as record numbers of bbase; otherwise the field is set back to no.
bool testbmarked(std::string& s)
{
  const char yes = _jn_.empty() ? 'J' : _jn_[0];
  const char no = _jn_.size() < 2 ? 'N' : _jn_[1];
  const bool isyes = !s.empty() && upper437(s.substr(0, 1))[0] == upper437(std::string(1, yes))[0];
  if (isyes && aktdispmode > 0) {
    rfehler(2609);
    s = std::string(1, no);
    return false;
  }
  if (!isyes || !bmarked.empty()) return true;
  rfehler(2601);
  s = std::string(1, no);
  return false;
}

}  // namespace

std::string statnum(int64_t v, int n)
{
  std::string s = std::to_string(v);
  // Pads on the left, so 42 in four places is "  42". A longer number is not cut and pushes the
  // columns to its right.
  return s.size() >= static_cast<std::size_t>(n) ? s : std::string(n - s.size(), ' ') + s;
}

// --- the common end ------------------------------------------------------------

void showstat(std::string& fn, const std::string& bez)
{
  // Takes over the file fn: it is removed after a successful post, after an exception from dosend,
  // and after the lister closes.
  signal();
  if (dwstat::statbrett) {
    SendRequest a;
    a.internbox = defaultbox;
    a.pm = false;
    a.datei = fn;
    a.is_temp = false;  // removed here once the send is done
    a.is_file = false;
    // Not the switch tested above: lookup does not reach into dwstat, so this is another
    // statbrett, the one that names the recipient.
    a.empfaenger = statbrett;
    a.betreff = bez + getres(2600) + shortdate() + ", " + time().substr(0, 5);
    a.sendflags = 1;
    bool sent = false;
    try {
      sent = send::dosend(a);
    } catch (...) {
      _era(fn);
      throw;
    }
    if (sent) {
      setungelesen();
      std::remove(dospath(fn).c_str());
      return;
    }
    // The post failed and said why (no server, say): the report is shown
    // instead, not lost.
  }
  listfile(fn, bez + getres(2601), true, false, false, 0);
  _era(fn);
}

bool nomsgs()
{
  // True means that the caller should stop; the error has then been shown. Both tables need at
  // least one row.
  if (dbreccount(bbase) > 0 && dbreccount(mbase) > 0) return false;
  rfehler(2602);
  return true;
}

// --- the table -----------------------------------------------------------------

StatTable::StatTable(bool boards, std::size_t smax) : boards_(boards), smax_(std::min<std::size_t>(smax, 5000)) {}

// Adds one message to the row of this name, ignoring case; the first spelling and the first hz are
// kept. False means that the table is full and the name is new. Names already in it go on counting
// even then.
bool StatTable::count(const std::string& name, int64_t size, int16_t hz)
{
  const std::string key = upper437(name);
  // descending by key: the first row whose key is not above the new one
  auto it = std::lower_bound(rows_.begin(), rows_.end(), key,
                             [](const StatRow& r, const std::string& k) { return r.key > k; });
  // The end must be tested first, as a key below all others has no row to compare with.
  if (it == rows_.end() || it->key != key) {
    if (rows_.size() >= smax_) return false;
    StatRow r;
    r.name = name.substr(0, 100);
    r.key = key;
    r.hz = hz;
    it = rows_.insert(it, std::move(r));
  }
  it->bytes += size;
  it->msgs += 1;
  return true;
}

// Must run exactly once per table, because it changes the counts themselves.
void StatTable::sortsys(bool sortkb)
{
  for (StatRow& r : rows_) {
    // Bytes become KB, rounded to the nearest: 1535 gives 1, 1536 gives 2.
    r.bytes = (r.bytes + 512) / 1024;
    // multistatcount enters each board once with size 0 so that empty boards are listed too; that
    // extra count is taken off here.
    if (boards_) r.msgs -= 1;
  }
  // The other column decides between equal values. If both are equal, the stable sort keeps the
  // table's descending order of names.
  std::stable_sort(rows_.begin(), rows_.end(), [sortkb](const StatRow& a, const StatRow& b) {
    if (sortkb) return a.bytes != b.bytes ? a.bytes > b.bytes : a.msgs > b.msgs;
    return a.msgs != b.msgs ? a.msgs > b.msgs : a.bytes > b.bytes;
  });
}

std::string statsystem(const std::string& absender, bool fido)
{
  std::string sys = absender;
  for (std::size_t p; (p = sys.find('@')) != std::string::npos;) sys.erase(0, p + 1);
  sys = sys.substr(0, 20);
  if (sys.size() >= 4 && sys.compare(sys.size() - 4, 4, ".ZER") == 0)
    sys.resize(sys.size() - 4);
  else if (fido && sys.find('.') != std::string::npos)
    sys.resize(sys.find('.'));
  return sys;
}

// --- the report ------------------------------------------------------------------

void writemultistat(std::ostream& out, const StatTable& t, const MultistatHead& h)
{
  // The sums are taken from the rows as sortsys left them, so the totals match the rounded figures
  // printed above them.
  int64_t msum = 0, bsum = 0;
  for (const StatRow& r : t.rows()) {
    msum += r.msgs;
    bsum += r.bytes;
  }
  out << "\n" << getres2(kReport, 2) << h.title << getres2(kReport, 3) << h.today << " ";
  if (h.marked && h.markanz > 1)
    out << getreps2(kReport, 4, std::to_string(h.markanz)) << "\n";
  else if (h.marked && h.markanz == 1)
    out << "\n" << getreps2(kReport, 5, h.onemark) << "\n";
  else if (!t.boards())
    out << getres2(kReport, 6) << "\n";
  else
    out << "\n";
  // The widest range stands for no limit and is not printed.
  if (!(h.von == "01.01.80" && h.bis == "31.12.69")) {
    std::string s = getres2(kReport, 7);
    // Each turn fills the first "%s" still left, so the start date goes in before the end date.
    for (const std::string* v : {&h.von, &h.bis})
      if (auto p = s.find("%s"); p != std::string::npos) s.replace(p, 2, *v);
    out << s << "\n";
  }
  out << "\n";
  int i = 0;
  if (!t.boards()) {
    // The rule is as wide as a row: 4 + 2 + 20 + 8 + 14 + 9 = 57.
    const std::string rule(57, '-');
    out << getres2(kReport, 8) << "\n" << rule << "\n";
    for (const StatRow& r : t.rows())
      out << statnum(++i, 4) << "  " << forms(r.name, 20) << statnum(r.msgs, 8) << statnum(r.bytes, 14)
          << (h.sortkb ? percent(r.bytes, bsum, 9) : percent(r.msgs, msum, 9)) << "\n";
    out << rule << "\n"
        << getres2(kReport, 9) << statnum(msum, 22) << statnum(bsum, 14) << strsrn(100.0, 7, 1) << "\n"
        << rule << "\n";
  } else {
    const std::string rule(78, '-');
    out << getres2(kReport, 10) << "\n" << rule << "\n";
    for (const StatRow& r : t.rows()) {
      out << statnum(++i, 4) << "  " << forms(r.name.size() > 1 ? r.name.substr(1) : "", 40) << statnum(r.bytes, 6)
          << statnum(r.msgs, 10) << (h.sortkb ? percent(r.bytes, bsum, 8) : percent(r.msgs, msum, 8));
      if (r.hz > 0) out << statnum(r.hz, 7);
      // A negative hz is a number of messages and is printed with '#': -50 gives the last seven
      // characters of "     #50". A zero prints nothing.
      if (r.hz < 0) {
        const std::string s = "     #" + std::to_string(-static_cast<int32_t>(r.hz));
        out << s.substr(s.size() - 7);
      }
      out << "\n";
    }
    out << rule << "\n"
        << " " << getres2(kReport, 9) << std::string(30, ' ') << statnum(bsum, 10) << statnum(msum, 10)
        << strsrn(100.0, 6, 1) << "\n"
        << rule << "\n";
  }
  out << "\n";
}

// --- the walk ------------------------------------------------------------------------

bool multistatcount(uint8_t art, const MultistatOptions& o, StatTable& t, int32_t bx, int32_t by)
{
  const bool boards = art == 1;
  const int32_t vonl = packdate(o.von, "0000");
  // An empty end date means today, and 2359 takes in the whole last day.
  const int32_t bisl = packdate(o.bis.empty() ? shortdate() : o.bis, "2359");
  KeepPosition keepb(bbase);
  KeepPosition keepm(mbase);
  dbsetindex(mbase, 1);
  std::size_t mi = 0;
  if (o.marked) {
    // Having no marks is not a break: the table stays empty and multistat reports that.
    if (bmarked.empty()) return true;
    dbgo(bbase, bmarked[0]);
  } else {
    dbsetindex(bbase, 1);
    // Starting at "A" passes over boards that sort before it, such as those beginning with '$'; a
    // marked one is still counted.
    dbseek(bbase, 1, "A");
  }
  bool brk = false, full = false;
  while (!brk && (o.marked ? mi < bmarked.size() : !dbeof(bbase))) {
    const std::string name = dbreadnstr(bbase, bb_brettname);
    if (boards) {
      int16_t hz = static_cast<int16_t>(dbreadintn(bbase, bb_haltezeit));
      // The sign carries the unit into the table, where writemultistat reads it back.
      if (boardflag(bbase, BoardFlag::holdmsgs)) hz = static_cast<int16_t>(-hz);
      // A full table does not end the walk, since rows already there still collect messages; it
      // only brings up the notice below.
      if (!t.count(name, 0, hz)) full = true;
    }
    // The statistic by system leaves out the boards of locgruppe unless they were marked by hand.
    if (!name.empty() && (boards || o.marked || dbreadintn(bbase, bb_gruppe) != locgruppe)) {
      if (bx >= 0) {
        attrtxt(col.colmboxhigh);
        wrt(bx + 2, by + 1, forms(name.substr(1), 40));
      }
      const std::string code = mbrettd(name[0], bbase);
      dbseek(mbase, 1, code);
      while (!dbeof(mbase) && !brk && dbreadnstr(mbase, mb_brett) == code) {
        int32_t d;
        // The date compared is the original date if asked for, else the resubmission date for
        // waiting messages (bit 8), else the date of receipt.
        if (o.erstdat)
          d = dbreadintn(mbase, mb_origdatum);
        else if (dbreadintn(mbase, mb_unversandt) & 8)
          d = dbreadintn(mbase, mb_wvdatum);
        else
          d = dbreadintn(mbase, mb_empfdatum);
        // Both tests are negated, so messages exactly on either limit are counted.
        if (!smdl(d, vonl) && !smdl(bisl, d)) {
          // Read as unsigned, so a size with the top bit set does not become negative.
          const int64_t size = static_cast<uint32_t>(dbreadintn(mbase, mb_groesse));
          const std::string sys =
              boards ? name
                     : statsystem(dbreadnstr(mbase, mb_absender), (dbreadintn(mbase, mb_netztyp) & 0xff) == 30);
          if (!t.count(sys, size, 0)) full = true;
        }
        // With a negative bx the walk runs without a window and without checking for a break.
        if (bx >= 0) dw_testbrk(brk);
        dbnext(mbase);
      }
      if (full && bx >= 0) {
        attrtxt(col.colmbox);
        wrt(bx + 2, by + 2, getreps(2602, std::to_string(t.smax())));
      }
    }
    if (o.marked) {
      if (++mi < bmarked.size()) dbgo(bbase, bmarked[mi]);
    } else {
      dbnext(bbase);
    }
  }
  // False only when the user broke off, so the caller drops the partial table.
  return !brk;
}

void multistat(uint8_t art)
{
  if (nomsgs()) return;
  if (art == 1 && aktdispmode >= 1 && aktdispmode <= 4) {
    rfehler(2607);
    return;
  }
  MultistatOptions o;
  o.bis = shortdate();
  o.marked = !bmarked.empty() && aktdispmode <= 0;
  std::string sortby = getres2(kDialog, art == 1 ? 8 : 9);
  // Switched on afresh for each form; the field below can turn it off for this report.
  dwstat::statbrett = true;
  const std::string title = getres2(kDialog, art == 0 ? 1 : 2);
  int x = 0, y = 0;
  dialog(38, 10, title, x, y);
  madddate(3, 2, getres2(kDialog, 3), o.von, false, false);
  mhnr(450);
  madddate(19, 2, getres2(kDialog, 4), o.bis, false, false);
  maddbool(3, 4, getres2(kDialog, 5), o.erstdat);
  maddbool(3, 5, getres2(kDialog, 6), o.marked);
  mset1func(testbmarked);
  maddbool(3, 6, getres2(kDialog, 7), dwstat::statbrett);
  maddstring(3, 8, getres2(kDialog, 10), sortby, 6, 6, "");
  mappsel(true, getres2(kDialog, 8) + "\xF9" + getres2(kDialog, 9));
  maddint(3, 9, getres2(kDialog, 11), o.sysmax, 6, 5, 10, 5000);
  bool brk = false;
  readmask(brk);
  enddialog();
  if (brk) return;
  o.sortkb = upper437(sortby) == upper437(getres2(kDialog, 8));
  StatTable t(art == 1, static_cast<std::size_t>(std::clamp(o.sysmax, 10, 5000)));
  int bx = 0, by = 0;
  msgbox(46, 5, getres2(kReport, 1), bx, by);
  const bool done = multistatcount(art, o, t, bx, by);
  closebox();
  if (!done) return;
  if (t.rows().empty()) {
    rfehler(2603);
    return;
  }
  // The box opened here stays up while the report is sorted and written, and the closebox before
  // showstat takes it down.
  moment();
  t.sortsys(o.sortkb);
  std::string fn = temps(25000);
  {
    // The block ends the life of the output stream, so the file is flushed and closed before
    // showstat opens it.
    MultistatHead h;
    h.title = title;
    h.today = shortdate();
    h.von = o.von;
    h.bis = o.bis;
    h.marked = o.marked;
    h.markanz = static_cast<int32_t>(bmarked.size());
    h.sortkb = o.sortkb;
    if (o.marked && bmarked.size() == 1) {
      KeepPosition keep(bbase);
      dbgo(bbase, bmarked[0]);
      const std::string n = dbreadnstr(bbase, bb_brettname);
      h.onemark = n.empty() ? n : n.substr(1);
    }
    std::ofstream out(dospath(fn), std::ios::binary);
    writemultistat(out, t, h);
  }
  closebox();
  showstat(fn, getres2(kReport, art == 0 ? 11 : 12));
}

}  // namespace dunrik

namespace dunrik {

void installstatistics()
{
  // A missing argument counts as false; only the exact text "true" switches the flag on.
  auto flag = [](const CmdArgs& a) { return !a.empty() && a[0] == "true"; };
  installbrowsercommand("multistat", [](View&, const CmdArgs& a) {
    // "1" selects the statistic by board; anything else, or no argument, the one by system.
    multistat(static_cast<uint8_t>(!a.empty() && a[0] == "1" ? 1 : 0));
  });
  installbrowsercommand("gruppenstat", [](View&, const CmdArgs&) { gruppenstat(); });
  installbrowsercommand("gebuehrenzaehler", [flag](View&, const CmdArgs& a) { gebuehrenzaehler(flag(a)); });
  installbrowsercommand("anrufstat", [](View&, const CmdArgs&) { anrufstat(); });
  installbrowsercommand("uv_stat", [](View&, const CmdArgs&) { uv_stat(); });
  installbrowsercommand("nodestatistik", [](View&, const CmdArgs&) { nodestatistik(); });
}

}  // namespace dunrik
