/*
 * Runs a list of timed actions unattended, one day's table at a time. autotiming loads or
 * generates the list, and for each day begin_day has parse_liste turn the lines that apply today
 * into a sorted table. The inner loop then calls pass, which drops closed entries and, once the
 * clock reaches endtime, lets execute1 run the front entry. execute1 removes or requeues that
 * entry and sets endtime for the next, so the front of the table and endtime belong together.
 * Times and dates are fixed-width texts, so plain text comparison orders them.
 */
#include "netcall/timinglist.h"

#include <algorithm>
#include <fstream>

#include "app/appscreen.h"
#include "app/boxpar.h"
#include "app/colours.h"
#include "app/files.h"
#include "app/fkeyprog.h"
#include "app/startup.h"
#include "app/upcalls.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resets.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "msgbase/addresses.h"
#include "msgbase/boxnettype.h"
#include "msgbase/initdatabase.h"
#include "msgbase/timing.h"
#include "netcall/autoexec.h"
#include "netcall/fido.h"
#include "netcall/fidocrash.h"
#include "netcall/netcalldriver.h"
#include "netcall/speciallists.h"
#include "netcall/upcalls.h"
#include "nodelist/nodelistcfg.h"
#include "nodelist/nodelookup.h"
#include "platform/path.h"
#include "ui/cursor.h"
#include "ui/keyloop.h"
#include "ui/keys.h"
#include "ui/screenoutput.h"

namespace dunrik {

namespace {

void log(const std::string& text, int level) { debuglog("dwnetcall", text, level); }

// The reorganisation of a timed run: the scan, then the reorganisation
// unless the scan was cancelled.
void reorg()
{
  bool brk = false;
  appbrowser->msgreorgscan(true, false, brk);
  if (!brk) appbrowser->msgreorg();
}

// The drop directory, without start batches.
void dropdir() { autoexec(false); }

// Replaces CRASHS and REQUESTS lines by one CRASH line per node that is
// in the nodelist and not a server.
void resolvecrashs(std::vector<std::string>& liste)
{
  // Without an open nodelist this is false for every address, as it is for an address that is
  // itself a server.
  const auto node = [](const std::string& adr) {
    if (!nodelist || !nodelist->fopen || ncroutines->isbox(adr)) return false;
    nodeinfo ni;
    getnodeinfo(adr, ni, 2);
    return ni.found;
  };
  dunrik::resolvecrashs(liste, readrequestblocks(), node);
}

std::string two(int v) { return std::string(v < 10 ? "0" : "") + std::to_string(v); }

// Now as hh:mm:ss and hh:mm, today as dd.mm.yy and as "mmdd" (TF).
std::string nowhms() { return time(); }
std::string nowhm() { return time().substr(0, 5); }
std::string todaydmy()
{
  const std::tm t = localnow();
  return two(t.tm_mday) + "." + two(t.tm_mon + 1) + "." + two(t.tm_year % 100);
}
// Puts the month first so that text comparison follows the calendar: "24.12." becomes "1224".
std::string tf(const std::string& ddmm) { return ddmm.substr(3, 2) + ddmm.substr(0, 2); }

int weekday()  // Monday 1 .. Sunday 7
{
  const int w = localnow().tm_wday;
  return w == 0 ? 7 : w;
}

std::string yesterdaydmy()
{
  std::tm t = localnow();
  // mktime normalises day 0 to the last day of the month before. Noon keeps a clock change from
  // shifting the date.
  t.tm_mday -= 1;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  std::mktime(&t);
  return two(t.tm_mday) + "." + two(t.tm_mon + 1) + "." + two(t.tm_year % 100);
}

void addentry(std::vector<TimeRec>& table, const TimeRec& tr)
{
  if (table.size() >= kMaxDayEntries) {
    log("timing: day table full, entry dropped: " + tr.von + "-" + tr.bis + " " + tr.action, 1);
    return;
  }
  table.push_back(tr);
}

bool isnetcall(const TimeRec& tr) { return tr.comm == 1; }

}  // namespace

std::string addtime(const std::string& t, std::int32_t sec)
{
  // The hour is left to run past 23: 23:59:50 plus 20 is 24:00:10, which still compares as later
  // than any time of that day. A negative sum is held at 00:00:00.
  std::int32_t s = ival(t.substr(0, 2)) * 3600 + ival(t.substr(3, 2)) * 60 + ival(t.substr(6, 2)) + sec;
  if (s < 0) s = 0;
  return two(s / 3600) + ":" + two(s / 60 % 60) + ":" + two(s % 60);
}

void addendtime(std::string& endtime, int n)
{
  // Borrows and carries by hand: 12:00:00 minus 1 has s = -1, which becomes 59, then m = -1
  // becomes 59, giving 11:59:59. The hour has no limit here; pass checks endtime before it calls.
  int h = ival(endtime.substr(0, 2)), m = ival(endtime.substr(3, 2)), s = ival(endtime.substr(6, 2)) + n;
  while (s < 0) {
    s += 60;
    --m;
  }
  while (s > 59) {
    s -= 60;
    ++m;
  }
  while (m < 0) {
    m += 60;
    --h;
  }
  while (m > 59) {
    m -= 60;
    ++h;
  }
  endtime = two(h) + ":" + two(m) + ":" + two(s);
}

bool intime(const std::string& dat, const std::string& von, const std::string& bis, const TimeRec& tr)
{
  std::ifstream f(dospath(ownpath + "TIMING.DAT"), std::ios::binary);
  if (!f) return false;
  const std::string key = upper437(tr.action);
  std::string line;
  while (std::getline(f, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos || line.substr(0, eq) != key) continue;
    // After the "=" stand the date in 8 characters, one separator and hh:mm, 14 in all. The first
    // line with the action's key decides; a shorter one counts as not recorded, as does a file
    // that can't be opened.
    const std::string rest = line.substr(eq + 1);
    if (rest.size() < 14) return false;
    const std::string t = rest.substr(9, 5);
    return rest.substr(0, 8) == dat && t >= von && t <= bis;
  }
  return false;
}

std::vector<std::string> loadtiminglist(std::int32_t nr)
{
  // A file that can't be opened gives an empty list, which autotiming reports as an error. Blank
  // lines are dropped, so an empty result means there is nothing to run.
  std::vector<std::string> l;
  std::ifstream f(dospath(timingfile(nr)), std::ios::binary);
  std::string line;
  while (f && std::getline(f, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 116) line.resize(116);
    if (!trim(line).empty()) l.push_back(line);
  }
  return l;
}

void TimedRun::parse_liste()
{
  table.clear();
  const std::string mmdd = tf(todaydmy()), now = nowhm(), dat = todaydmy();
  const int wd = weekday();
  std::string lastbox;
  std::int32_t connectmax = 0, redialwait = 0;
  std::uint8_t port = 1;
  for (const std::string& line : liste) {
    TimeRec tr;
    str2time(line, tr);
    // A window such as 22:00-06:00 has its start after its end and passes midnight. Its end can't
    // be held against the current time here, so such entries stay in and are split further down.
    const bool wraps = tr.von > tr.bis;
    if (!tr.active || mmdd < tf(tr.vond) || mmdd > tf(tr.bisd) || !(tr.bis >= now || wraps) ||
        !tr.wotag[static_cast<std::size_t>(wd)])
      continue;
    const std::string act = trim(tr.action);
    const std::size_t b = act.find(' ');
    const std::string word = upper437(act.substr(0, b));
    std::string arg = b == std::string::npos ? std::string() : trim(act.substr(b + 1));
    tr.comm = 0;
    for (std::uint8_t i = 1; i <= 11; ++i)
      if (word == kComstr[i]) tr.comm = i;
    if ((tr.comm == 5 || tr.comm == 6) && !arg.empty()) {
      const std::int32_t v = ival(arg);
      // The exit level must be a plain number from 0 to 255; anything else counts as 0.
      tr.qerrlevel = static_cast<std::uint8_t>(v >= 0 && v <= 255 && isnum(trim(arg)) ? v : 0);
      arg.clear();
    }
    std::string box;
    // A crash entry is handled as a netcall (comm 1). tr.box keeps the node address to call, while
    // box names the default Fido server, which supplies the port, the number of connections and
    // the redial wait.
    if (word == "CRASH") {
      tr.crash = true;
      tr.comm = 1;
      const std::size_t sp = arg.find(' ');
      if (sp != std::string::npos) {
        const std::string up = upper437(tr.action);
        tr.crashtime = up.find(" ZEIT") != std::string::npos || up.find(" TIME") != std::string::npos;
        arg = arg.substr(0, sp);
      }
      box = deffidobox;
    } else {
      box = arg.substr(0, 20);
    }
    tr.box = arg.substr(0, 20);
    const bool take = (tr.comm >= 2 && tr.comm <= 11) || (tr.comm == 1 && ncroutines->isbox(box));
    if (!take) continue;
    tr.nxtime.clear();
    if (tr.comm == 1) {
      // Neighbouring entries for one server share a single boxinfo call; the three values live
      // outside the loop for this.
      if (upper437(box) != upper437(lastbox)) {
        ncroutines->boxinfo(box, connectmax, port, redialwait);
        lastbox = box;
      }
      tr.ncconn = connectmax;
      tr.comport = port;
      tr.redialwait = redialwait;
    }
    if (!wraps) {
      if (!intime(dat, tr.von, tr.bis, tr)) addentry(table, tr);
    } else {
      // Only the table's copies are split: 22:00-06:00 gives an evening entry 22:00-23:59 and a
      // morning entry 00:00-06:00. The morning one is left out once 06:00 is past, and comes in
      // when the table is rebuilt after midnight.
      TimeRec evening = tr, morning = tr;
      evening.bis = "23:59";
      if (!intime(dat, tr.von, "23:59", tr) && !intime(yesterdaydmy(), tr.von, "23:59", tr)) addentry(table, evening);
      morning.von = "00:00";
      if (tr.bis >= now && !intime(dat, "00:00", tr.bis, tr)) addentry(table, morning);
    }
  }
  // Sorts by start, then by end. Being stable, it keeps the list's order for entries with equal
  // windows.
  std::stable_sort(table.begin(), table.end(),
                   [](const TimeRec& a, const TimeRec& b) { return a.von + a.bis < b.von + b.bis; });
}

void TimedRun::begin_day()
{
  day = todaydmy();
  parse_liste();
  // An empty table gets 24:00:00, which no time of day reaches, so nothing falls due before the
  // date changes. A window that is already open makes the first entry due at once.
  if (table.empty())
    endtime = "24:00:00";
  else if (table.front().von <= nowhm())
    endtime = nowhms();
  else
    endtime = table.front().von + ":00";
  redraw = true;
}

void TimedRun::set_active()
{
  const std::string now = nowhms();
  const std::size_t before = table.size();
  // The end minute belongs to the window: an entry ending at 12:30 is kept until 12:30:59. From
  // here on active means that the window is open now; in parse_liste it told whether the list line
  // was to be used.
  std::erase_if(table, [&](const TimeRec& e) { return e.bis + ":59" < now; });
  if (table.size() != before) redraw = true;
  for (TimeRec& e : table) e.active = e.von + ":00" <= now && e.bis + ":59" >= now;
}

void TimedRun::execute1()
{
  if (table.empty()) return;
  // e refers to the front element and is valid only until the erase or the swaps below.
  TimeRec& e = table.front();
  bool done = true;
  log("timing: " + e.action, 3);
  switch (e.comm) {
    case 1: {
      const std::string start = nowhms();
      crashgettime = e.crashtime;
      bool connected = false;
      const bool ok = ncroutines->netcall(e.box, e.crash, connected);
      crashgettime = false;
      if (connected) {
        netcalls = true;
        if (!ok) {
          // The call connected but failed, which uses up one of the allowed connections. With
          // ncconn at 3, the third such failure removes the entry.
          --e.ncconn;
          done = e.ncconn <= 0;
        }
      } else {
        // No connection: tried again while the window is open; a call the
        // driver refused before dialling is not.
        done = ok;
        if (e.comport >= 1 && e.comport <= 5) lastbusy[e.comport] = start;
      }
      e.nxtime = addtime(nowhms(), e.redialwait);
      break;
    }
    case 2: reorg(); break;
    case 3: ncmaintenance->pack("", false); break;
    case 4: {
      const std::string act = trim(e.action);
      shell(trim(act.size() > 5 ? act.substr(5) : std::string()), 600, 1);
      wrtiming(e.action);
      break;
    }
    case 5:
    case 6:
      ended = true;
      quit = true;
      // The members hide the program's variables of the same name, so both are set: the run's own
      // for autotiming's result, the global ones for the program.
      dunrik::quit = true;
      if (e.comm == 6) wrtiming(e.action);
      errlevel = e.qerrlevel;
      dunrik::errlevel = e.qerrlevel;
      break;
    case 7: dropdir(); break;
    case 10: ended = true; break;
    case 11: ncroutines->dodiffs(filepath + "*.*"); break;
    default: break;
  }
  // Only a netcall can leave done false. It is given up all the same when its window has closed.
  if (done || e.bis < nowhm()) {
    table.erase(table.begin());
  } else {
    // A failed netcall whose window is still open waits behind the calls
    // that are due no later than its retry.
    std::size_t i = 0;
    // With a retry at 10:05:00, an open call due at 10:03:00 moves ahead and one due at 10:07:00
    // stops the loop. A call not yet tried has an empty nxtime, which sorts before any time, so it
    // goes first. An entry that is no netcall or not open also stops it.
    while (i + 1 < table.size() && table[i + 1].active && isnetcall(table[i + 1]) &&
           table[i + 1].nxtime <= table[i].nxtime) {
      std::swap(table[i], table[i + 1]);
      ++i;
    }
  }
  if (table.empty()) {
    endtime = "24:00:00";
  } else {
    const TimeRec& f = table.front();
    if (f.active)
      endtime = isnetcall(f) && !f.nxtime.empty() ? f.nxtime : nowhms();
    else
      endtime = f.von + ":00";
    // Where the port has postsperre set, its last call without connection holds back the next call
    // on it, whichever server that is for. With that call begun at 10:00:00 and a wait of 240
    // seconds, endtime is at least 10:04:00. lastbusy is indexed by the port number, comn from 0.
    if (isnetcall(f) && f.comport >= 1 && f.comport <= 5 && comn[f.comport - 1].postsperre) {
      const std::string pause = addtime(lastbusy[f.comport], f.redialwait);
      if (pause > endtime) endtime = pause;
    }
  }
  redraw = true;
}

void TimedRun::tick()
{
  if (scsavetime <= 0) return;
  if (saver <= 0) saver = scsavetime;
  if (--saver > 0) return;
  const std::string now = nowhms();
  // An empty table leaves 0 seconds, so the saver is not started and the countdown simply begins
  // again.
  const std::int32_t left = !table.empty() && endtime > now ? timediff(endtime, now) : 0;
  if (left > 10) {
    ncmaintenance->screensaver(left - 2);
    redraw = true;
  }
  saver = scsavetime;
}

bool TimedRun::pass(const std::string& key)
{
  if (ended) return false;
  // Must come before the test for a due entry: it drops closed windows, and execute1 relies on the
  // active flags when it picks the next endtime.
  set_active();
  const std::string now = nowhms();
  if (!table.empty() && now >= endtime) {
    if (netcalllist && table.size() == 1) marknetcalllast();
    execute1();
    saver = scsavetime;
  }
  if (ended) return false;
  // A generated netcall list ends as soon as its table is empty; a numbered list waits for the
  // next day instead.
  if (netcalllist && table.empty()) {
    ended = true;
    return false;
  }
  if (key == keyesc) {
    ended = true;
  } else if (key == " ") {
    // Makes the first entry due at once, even before its window opens; it runs in the next pass.
    endtime = nowhms();
  } else if (key == "+") {
    if (endtime < "23:59:59") addendtime(endtime, 1);
  } else if (key == "-") {
    if (endtime > nowhms()) addendtime(endtime, -1);
  }
  return !ended;
}

namespace {

// At least one row, however low the screen is.
int rowsshown() { return std::max(1, screenlines - fnkeylines - 12); }

void display(const TimedRun& r, int x, int y)
{
  attrtxt(col.colmboxhigh);
  const int rows = rowsshown();
  if (r.table.empty()) {
    for (int i = 1; i <= rows + 2; ++i) wrt(x + 1, y + i, std::string(58, ' '));
    wrt(x + 10, y + 3, getres2(1016, 2));
  } else {
    for (int i = 1; i <= rows; ++i) {
      const auto n = static_cast<std::size_t>(i - 1);
      if (n < r.table.size()) {
        const TimeRec& e = r.table[n];
        // The text is 57 characters wide (3 + 11 + 2 + 41), as is the blank row below, so old
        // entries are fully overwritten. The marker for an open window then goes over its leading
        // blanks in the normal colour.
        wrt(x + 2, y + 1 + i, "   " + e.von + "-" + e.bis + "  " + forms(e.action, 41));
        attrtxt(col.colmbox);
        wrt(x + 2, y + 1 + i, e.active ? "\x10" : "  ");
        attrtxt(col.colmboxhigh);
      } else {
        wrt(x + 2, y + 1 + i, std::string(57, ' '));
      }
    }
    wrt(x + 5, y + rows + 2, r.table.size() > static_cast<std::size_t>(rows) ? "..." : "   ");
  }
}

void disprest(const TimedRun& r, int x, int y)
{
  const std::string now = nowhms();
  // Shows 00:00:00 once endtime is reached. Otherwise 5405 seconds, for example, appear as
  // 01:30:05.
  const std::int32_t secs = r.endtime > now ? timediff(r.endtime, now) : 0;
  attrtxt(col.colmbox);
  wrt(x + 49, y + rowsshown() + 2, two(secs / 3600) + ":" + two(secs / 60 % 60) + ":" + two(secs % 60));
}

}  // namespace

bool autotiming(std::int32_t tnr, bool callall, bool crashall, bool special, std::uint8_t datline)
{
  TimedRun r;
  // tnr has a different meaning in each branch: for the crash list any value but 0 sets a flag,
  // for the netcall list a negative one does, and otherwise it is the list number, with 0 asking
  // the user.
  if (crashall) {
    r.liste = makecrashliste(tnr != 0);
    resolvecrashs(r.liste);
  } else if (callall) {
    bool brk = false;
    r.liste = makeallliste(brk, tnr < 0, special, datline);
    if (brk) return false;
    r.netcalllist = true;
  } else {
    if (tnr == 0) {
      bool brk = false;
      tnr = ncdialogs->readtimingnr(brk);
      if (brk) return false;
    }
    r.nr = tnr;
    r.liste = loadtiminglist(tnr);
    resolvecrashs(r.liste);
  }
  if (r.liste.empty()) {
    if (r.netcalllist)
      trfehler(1005, 60);
    else
      trfehler(1006, 60);
    return false;
  }
  // The marker files go with the run, also when it ends by an error.
  struct Marks {
    bool on;
    // The markers are made only after the check for an empty list, so a run that never starts
    // leaves none. Copying is ruled out so that they are removed just once.
    explicit Marks(bool o) : on(o)
    {
      if (on) makenetcallall();
    }
    ~Marks()
    {
      if (on) removenetcallmarks();
    }
    Marks(const Marks&) = delete;
    Marks& operator=(const Marks&) = delete;
  } marks(r.netcalllist);
  // Taken once before the first day, so write_lastcall gets the start of the run even after
  // midnight.
  const std::string zdat = zdate();
  std::string title = getres2(1016, 3);
  if (!r.netcalllist) title += " / #" + strs(r.nr);
  while (!r.ended) {
    moment();
    r.begin_day();
    closebox();
    int x = 0, y = 0;
    msgbox(60, rowsshown() + 4, title, x, y);
    r.saver = scsavetime;
    attrtxt(col.colmboxrahmen);
    wrt(x + 48, y, " " + r.day + " ");
    std::string lastsec;
    // The date is looked at only between passes, so an action that runs past midnight is finished
    // before the table is rebuilt.
    while (!r.ended && r.day == todaydmy()) {
      const std::string now = nowhms();
      if (now != lastsec) {
        // Called when the second has changed, not once for each second gone by: a long action
        // counts as one tick. The first round has no earlier second and skips it.
        if (!lastsec.empty()) r.tick();
        lastsec = now;
        r.set_active();
        if (r.redraw) {
          display(r, x, y);
          r.redraw = false;
        }
        disprest(r, x, y);
      }
      multi2();
      taste t;
      if (keypressed()) get(t, curoff);
      // Leaves only the inner loop, so write_lastcall and closebox below still run.
      if (!r.pass(t)) break;
      if (r.redraw) {
        display(r, x, y);
        r.redraw = false;
      }
      dwidle();
    }
    if (r.netcalls) write_lastcall(zdat);
    closebox();
    // Reached with the run still going only when the date has changed; both steps come before the
    // new day's table is built.
    if (!r.ended) {
      startsteps.autosend();
      dropdir();
    }
  }
  return r.quit;
}

}  // namespace dunrik
