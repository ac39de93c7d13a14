/*
 * Decides when the rows of AUTOMSG are due and sends them. autosend walks the table, reads each
 * row into an AutoRec, asks autonextdate for its date and gives due rows to postfile. After a
 * successful send postfile writes the date, message id and file time back to the row, and the next
 * call of autonextdate starts from these. A failed send changes none of them, so the row is tried
 * again in a later run.
 */
#include "netcall/automsg.h"

#include <cstdio>
#include <functional>
#include <fstream>

#include "app/files.h"
#include "base/appservices.h"
#include "base/calendar.h"
#include "base/datetime.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/handles.h"
#include "msgbase/schema.h"
#include "msgformat/addresstext.h"
#include "platform/path.h"
#include "send/copylist.h"
#include "msgbase/maintenance.h"
#include "send/dosend.h"

namespace dunrik {

namespace {

// The search for a day that fits the masks ends after this many days (a
// little more than four leap cycles); masks that never meet give no date.
constexpr int kMaxSearchDays = 4 * 366 * 4 + 31;

std::string two(int v) { return std::string(v < 10 ? "0" : "") + std::to_string(v); }

std::string fullname(const std::string& datei)
{
  if (datei.find('\\') == std::string::npos && datei.find('/') == std::string::npos && datei.find(':') == std::string::npos)
    return sendpath + datei;
  return datei;
}

bool bit(std::int64_t mask, int n) { return (mask >> n) & 1; }

// Leaves d alone when its month is allowed, else moves it to day 1 of the next allowed month. With
// only January set, 17 November becomes 1 December, then 1 January of the next year. Thirteen
// tests cover the whole year; an empty mask gives false.
bool fitmonth(fdate& d, std::uint16_t monate)
{
  for (int i = 0; i < 13; ++i) {
    if (bit(monate, d.m - 1)) return true;
    d.t = 1;
    if (++d.m > 12) {
      d.m = 1;
      ++d.j;
    }
  }
  return false;
}

// Packs the day at 00:00, so an entry is due from the start of its day. The text is YYMMDDhhmm
// with a two-digit year.
std::int32_t iid(const fdate& d)
{
  return ixdat(two(d.j % 100) + two(d.m) + two(d.t) + "0000");
}

// The first day from start (month-fitted) that test accepts, or none.
bool nextd2(fdate d, std::uint16_t monate, const std::function<bool(const fdate&)>& test, fdate& out)
{
  if (!fitmonth(d, monate)) return false;
  // Only days in allowed months count towards the limit. Day 31 with February alone never fits and
  // ends here without a date.
  for (int i = 0; i < kMaxSearchDays; ++i) {
    if (test(d)) {
      out = d;
      return true;
    }
    incd(d);
    // The step to the next day may have left the allowed month, so the month is fitted again
    // before the next test.
    if (!fitmonth(d, monate)) return false;
  }
  debuglog("dwauto", "AutoNextdate: the masks never meet", 3);
  return false;
}

bool earlier(std::int32_t a, std::int32_t b) { return smdl(a, b); }

std::int32_t nowpacked() { return ixdat(zdate()); }

}  // namespace

std::string zcfiledate(const std::string& fn)
{
  // A DOS time stamp counts years from 1980 in its top seven bits and seconds in steps of two: a
  // low field of 5 means 10 seconds.
  const std::uint32_t dos = filetime(fn);
  DateTime dt{1980 + static_cast<int>(dos >> 25), static_cast<int>((dos >> 21) & 15), static_cast<int>((dos >> 16) & 31),
              static_cast<int>((dos >> 11) & 31), static_cast<int>((dos >> 5) & 63), static_cast<int>((dos & 31) * 2)};
  if (!validdatetime(dt)) return "";
  return datetimetozcdatetime(dt);
}

void autoread(DB d, AutoRec& ar)
{
  ar.datei = dbreadstr(d, "dateiname");
  ar.betreff = dbreadstr(d, "betreff");
  const std::int32_t t = dbreadint(d, "typ");
  // Any stored type other than 'B' is read as text.
  ar.typ = t == 'B' ? 'B' : 'T';
  ar.empf = dbreadstr(d, "empfaenger");
  ar.box = dbreadstr(d, "pollbox");
  ar.wotage = static_cast<std::uint8_t>(dbreadint(d, "wochentage"));
  ar.tage = dbreadint(d, "tage");
  ar.monate = static_cast<std::uint16_t>(dbreadint(d, "monate"));
  ar.datum1 = dbreadint(d, "datum1");
  ar.datum2 = dbreadint(d, "datum2");
  ar.flags = static_cast<std::uint16_t>(dbreadint(d, "flags"));
  ar.lastdate = dbreadint(d, "lastdate");
  ar.lastfd = dbreadint(d, "lastfdate");
  ar.lastmid = dbreadstr(d, "lastmsgid");
}

// Leaves lastdate, lastfdate and lastmsgid alone: they are the record of the last sending, which
// postfile writes itself.
void autowrite(DB d, const AutoRec& ar)
{
  dbwritestr(d, "dateiname", ar.datei);
  dbwritestr(d, "betreff", ar.betreff);
  dbwriteint(d, "typ", static_cast<unsigned char>(ar.typ));
  dbwritestr(d, "empfaenger", ar.empf);
  dbwritestr(d, "pollbox", ar.box);
  dbwriteint(d, "wochentage", ar.wotage);
  dbwriteint(d, "tage", ar.tage);
  dbwriteint(d, "monate", ar.monate);
  dbwriteint(d, "datum1", ar.datum1);
  dbwriteint(d, "datum2", ar.datum2);
  dbwriteint(d, "flags", ar.flags);
}

std::int32_t autonextdate(const AutoRec& ar)
{
  // Without a month no date is given at all, not even a one-time date.
  if (!(ar.flags & kAutoActive) || ar.monate == 0) return 0;
  if (ar.flags & kAutoChanged) {
    const std::string fn = fullname(ar.datei);
    // An entry sent only when changed needs a file whose time differs from the one at the last
    // sending. The cast matches the signed column: from 2044 on the DOS stamp has its top bit set.
    if (ar.datei.empty() || !existf(fn) || static_cast<std::int32_t>(filetime(fn)) == ar.lastfd) return 0;
  }
  fdate start;
  // A row never sent may be due today. Otherwise the search starts on the day after the last
  // sending, so the masks cannot make it due twice in one day.
  if (ar.lastdate == 0) {
    const std::tm t = localnow();
    start = {static_cast<uint8_t>(t.tm_mday), static_cast<uint8_t>(t.tm_mon + 1), static_cast<uint16_t>(t.tm_year + 1900)};
  } else {
    const std::string l = longdat(ar.lastdate);
    const int y = static_cast<int>(ival(l.substr(0, 2)));
    start = {static_cast<uint8_t>(ival(l.substr(4, 2))), static_cast<uint8_t>(ival(l.substr(2, 2))),
             static_cast<uint16_t>(y <= 70 ? 2000 + y : 1900 + y)};
    incd(start);
  }
  std::int32_t result = 0;
  fdate a, b;
  // Days of the month and weekdays are alternatives, searched separately, and the earlier hit
  // wins. From Tuesday the 2nd, with the 15th and Mondays set, the result is Monday the 8th.
  const bool hasa = ar.tage != 0 && nextd2(start, ar.monate, [&](const fdate& d) { return bit(ar.tage, d.t - 1); }, a);
  const bool hasb = ar.wotage != 0 && nextd2(start, ar.monate, [&](const fdate& d) { return bit(ar.wotage, ddow(d) - 1); }, b);
  if (hasa && hasb)
    result = earlier(iid(b), iid(a)) ? iid(b) : iid(a);
  else if (hasa)
    result = iid(a);
  else if (hasb)
    result = iid(b);
  // One-time dates are not held against the month mask or the start day, so one that passed while
  // the program was not running is still returned and sent late.
  for (std::int32_t d : {ar.datum1, ar.datum2})
    if (d != 0 && (result == 0 || earlier(d, result))) result = d;
  return result;
}

// d must stand on the row of ar, since the results are written to the current record, and the row
// may be deleted here.
bool postfile(DB d, AutoRec& ar, bool sendbox)
{
  std::string fn = ar.datei.empty() ? std::string() : fullname(ar.datei);
  bool temp = false;
  if (!fn.empty()) {
    if (!existf(fn)) {
      trfehler1(2201, fitpath(shownpath(fn), 42), 30);
      return false;
    }
    if (_filesize(fn) == 0) {
      trfehler(2202, 30);
      return false;
    }
  } else {
    // An entry without a file sends a single empty line from a temporary file, which has to be
    // removed on every way out below.
    fn = temps(100);
    std::ofstream(dospath(fn), std::ios::binary) << "\r\n";
    temp = true;
  }
  const bool pm = ar.empf.find('@') != std::string::npos;
  std::string betreff = ar.betreff;
  if (pm && betreff.empty()) betreff = "<nope>";
  std::string empf = vert_long(ar.empf);
  if (empf.find('@') == std::string::npos) empf = "A" + empf;
  SendRequest a;
  std::string box = ar.box;
  // "*CRASH*" is a marker and not a server name, so no server is forced for it.
  if (upper437(box) == "*CRASH*") {
    box.clear();
    a.flcrash = true;
    a.nocrash = true;
  }
  a.forcebox = box;
  // The name and date of a temporary file mean nothing to the recipient, so only a real file
  // passes them on.
  if (!temp) {
    a.sendfilename = getbarefilename(fn);
    a.sendfiledate = zcfiledate(fn);
  }
  a.editattach = false;
  // saveuvs is a global setting, switched off just for this send; both the normal path and the
  // handler must restore it.
  const bool saved = saveuvs;
  saveuvs = false;
  TSendUUData& sdata = a.sdata.emplace();
  if ((ar.flags & kAutoSupersede) && !ar.lastmid.empty()) sdata.ersetzt = ar.lastmid;
  a.pm = pm;
  a.datei = fn;
  a.is_temp = temp;
  a.is_file = !temp;
  a.empfaenger = empf;
  a.betreff = betreff;
  a.binary = ar.typ == 'B';
  a.sendbox = sendbox;
  a.sendflags = 2;
  std::string sentmid;
  a.sentmsgid = &sentmid;
  bool sent = false;
  try {
    sent = send::dosend(a);
  } catch (...) {
    saveuvs = saved;
    if (temp) std::remove(dospath(fn).c_str());
    throw;
  }
  saveuvs = saved;
  if (sent) {
    // The send leaves the row it stored current; that one is marked unread.
    if (dbrecno(mbase) > 0 && dbreadnstr(mbase, mb_betreff) == betreff.substr(0, 40))
      setungelesen();
    else
      debuglog("dwauto", "postfile: the stored message is not current", 2);
    const std::int32_t now = nowpacked();
    ar.lastdate = now;
    ar.lastmid = sentmid;
    ar.lastfd = temp ? 0 : static_cast<std::int32_t>(filetime(fn));
    dbwriteint(d, "lastdate", ar.lastdate);
    dbwritestr(d, "lastmsgid", ar.lastmid);
    dbwriteint(d, "lastfdate", ar.lastfd);
    // Clears the one-time dates reached by now and keeps later ones. Sent on 10 May at 14:00, a
    // date of 10 May 00:00 goes and 1 June stays.
    for (std::int32_t* dd : {&ar.datum1, &ar.datum2})
      if (*dd != 0 && !earlier(now, *dd)) *dd = 0;
    dbwriteint(d, "datum1", ar.datum1);
    dbwriteint(d, "datum2", ar.datum2);
    // The row goes only when neither a one-time date nor a day mask can bring another sending. Its
    // file is deleted only if the name ends in .MSG.
    if ((ar.flags & kAutoDelete) && ar.datum1 == 0 && ar.datum2 == 0 && ar.tage == 0 && ar.wotage == 0) {
      if (!temp && upper437(fn).ends_with(".MSG")) std::remove(dospath(fn).c_str());
      dbdelete(d);
    }
  }
  if (temp) std::remove(dospath(fn).c_str());
  return sent;
}

void autosend()
{
  debuglog("dwauto", "-- AutoVersand", 3);
  withtable("AUTOMSG", [](DB d) {
    dbsetindex(d, 0);
    dbgotop(d);
    while (!dbeof(d)) {
      AutoRec ar;
      autoread(d, ar);
      const std::int32_t next = autonextdate(ar);
      const std::int32_t rec = dbrecno(d);
      // The following record number is taken before the send, because postfile may delete this row
      // and a skip from there would not be reliable.
      dbskip(d, 1);
      const std::int32_t following = dbeof(d) ? 0 : dbrecno(d);
      // Dates missed since the last sending lead to one message, not several: the oldest makes the
      // row due, then lastdate moves to now.
      if (next != 0 && !earlier(nowpacked(), next) && ar.empf.size() >= 2) {
        dbgo(d, rec);
        postfile(d, ar, false);
        if (following == 0) break;
        dbgo(d, following);
      }
    }
  });
}

std::string autoshow(const AutoRec& ar, int w)
{
  std::string file = ar.datei;
  if (file.find('\\') != std::string::npos) {
    const std::string bare = getbarefilename(file);
    // Keeps the drive but drops the directories: "C:\TEXT\A.MSG" is shown as "C:A.MSG".
    file = file.size() > 1 && file[1] == ':' ? file.substr(0, 2) + bare : bare;
  }
  auto ddmm = [](std::int32_t d) { return d == 0 ? std::string("--.--") : fdat(longdat(d)).substr(0, 5); };
  // A row without a recipient shows no next date.
  const std::int32_t next = ar.empf.empty() ? 0 : autonextdate(ar);
  std::string s = std::string(ar.flags & kAutoActive ? "+ " : "  ") + forms(file, 15) + (ar.typ == 'T' ? ' ' : ar.typ) +
                  " " + ddmm(ar.lastdate) + "  " + ddmm(next) + "  " + forms(ar.empf, 22) + " " + forms(ar.betreff, 24);
  if (w > 80) s += std::string(static_cast<std::size_t>(w - 80), ' ');
  return s;
}

}  // namespace dunrik
