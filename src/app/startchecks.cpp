// The message-base part of the start-up checks: the default server, the
// own domains, the built-in groups and system, and the clock check.
#include "app/startchecks.h"

#include <algorithm>
#include <cmath>

#include "app/boxpar.h"
#include "app/colours.h"
#include "app/config.h"
#include "app/upcalls.h"
#include "base/appservices.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/upcalls.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "database/dberror.h"
#include "database/dbindex.h"
#include "database/dbtable.h"
#include "msgbase/addresses.h"
#include "msgbase/handles.h"
#include "msgformat/nettype.h"
#include "msgbase/schema.h"
#include "platform/find.h"
#include "platform/path.h"
#include "ui/cursor.h"
#include "ui/keyloop.h"
#include "ui/keys.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "ui/screenoutput.h"
#include "base/resets.h"

namespace dunrik {

namespace {

// Where showdatezaehler draws.
std::int32_t dzx = 0, dzy = 0;

// Opens a table of the message base. The checks close it where they end,
// so that a failed write-back is reported; a way out by exception closes
// it quietly.
DbTable opentable(const char* name, bool indexed)
{
  // Callers that use dbseek() need the index; readdomainlist() just walks the records and opens
  // without it.
  return DbTable(msgbasefile(name), indexed ? dbFlagIndexed : 0);
}

// Seeks a server by name on the first index; true when found.
bool seekbox(DB d, const std::string& name)
{
  // The name is folded to upper case, so "Hub" and "HUB" seek the same key. After a hit the table
  // stands on that record, and test_defaultbox() reads its fields from there.
  dbseek(d, 1, fnupper(name));
  return dbfound();
}

// The INT_NR of group name, after seeking it; 0 when missing.
bool getgrnr(DB d, const char* name, std::int32_t& nr)
{
  // nr is written only on a hit and otherwise keeps its value, so test_defaultgruppen() can try
  // several names with one variable.
  dbseek(d, 1, fnupper(name));
  if (!dbfound()) return false;
  nr = dbreadint(d, "INT_NR");
  return true;
}

std::int32_t appgruppe(DB d, const char* name, std::int32_t msglimit, std::int16_t haltezeit)
{
  dbappend(d);
  dbwritestr(d, "name", name);
  dbwriteint(d, "haltezeit", haltezeit);
  dbwriteint(d, "msglimit", msglimit);
  dbwriteint(d, "flags", 1);
  dbwritestr(d, "kopf", "header");
  dbwritestr(d, "signatur", "signatur");
  dbflush(d);
  // INT_NR is not among the fields written above; it is read back from the new record, which is
  // still the current one.
  return dbreadint(d, "INT_NR");
}

std::string todaytext()
{
  const std::time_t now = wallclock();
  std::tm tm{};
  localtime_r(&now, &tm);
  // tm_mon counts from 0 and tm_year from 1900, so the values 2 and 124 become "03" and "24".
  return formi(tm.tm_mday, 2) + "." + formi(tm.tm_mon + 1, 2) + "." + formi(tm.tm_year % 100, 2);
}

}  // namespace

void test_defaultbox()
{
  debuglog("DW2", "Check default system", 4);
  DbTable t = opentable("BOXEN", true);
  DB d = t.get();
  const std::string sought = defaultbox;
  std::string fn;
  if (!seekbox(d, defaultbox)) {
    debuglog("DW2", "Default system <" + defaultbox + "> not found!", 1);
    if (dbreccount(d) == 0) {
      appconfigdialogs->get_first_box(d);
      // In either case no server record is current, so there is no dateiname to read, and neither
      // the configuration nor a parameter file is written.
      if (dbreccount(d) == 0 || dbeof(d)) {
        debuglog("DW2", "no server configured", 1);
        t.close();
        return;
      }
    } else {
      // When servers exist but the configured name is not among them, the first record becomes the
      // default, and saveconfig() below keeps that choice.
      dbgotop(d);
      defaultbox = dbreadstr(d, "boxname");
      debuglog("DW2", "Default system: " + defaultbox, 4);
    }
    saveconfig();
  }
  // Must be read before the search for deffidobox moves the table to another record.
  fn = dbreadstr(d, "dateiname");
  debuglog("DW2", "Default system: " + sought + ", file: " + fn, 4);
  // An existing parameter file is left as it is; a missing one is written from defaults, which
  // also replace the contents of the global boxpar.
  if (!existf(boxparfilename(fn))) {
    defaultboxpar(0, boxpar);
    writebox(fn, boxpar);
  }
  // An unknown Fido server is cleared, not replaced, and the second test then skips
  // setdefzonenet().
  if (!deffidobox.empty()) {
    if (!seekbox(d, deffidobox))
      deffidobox.clear();
    else
      highlightname = fnupper(dbreadstr(d, "username"));
    if (!deffidobox.empty()) setdefzonenet();
  }
  t.close();
}

void readdomainlist()
{
  domainlist.clear();
  ntused.fill(0);
  DbTable t = opentable("BOXEN", false);
  DB d = t.get();
  for (dbgotop(d); !dbeof(d); dbskip(d, 1)) {
    const std::int32_t nt = dbreadint(d, "netztyp");
    // nt becomes an index into ntused and is later narrowed to 8 bits, so a value out of range is
    // skipped before both.
    if (!ntinrange(nt)) {
      debuglog("DW2", "server " + dbreadstr(d, "boxname") + ": net type " + strs(nt) + " out of range", 1);
      continue;
    }
    ++ntused[nt];
    if (!ntdomainreply(static_cast<std::uint8_t>(nt))) continue;
    // A set fqdn wins. Otherwise point "p1", server "Hub" and domain ".example" give
    // "p1.hub.example", or "p1.example" for UUCP and client types. No dot is put before the
    // domain, so the field has to bring its own.
    std::string dom = dbreadstr(d, "fqdn");
    if (dom.empty()) {
      dom = dbreadstr(d, "pointname");
      if (!ntisuucp(nt) && !ntisclient(nt)) dom += "." + dbreadstr(d, "boxname");
      dom += dbreadstr(d, "domain");
    }
    domainlist.push_back(fnlower(dom));
  }
  t.close();
  // The import looks domains up by halving.
  std::sort(domainlist.begin(), domainlist.end());
}

void test_defaultgruppen()
{
  // The literal is split because a hex escape takes in all hex digits after it: unsplit, the "be"
  // of "berpr" would belong to the number.
  dblog("-- Gruppen \x81" "berpr\x81" "fen");
  DbTable t = opentable("GRUPPEN", true);
  DB d = t.get();
  // A new message base names them in the language of the texts; one made
  // in the other language keeps the names it was given.
  const std::string names[3] = {getres2(209, 1), getres2(209, 2), getres2(209, 3)};
  if (dbreccount(d) == 0) {
    // The first group gets 0 for both msglimit and haltezeit; maxnetmsgs applies to the net group
    // alone.
    intgruppe = appgruppe(d, names[0].c_str(), 0, 0);
    locgruppe = appgruppe(d, names[1].c_str(), 0, stdhaltezeit);
    netzgruppe = appgruppe(d, names[2].c_str(), maxnetmsgs, stdhaltezeit);
    t.close();
    return;
  }
  static constexpr const char* kOther[3][2] = {{"Intern", "Internal"}, {"Lokal", "Local"}, {"Netz", "Net"}};
  // vars, names and kOther share one order. Each group is sought under its resource name, then the
  // German, then the English one; the first hit ends the chain, and three misses raise the
  // internal error.
  std::int32_t* const vars[3] = {&intgruppe, &locgruppe, &netzgruppe};
  for (int i = 0; i < 3; ++i)
    if (!getgrnr(d, names[i].c_str(), *vars[i]) && !getgrnr(d, kOther[i][0], *vars[i]) &&
        !getgrnr(d, kOther[i][1], *vars[i]))
      interr(getres(204));
  t.close();
}

void test_systeme()
{
  dblog("-- Systeme \x81" "berpr\x81" "fen");
  DbTable t = opentable("SYSTEME", true);
  DB d = t.get();
  if (dbreccount(d) == 0) {
    dbappend(d);
    dbwritestr(d, "name", "SYSTEM");
    dbflush(d);
  }
  t.close();
}

int daysbetween(std::time_t then, std::time_t now)
{
  // Halves round away from zero: 14 days and 11 hours give 14, which check_date() accepts, and 14
  // days and 12 hours give 15. A file time 11 hours ahead still gives 0.
  return static_cast<int>(std::lround(std::difftime(now, then) / 86400.0));
}

void check_date()
{
  const int d = daysbetween(dosunpacktime(filetime(ownpath + "NEUES.DAT")), wallclock());
  if (d < 0 || d > kCheckDateDays) {
    const std::string l1 = getres2(225, 1), l2 = getres2(225, 2), l3 = getres2(225, 3);
    // The date field follows the third text, hence its 10 extra columns. Texts of 30, 28 and 12
    // characters give max(30, 28, 22) + 4 = 34.
    const int w = static_cast<int>(std::max({l1.size(), l2.size(), l3.size() + 10})) + 4;
    const int h = 5;
    const std::uint8_t before = masks;
    int x = 0, y = 0;
    dialog(w, h, "", x, y);
    // An unchanged mask count means dialog() opened none, so one is opened over the same area for
    // the fields below and for closemask().
    if (masks == before) openmask(x, x + w - 1, y, y + h - 1, false);
    maddtext(3, 2, reps(d > kCheckDateDays ? l1 : l2, strs(kCheckDateDays)), 0);
    std::string date = todaytext();
    madddate(3, 4, l3, date, false, false);
    mhnr(92);
    freeres();
    dzx = x + w - 6;
    dzy = y - 1;
    // Differs from the 30 set below, so the first idle call draws the countdown. Position, lastdz
    // and counter are all set before the hook that reads them goes in.
    lastdz = -1;
    const bool oldhotkeys = hotkeys;
    const Proc oldidle = multi3;
    hotkeys = false;
    zaehler[1] = 30;
    multi3 = showdatezaehler;
    bool brk = false;
    readmask(brk);
    // A changed date leads nowhere: the system clock is left alone.
    if (!brk) (void)mmodified();
    zaehler[1] = 0;
    multi3 = oldidle;
    hotkeys = oldhotkeys;
    closemask();
    closebox();
  }
  // Runs whether or not the dialog appeared and however it was left, so the next start measures
  // from this one.
  set_checkdate();
}

void showdatezaehler()
{
  const std::int32_t v = zaehler[1];
  // The hook runs again and again while the mask waits; an unchanged value returns here. This also
  // keeps a counter resting at 0 from queueing a second Esc.
  if (v == lastdz) return;
  lastdz = v;
  // The mask is in the middle of its input, so cursor and text attribute are put back after
  // drawing.
  savecursor();
  const std::uint8_t old = textattr;
  attrtxt(col.coldiarahmen);
  wrt(dzx, dzy, " " + strsn(v, 2) + " ");
  attrtxt(old);
  restcursor();
  if (v == 0) keyboard(keyesc);
}

void resetstartchecks()
{
  // Afterwards the strings and locgruppe are unusable until initdirs(), test_pfade(),
  // test_defaultbox() and test_defaultgruppen() have filled them again.
  libdir.clear();
  shellpath.clear();
  editname.clear();
  highlightname.clear();
  locgruppe = 0;
  usrfeldpos1 = 1;
  usrfeldpos2 = 2;
  lastdz = 0;
  dzx = dzy = 0;
}

namespace {

const ResetRegistration registeredreset{"app/startchecks", resetstartchecks};

}  // namespace

}  // namespace dunrik
