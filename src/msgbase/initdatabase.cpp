/*
 * Brings the tables of the message base up to the current layout at program start, opens them and
 * writes missing default files. initdatabase creates each absent table and sends each existing one
 * through upgrade, which adds fields according to what the table lacks. New MSGS fields that
 * depend on stored headers are filled by a scan through UpgradeMsgs, which lends its table to the
 * global mbase. These steps come before opendatabases, while setlayoutversion comes after it
 * because it works on the opened mbase and its field numbers.
 */
#include "msgbase/upcalls.h"
#include "msgbase/initdatabase.h"

#include <cstdio>
#include <utility>

#include "base/appservices.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/strings.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "database/dbtable.h"
#include "msgbase/boarddates.h"
#include "msgbase/boards.h"
#include "msgbase/bezugrebuild.h"
#include "msgformat/header.h"
#include "msgbase/progressbox.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"
#include "msgbase/viewstate.h"
#include "platform/dosfile.h"
#include "platform/fileenv.h"
#include "platform/system.h"
#include "base/resets.h"
#include "msgformat/nettype.h"

namespace dunrik {


namespace {

constexpr uint8_t S = dbTypString, I = dbTypInt;

std::string tablefile(const std::string& name) { return msgbasefile(name); }

bool hasfield(const std::string& table, const std::string& field) { return dbhasfield(tablefile(table), field); }

// Changes the table file by name. Integer fields pass a display width, string fields leave it at
// 0.
void appendfield(const std::string& table, const char* name, uint8_t typ, uint16_t size, uint8_t width = 0)
{
  dbFeldTyp f;
  f.fname = name;
  f.ftyp = typ;
  f.fsize = size;
  f.fnlen = width;
  dblog("   " + table + ": neues Feld " + name);
  dbappendfield(tablefile(table), f);
}

// Used when the index no longer fits the table or its version is too old; an absent index file is
// left alone.
void deleteindex(const std::string& table)
{
  const std::string ix = tablefile(table + ".IX1");
  if (existf(ix)) db_safedeletefile(ix);
}

int64_t freespace(const std::string& path)
{
  return fileenv().diskfree(path);
}

// Stops the program before a rework when the program directory lacks
// factor times the size of the table file.
void needspace(const std::string& table, double factor, const std::string& error)
{
  // With a factor of 1.2 and a table of 100 MB, the program stops when less than 120 MB is free.
  const int64_t size = _filesize(tablefile(table + ".DB1"));
  if (static_cast<double>(freespace(ownpath)) < factor * static_cast<double>(size)) interr(error);
}

// MSGS opened without indexes into mbase for the reworks that read the
// stored headers (readheader works on mbase and its field numbers); the
// handle and the numbers are given back on leaving. close() ends a rework
// that went through and reports a failed write-back; leaving otherwise
// closes quietly.
class UpgradeMsgs {
 public:
  // The table is opened first, since the field numbers are looked up through its handle.
  UpgradeMsgs() : table_(tablefile("MSGS"), 0)
  {
    mbase = table_.get();
    for (auto& [var, name] : fields()) *var = dbgetfeldnr(mbase, name);
  }
  // Also runs after close(), so giveback must stay repeatable. The destructor body runs before
  // table_ is destroyed, so mbase is already null when the table goes.
  ~UpgradeMsgs() { giveback(); }
  // A copy would clear the global handle and field numbers while the other object still uses them.
  UpgradeMsgs(const UpgradeMsgs&) = delete;
  UpgradeMsgs& operator=(const UpgradeMsgs&) = delete;

  void close()
  {
    // The globals are cleared first, so they do not refer to a closed table even if the close
    // throws.
    giveback();
    table_.close();
  }

  // Reads the current record's header; false when it cannot be read.
  static bool header(THeader& hd)
  {
    // hds starts at 0, and a result of 0 or 1 counts as unreadable, so the scans pass over that
    // record.
    int32_t hds = 0;
    readheader(hd, hds, false);
    return hds > 1;
  }

 private:
  void giveback()
  {
    closeablage();
    mbase = nullptr;
    for (auto& f : fields()) *f.first = 0;
  }
  // One list serves both the constructor and giveback, so every number that is set is also
  // cleared. A field needed by a new rework belongs here.
  static std::vector<std::pair<int*, const char*>> fields()
  {
    return {{&mb_brett, "brett"},       {&mb_ablage, "ablage"},         {&mb_adresse, "adresse"},
            {&mb_msgsize, "msgsize"},   {&mb_groesse, "groesse"},       {&mb_halteflags, "halteflags"},
            {&mb_unversandt, "unversandt"}, {&mb_netztyp, "netztyp"},   {&mb_msgid, "msgid"},
            {&mb_name, "name"},         {&mb_flags, "flags"},           {&mb_mimetyp, "mimetyp"},
            {&mb_empfdatum, "empfdatum"}, {&mb_origdatum, "origdatum"}, {&mb_typ, "typ"}};
  }
  // Owns the table; mbase only borrows its handle.
  DbTable table_;
};

// Adds the name field and fills it from the stored headers. The space check comes before the
// append, so a full disk stops the program with the table unchanged.
void newfieldmsgname()
{
  needspace("MSGS", 1.2, "Zu wenig Plattenplatz zum Konvertieren von MSGS.DB1!");
  appendfield("MSGS", "name", S, 25);
  UpgradeMsgs m;
  const std::string label = getres2(736, 20);
  ProgressBox box(label, static_cast<int>(label.size()) + 12);
  int32_t n = 0;
  for (dbgotop(mbase); !dbeof(mbase); dbskip(mbase, 1)) {
    if (++n % 10 == 0) box.count(n, 6);
    const int nt = dbreadintn(mbase, mb_netztyp) & 0xff;
    // Records of other net types, like those with an unreadable header, keep the field as it was
    // appended.
    if (!ntiszconnect(nt) && !ntmaf(nt) && !ntisfido(nt) && !ntrfc(nt)) continue;
    THeader hd;
    if (!UpgradeMsgs::header(hd)) continue;
    // Fido messages store the addressee here, the other types the sender's real name; both are cut
    // to the 25 characters of the field.
    const std::string name = ntisfido(nt) ? hd.fido_to : hd.realname;
    dbwritenstr(mbase, mb_name, name.substr(0, 25));
  }
  dbflush(mbase);
  m.close();
}

void newfieldmessageid()
{
  needspace("MSGS", 1.5, getres(210));
  appendfield("MSGS", "msgid", S, 19);
  UpgradeMsgs m;
  const int32_t total = dbreccount(mbase);
  // An empty table needs only the new field, and leaving here keeps a total of 0 away from the
  // percentage display.
  if (total == 0) {
    m.close();
    return;
  }
  const std::string label = getres2(736, 21);
  ProgressBox box(label, static_cast<int>(label.size()) + 8);
  int32_t n = 0;
  for (dbgotop(mbase); !dbeof(mbase); dbskip(mbase, 1)) {
    THeader hd;
    // The plain id for now (cut to the field); the layout-version step
    // puts the key form there.
    if (UpgradeMsgs::header(hd)) dbwritenstr(mbase, mb_msgid, hd.msgid.substr(0, 19));
    box.percent(++n, total);
  }
  dbflush(mbase);
  m.close();
}

// Takes the content type from each stored header and, in the same pass, marks messages that have a
// boundary. The flags field must already exist, which upgrademsgs sees to.
void newfieldmsgmimetyp()
{
  mbstartup->dw32welcome();
  appendfield("MSGS", "mimetyp", S, 30);
  UpgradeMsgs m;
  const int32_t total = dbreccount(mbase);
  const std::string label = getres2(736, 22);
  ProgressBox box(label, static_cast<int>(label.size()) + 8);
  int32_t n = 0;
  for (dbgotop(mbase); !dbeof(mbase); dbskip(mbase, 1)) {
    THeader hd;
    if (UpgradeMsgs::header(hd)) {
      if (!hd.mime.ctype.empty()) dbwritenstr(mbase, mb_mimetyp, hd.mime.ctype.substr(0, 30));
      // Sets bit 4 by OR, so the other flags survive: 1 becomes 5.
      if (!hd.boundary.empty()) dbwritenint(mbase, mb_flags, dbreadintn(mbase, mb_flags) | 4);
    }
    if (++n % 50 == 0) box.percent(n, total);
  }
  dbflush(mbase);
  m.close();
}

// Adds the address field and reduces the flags of every board to their lowest three bits in the
// same pass.
void newfieldbrettadresse()
{
  needspace("BRETTER", 1.0, "Zu wenig Plattenplatz zum Konvertieren der Bretterdatei.");
  appendfield("BRETTER", "adresse", S, 80);
  moment();
  DbTable d(tablefile("BRETTER"), 0);
  try {
    const int flags = dbgetfeldnr(d, "flags");
    for (dbgotop(d); !dbeof(d); dbskip(d, 1)) {
      const int32_t f = dbreadintn(d, flags);
      // Writes only rows with higher bits set: 13 becomes 5, while 5 is left untouched.
      if ((f & 7) != f) dbwritenint(d, flags, f & 7);
    }
    d.close();
  } catch (...) {
    // The box opened by moment() has to be closed on the failure path too, before the error
    // travels on.
    closebox();
    throw;
  }
  closebox();
}

// Fills the new field with the point name that mbstartup reads for each row's dateiname; rows
// without one are not written.
void newfieldpointname()
{
  appendfield("BOXEN", "Pointname", S, 25);
  DbTable d(tablefile("BOXEN"), 0);
  const int datei = dbgetfeldnr(d, "dateiname"), point = dbgetfeldnr(d, "pointname");
  for (dbgotop(d); !dbeof(d); dbskip(d, 1)) {
    const std::string name =
        mbstartup->readpointname(dbreadstrn(d, datei));
    if (!name.empty()) dbwritenstr(d, point, name);
  }
  d.close();
}

// The external fields of USER are lost: only the user's consent lets the
// program go on with the addresses and passwords cleared.
void usereberror()
{
  std::vector<std::string> lines;
  const int n = res2anz(211);
  // Entries 0 and 1 go to the dialog as separate arguments, so the text lines start at 2.
  for (int i = 2; i < n; ++i) lines.push_back(getres2(211, i));
  const int answer = mbdialogs->readbutton(getres2(211, 0), lines, getres2(211, 1));
  // Any answer other than 2, including a cancelled dialog, ends the program before the external
  // fields are touched.
  if (answer != 2) interr(getres(212));
  dbkillxbase(tablefile("USER"));
}

void upgrademsgs()
{
  // The order matters: newfieldmsgname reads netztyp to choose its source, and newfieldmsgmimetyp
  // sets a bit in flags, so those fields are added first.
  if (!hasfield("MSGS", "netztyp")) appendfield("MSGS", "netztyp", I, 4, 10);
  if (!hasfield("MSGS", "msgid")) newfieldmessageid();
  if (!hasfield("MSGS", "name")) newfieldmsgname();
  if (!hasfield("MSGS", "flags")) appendfield("MSGS", "flags", I, 4, 10);
  if (!hasfield("MSGS", "mimetyp")) newfieldmsgmimetyp();
}

void upgradebretter()
{
  // The old index file goes before alphabrettindex fills the new field, as it was built without
  // that field.
  if (!hasfield("BRETTER", "index")) {
    appendfield("BRETTER", "index", I, 4, 10);
    deleteindex("BRETTER");
    alphabrettindex();
  }
  if (dbgetindexversion(tablefile("BRETTER.IX1")) < 2) deleteindex("BRETTER");
  if (!hasfield("BRETTER", "adresse")) newfieldbrettadresse();
}

void upgradeuser()
{
  if (dbgetindexversion(tablefile("USER.IX1")) < 3) deleteindex("USER");
  // USER.EB1 holds the external fields. When it is missing, the user has to agree to losing them
  // before the tables are opened.
  if (!existf(tablefile("USER.EB1"))) usereberror();
}

void upgradeboxen()
{
  // Field names are written here in differing case ("Netztyp", "netztyp"), so the check relies on
  // a lookup that ignores case; otherwise the field would be appended at each start.
  if (!hasfield("BOXEN", "Netztyp")) appendfield("BOXEN", "netztyp", I, 1, 3);
  if (!hasfield("BOXEN", "Realname")) appendfield("BOXEN", "Realname", S, 40);
  if (!hasfield("BOXEN", "Pointname")) newfieldpointname();
  static const std::pair<const char*, uint16_t> kStrings[] = {
      {"Domain", 60}, {"FQDN", 60}, {"Email", 80}, {"Fidoname", 40}, {"ReplyTo", 80}};
  for (const auto& [name, size] : kStrings)
    if (!hasfield("BOXEN", name)) appendfield("BOXEN", name, S, size);
  // AVertreter is looked at only when PVertreter is missing, so a table that has just the first
  // gains only the second.
  if (!hasfield("BOXEN", "PVertreter")) {
    if (!hasfield("BOXEN", "AVertreter")) appendfield("BOXEN", "AVertreter", S, 20);
    appendfield("BOXEN", "PVertreter", S, 20);
  }
  if (!hasfield("BOXEN", "Boxdomain")) appendfield("BOXEN", "Boxdomain", S, 60);
  if (dbgetindexversion(tablefile("BOXEN.IX1")) < 2) deleteindex("BOXEN");
}

void upgradegruppen()
{
  if (!hasfield("GRUPPEN", "Origin")) appendfield("GRUPPEN", "origin", S, 50);
  if (!hasfield("GRUPPEN", "Adresse")) appendfield("GRUPPEN", "adresse", S, 50);
  // The presence of amrealname stands for the whole set of role fields, which are added together.
  if (!hasfield("GRUPPEN", "amrealname")) {
    static const std::pair<const char*, uint16_t> kRoles[] = {
        {"amrealname", 40}, {"ammail", 80}, {"amreplyto", 80}, {"amfqdn", 60},
        {"pmrealname", 40}, {"pmmail", 80}, {"pmreplyto", 80}, {"pmfqdn", 60}};
    for (const auto& [name, size] : kRoles) appendfield("GRUPPEN", name, S, size);
  }
}

void upgradesysteme()
{
  // ZBV2 is the later field: a table that has it is taken to have ZBV1 as well.
  if (!hasfield("SYSTEME", "ZBV2")) {
    if (!hasfield("SYSTEME", "ZBV1")) appendfield("SYSTEME", "ZBV1", S, 60);
    appendfield("SYSTEME", "ZBV2", S, 60);
  }
}

void upgradeautomsg()
{
  if (!hasfield("AUTOMSG", "LastMsgID")) appendfield("AUTOMSG", "LastMsgID", S, 120);
}

// Tables without a branch here, such as MIMETYP, pass through unchanged.
void upgrade(const std::string& table)
{
  if (table == "MSGS") upgrademsgs();
  else if (table == "BRETTER") upgradebretter();
  else if (table == "USER") upgradeuser();
  else if (table == "BOXEN") upgradeboxen();
  else if (table == "GRUPPEN") upgradegruppen();
  else if (table == "SYSTEME") upgradesysteme();
  else if (table == "AUTOMSG") upgradeautomsg();
}

// Creates or overwrites the file and returns false when it cannot be opened or closed properly.
// The open error is fetched and dropped, the close error is logged.
bool writelines(const std::string& fn, const std::vector<std::string>& lines)
{
  TextFile t(fn);
  if (!t.rewrite(0644)) {
    ioresult();
    return false;
  }
  for (const std::string& l : lines) t.writeln(l);
  const bool ok = t.close();
  if (!ok) debuglog("dw2db", "cannot write " + fn + ": error " + strs(ioresult()), 1);
  return ok;
}

// Files that already exist are kept, so the user's edits survive each start; the exception is a
// FEIERTAG.DAT of zero bytes, which is filled again.
void writedefaultfiles()
{
  const std::string weiter = ownpath + "WEITER.DWS";
  if (!existf(weiter)) writelines(weiter, {getres2(223, 1), getres2(223, 2), getres2(223, 3), ""});
  const std::string qpm = ownpath + "QPMPRIV.DWS", qp = ownpath + "QPRIV.DWS";
  // QPMPRIV.DWS starts as a copy of QPRIV.DWS, if there is one; a failed copy does not stop the
  // start.
  if (!existf(qpm) && existf(qp) && !copyfile(qp, qpm)) ioresult();
  const std::string cancel = ownpath + "CANCEL.DWS";
  if (!existf(cancel)) writelines(cancel, {getres(226)});
  const std::string feiertag = ownpath + "FEIERTAG.DAT";
  if ((!existf(feiertag) || _filesize(feiertag) == 0) && isres(243)) {
    std::vector<std::string> days;
    const int n = res2anz(243);
    for (int i = 1; i <= n; ++i) days.push_back(getres2(243, i));
    writelines(feiertag, days);
  }
}

void setlayoutversion()
{
  // User flag 4 of MSGS holds the layout version. A filled table at version 2 gets both steps
  // below, one at version 3 that is still behind gets only bezugreadmids.
  const uint16_t version = dbreaduserflag(mbase, 4);
  if (version >= msgbase_layout_version) return;
  // An empty table has nothing to fix or to rebuild.
  if (dbreccount(mbase) > 0) {
    if (version < 3) fixwiedervorlage();
    bezugreadmids();
  }
  // Written after the rework, so a run that fails earlier finds the old version and repeats the
  // steps at the next start.
  dbwriteuserflag(mbase, 4, msgbase_layout_version);
  dbflush(mbase);
}

}  // namespace

void write_lastcall(const std::string& date)
{
  const std::string fn = ownpath + "NEUES.DAT";
  debuglog("dw1", "Writeing " + fdat(date) + " " + ftime(date) + " as Lastcall-Date in " + fn, 4);
  writelines(fn, {date});
  // In read mode 2 the running program's readdate follows the file at once, without a restart.
  if (readmode == 2) readdate = ixdat(date);
}

// Gives every message with bit 8 in unversandt one fixed arrival date. It needs mbase open and the
// field numbers set, and leaves the table on index 1 at its first row.
void fixwiedervorlage()
{
  const std::string label = getres2(736, 23);
  ProgressBox box(label, static_cast<int>(label.size()) + 8);
  const int32_t total = dbreccount(mbase);
  const int32_t date = ixdat("2712310000");
  // The walk uses index 0, so that rewriting arrival dates cannot shift the order in which rows
  // are visited.
  dbsetindex(mbase, 0);
  int32_t n = 0;
  for (dbgotop(mbase); !dbeof(mbase); dbskip(mbase, 1)) {
    if (dbreadintn(mbase, mb_unversandt) & 8) dbwritenint(mbase, mb_empfdatum, date);
    if (++n % 10 == 0) box.percent(n, total);
  }
  dbflush(mbase);
  // The board dates are refreshed only after all messages carry their new dates.
  brettdatumsetzen(false);
  dbsetindex(mbase, 1);
  dbgotop(mbase);
  box.linger(500);
}

void initdatabase()
{
  dblog("-- Datenbank initialisieren");
  installmsgbasehooks();
  // Set before the first table is created, upgraded or opened, so that all of them work with the
  // same index version.
  dbsetindexversion(3);
  // Slots are sized to their node: 8,000 of them take 2 to 4 MB (the nodes
  // of a 4-byte key 218 bytes) and hold most nodes of a large index.
  dbsetindexcache(8000);
  try {
    for (const MsgbaseTable& t : msgbasetables()) {
      if (!existf(tablefile(std::string(t.name) + ".DB1"))) {
        createmsgbasetable(t.name);
        // Only a newly created MIMETYP table gets its initial rows; an existing one keeps its
        // contents.
        if (std::string(t.name) == "MIMETYP") initmimedb();
      } else {
        upgrade(t.name);
      }
    }
    withtable("AUTOMSG", [](DB) {});
    opendatabases();
    // Has to follow opendatabases and precede setlayoutversion, whose repair step reads and writes
    // through these numbers.
    getfieldnumbers();
    if (dbreaduserflag(mbase, 8) == 0) mbstartup->initpwsystem();
    setlayoutversion();
  } catch (...) {
    // The scans may have left message stores open, so these are closed before the tables. The
    // error is then passed on to the caller.
    closeablage();
    closedatabases();
    throw;
  }
  // Only the first start writes the current time; later starts keep the recorded date.
  if (!existf(ownpath + "NEUES.DAT")) write_lastcall(zdate());
  getablsizes();
  writedefaultfiles();
}

// Drops the startup services; the upgrade steps that call through mbstartup need it set again
// first.
void resetstartupservices()
{
  mbstartup.reset();
}

namespace {

// Registers the reset during static initialisation, so no other code here has to call it.
const ResetRegistration registeredreset{"msgbase/initdatabase", resetstartupservices};

}  // namespace

}  // namespace dunrik
