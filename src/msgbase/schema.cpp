/*
 * Defines the message base's tables and indexes, holds the open handles and answers the database
 * engine's questions about them. createmsgbasetable builds a table from kTables, while msgbaseicp
 * supplies the matching keys from kIndexes and shows the progress of long engine runs. The usual
 * order is installmsgbasehooks, opendatabases and then getfieldnumbers, as the field numbers are
 * read from the open tables and the flag routines depend on them. withtable serves short visits to
 * a table through a handle of its own, apart from the shared ones. resetmsgbaseschema puts the
 * shared state back to its start values.
 */
#include "msgbase/schema.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>

#include "base/appservices.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/strings.h"
#include "database/dbindex.h"
#include "database/dbtable.h"
#include "msgbase/controlhooks.h"
#include "msgbase/extract.h"
#include "msgbase/handles.h"
#include "msgbase/spamfilter.h"
#include "msgbase/upcalls.h"
#include "msgformat/nettype.h"
#include "msgbase/templates.h"
#include "platform/dosfile.h"
#include "base/resets.h"

namespace dunrik {

// Shared by the whole message base. opendatabases takes a null mbase as the sign that the tables
// are closed.
DB mbase = nullptr, ubase = nullptr, bbase = nullptr, bezbase = nullptr, mimebase = nullptr;

// Field numbers for the fast access routines, filled by getfieldnumbers. They are 0 until then,
// which is not the number of any declared field, since those start at 1.
int bb_brettname, bb_kommentar, bb_ldatum, bb_flags, bb_pollbox, bb_haltezeit, bb_gruppe, bb_index, bb_adresse;
int ub_username, ub_adresse, ub_kommentar, ub_adrbuch, ub_pollbox, ub_haltezeit, ub_userflags, ub_codierer;
int mb_brett, mb_absender, mb_betreff, mb_origdatum, mb_empfdatum, mb_groesse, mb_typ, mb_halteflags, mb_gelesen,
    mb_unversandt, mb_ablage, mb_adresse, mb_msgsize, mb_wvdatum, mb_msgid, mb_netztyp, mb_name, mb_flags,
    mb_mimetyp;
int bezb_msgpos, bezb_msgid, bezb_ref, bezb_datum;
int mimeb_typ, mimeb_extension, mimeb_programm;


namespace {

constexpr uint8_t S = dbTypString, I = dbTypInt, X = dbTypExtern;

// Each field gives its name, type, size in bytes and, for integers, the display width. The order
// sets the field numbers of a newly created table. Brett has 5 bytes because it holds the key made
// by mbrett: a type character and four bytes of number.
const std::vector<MsgbaseTable> kTables = {
    {"MSGS",
     {{"Brett", S, 5, 0},       {"Betreff", S, 40, 0},   {"Absender", S, 80, 0},  {"OrigDatum", I, 4, 10},
      {"EmpfDatum", I, 4, 10},  {"Groesse", I, 4, 8},    {"Typ", I, 1, 1},        {"HalteFlags", I, 1, 1},
      {"gelesen", I, 1, 1},     {"unversandt", I, 1, 1}, {"Ablage", I, 1, 2},     {"Adresse", I, 4, 10},
      {"MsgSize", I, 4, 10},    {"WVdatum", I, 4, 10},   {"MsgID", S, 19, 0},     {"Netztyp", I, 4, 10},
      {"Name", S, 25, 0},       {"Flags", I, 4, 10},     {"Mimetyp", S, 30, 0}}},
    {"BRETTER",
     {{"Brettname", S, 81, 0}, {"Kommentar", S, 30, 0}, {"Pollbox", S, 20, 0}, {"Haltezeit", I, 2, 4},
      {"Flags", I, 1, 3}, {"LDatum", I, 4, 10}, {"Gruppe", I, 4, 10}, {"Index", I, 4, 10}, {"Adresse", S, 81, 0}}},
    {"USER",
     {{"Username", S, 80, 0}, {"Adresse", X, 0, 0}, {"Kommentar", S, 30, 0}, {"Pollbox", S, 20, 0},
      {"Haltezeit", I, 2, 4}, {"AdrBuch", I, 1, 1}, {"Passwort", X, 0, 0}, {"UserFlags", I, 1, 3},
      {"Codierer", I, 1, 3}}},
    {"BOXEN",
     {{"Boxname", S, 20, 0},   {"Username", S, 30, 0},  {"Kommentar", S, 30, 0},  {"Dateiname", S, 8, 0},
      {"Script", I, 1, 1},     {"NameOMaps", S, 20, 0}, {"Netztyp", I, 1, 3},     {"Realname", S, 40, 0},
      {"Pointname", S, 25, 0}, {"Domain", S, 60, 0},    {"FQDN", S, 60, 0},       {"EMail", S, 80, 0},
      {"Fidoname", S, 40, 0},  {"ReplyTo", S, 80, 0},   {"AVertreter", S, 20, 0}, {"PVertreter", S, 20, 0},
      {"Boxdomain", S, 60, 0}}},
    {"GRUPPEN",
     {{"name", S, 30, 0},       {"haltezeit", I, 2, 4},  {"MsgLimit", I, 4, 10},  {"Flags", I, 1, 3},
      {"Umlaute", I, 1, 3},     {"kopf", S, 8, 0},       {"signatur", S, 8, 0},   {"quotemsk", S, 8, 0},
      {"origin", S, 50, 0},     {"adresse", S, 50, 0},   {"amrealname", S, 40, 0}, {"ammail", S, 80, 0},
      {"amreplyto", S, 80, 0},  {"amfqdn", S, 60, 0},    {"pmrealname", S, 40, 0}, {"pmmail", S, 80, 0},
      {"pmreplyto", S, 80, 0},  {"pmfqdn", S, 60, 0}}},
    {"SYSTEME",
     {{"name", S, 20, 0}, {"kommentar", S, 30, 0}, {"Flags", I, 2, 5}, {"FS-Name", S, 20, 0},
      {"FS-Passwd", S, 20, 0}, {"FS-Typ", I, 1, 2}, {"ZBV1", S, 60, 0}, {"ZBV2", S, 60, 0}}},
    {"AUTOMSG",
     {{"Dateiname", S, 80, 0}, {"Betreff", S, 40, 0},  {"Typ", I, 1, 1},        {"Empfaenger", S, 80, 0},
      {"Pollbox", S, 20, 0},   {"Wochentage", I, 1, 3}, {"Tage", I, 4, 10},     {"Monate", I, 2, 5},
      {"Datum1", I, 4, 10},    {"Datum2", I, 4, 10},   {"Flags", I, 2, 5},      {"LastDate", I, 4, 10},
      {"LastFdate", I, 4, 10}, {"LastMsgID", S, 120, 0}}},
    {"PSEUDOS", {{"Kurzname", S, 15, 0}, {"Langname", S, 80, 0}, {"Pollbox", S, 20, 0}, {"Flags", I, 2, 5}}},
    {"BEZUEGE", {{"MsgPos", I, 4, 10}, {"MsgID", I, 4, 10}, {"Ref", I, 4, 10}, {"Datum", I, 4, 10}}},
    {"MIMETYP", {{"Typ", S, 30, 0}, {"Extension", S, 5, 0}, {"Programm", S, 70, 0}}},
    {"SPAMFLT", {{"Word", S, 7, 0}, {"GoodCnt", I, 4, 10}, {"BadCnt", I, 4, 10}, {"Datum", I, 4, 10}}},
};

struct IndexKeys {
  const char* table;
  std::vector<const char*> keys;  // by index number from 1
  bool single;                    // the one key whatever number is asked
};

// The position in a list is the index number used in seeks, so the order must stay: in BEZUEGE 1
// is MSGID and 2 is REF, as the reply-chain routines expect. DUPEKILL has a key here but no layout
// in kTables, so createmsgbasetable does not accept it.
const std::vector<IndexKeys> kIndexes = {
    {"MSGS", {"BRETT/EMPFDATUM/INT_NR", "BRETT/GELESEN/EMPFDATUM/INT_NR"}, false},
    {"BRETTER", {"+BRETTNAME", "GRUPPE", "INT_NR", "INDEX"}, false},
    {"USER", {"+USERNAME", "ADRBUCH/+USERNAME", "POLLBOX/+USERNAME", "ADRBUCH/POLLBOX/+USERNAME"}, false},
    {"BOXEN", {"+BOXNAME", "+DATEINAME"}, false},
    {"GRUPPEN", {"+NAME", "INT_NR"}, false},
    {"SYSTEME", {"+NAME"}, true},
    {"DUPEKILL", {"HALTEFLAGS/+BRETT/ORIGDATUM/MSGID"}, true},
    {"AUTOMSG", {"+BETREFF/EMPFAENGER"}, true},
    {"PSEUDOS", {"+KURZNAME"}, true},
    {"BEZUEGE", {"MSGID", "REF"}, false},
    {"MIMETYP", {"+TYP/+EXTENSION", "+EXTENSION"}, false},
    {"SPAMFLT", {"+WORD"}, true},
};

// The name must match in upper case as listed; a null result makes the callers stop with interr.
const IndexKeys* findindexes(const std::string& name)
{
  for (const IndexKeys& k : kIndexes)
    if (name == k.table) return &k;
  return nullptr;
}

// The table name of the callback record: the engine hands a bare name for
// index builds and the name as opened for reworks.
std::string tablename(const std::string& df)
{
  // "dir.x/MSGS.EXT" gives "MSGS". The directory is cut off before the dot is sought, so a dot in
  // the path does no harm.
  size_t slash = df.find_last_of("/\\");
  std::string n = slash == std::string::npos ? df : df.substr(slash + 1);
  size_t dot = n.find('.');
  return dot == std::string::npos ? n : n.substr(0, dot);
}

// Progress box state, kept between calls.
struct Progress {
  int x = 0, y = 0;
  // 101 lies outside the range of percentages, so the first figure of a box is drawn even when it
  // is 0.
  int shown = 101;
  bool open = false;
};
Progress progress;

void wrt(int x, int y, const std::string& s)
{
  mbprogress->wrt(x, y, s);
}

void openprogress(int width, const std::string& table, const std::string& line2)
{
  // The box comes first, because both lines are placed relative to progress.x and progress.y.
  msgbox(width, 4, "", progress.x, progress.y);
  progress.open = true;
  wrt(progress.x + 2, progress.y + 1, getreps(126, table));
  wrt(progress.x + 2, progress.y + 2, line2);
}

// One default MIMETYP row; an empty type is derived from the extension.
void app(DB d, std::string typ, const std::string& ext, const std::string& prog)
{
  static const std::pair<const char*, const char*> kDerived[] = {
      {"jpg", "image/jpeg"}, {"tif", "image/tiff"},  {"ps", "/postscript"},     {"rtf", "/rtf"},
      {"pdf", "/pdf"},       {"zip", "/zip"},        {"doc", "/msword"},        {"xls", "/vnd.ms-excel"},
      {"mpg", "video/mpeg"},
  };
  std::string e = ext;
  lostring(e);
  // A type that was passed in wins over the derived one. "PDF" is lowered first and gives "/pdf",
  // stored in that short form; an extension not in the list, such as "iff", leaves the type empty.
  if (typ.empty())
    for (const auto& [x, t] : kDerived)
      if (e == x) typ = t;
  dbappend(d);
  dbwritestr(d, "typ", typ);
  dbwritestr(d, "extension", e);
  dbwritestr(d, "programm", prog);
}

}  // namespace

// Opens BOXEN on its own handle and copies the fields out before it closes, so the result does not
// depend on an open table. It is empty when no server has that name.
std::optional<BoxenNetRecord> boxenlookup(const std::string& name)
{
  std::optional<BoxenNetRecord> r;
  withtable("BOXEN", [&](DB d) {
    dbseek(d, 1, name);
    if (!dbfound()) return;
    BoxenNetRecord b;
    b.netztyp = static_cast<uint8_t>(dbreadint(d, "netztyp"));
    b.domain = dbreadstr(d, "domain");
    b.boxdomain = dbreadstr(d, "boxdomain");
    r = b;
  });
  return r;
}

const std::vector<MsgbaseTable>& msgbasetables() { return kTables; }

std::string msgbasefile(const std::string& name) { return ownpath + name; }

void createmsgbasetable(const std::string& name)
{
  // An unknown name ends in interr before any file is created.
  auto t = std::find_if(kTables.begin(), kTables.end(), [&](const MsgbaseTable& x) { return name == x.name; });
  if (t == kTables.end()) interr("createmsgbasetable: " + name);
  dbFLP fl;
  dballocatefl(fl, static_cast<uint16_t>(t->fields.size()));
  for (size_t i = 0; i < t->fields.size(); ++i) {
    // The engine's field list counts from 1, the layout from 0.
    dbFeldTyp& f = fl->feld[i + 1];
    f.fname = t->fields[i].name;
    f.ftyp = t->fields[i].typ;
    f.fsize = t->fields[i].size;
    f.fnlen = t->fields[i].width;
  }
  dbcreate(msgbasefile(name), *fl);
  // A new MSGS table carries the layout version in user flag 4 from the start, so it can be told
  // from one with an older layout. Writing the flag needs no index, hence the open with flags 0.
  if (name == "MSGS") {
    DbTable d(msgbasefile(name), 0);
    dbwriteuserflag(d, 4, msgbase_layout_version);
    d.close();
  }
}

void withtable(const std::string& name, const std::function<void(DB)>& f)
{
  // A separate handle is opened for each call, so f may move and seek without disturbing the
  // position of the shared handles.
  DbTable d(msgbasefile(name), dbFlagIndexed);
  f(d);
  d.close();
}

void opendatabases()
{
  // A second call while they are open opens nothing.
  if (!mbase) {
    dbopen(mbase, msgbasefile("MSGS"), dbFlagIndexed);
    dbopen(ubase, msgbasefile("USER"), dbFlagIndexed);
    dbopen(bbase, msgbasefile("BRETTER"), dbFlagIndexed);
    dbopen(bezbase, msgbasefile("BEZUEGE"), dbFlagIndexed);
    dbopen(mimebase, msgbasefile("MIMETYP"), dbFlagIndexed);
  }
  // Set even when the tables were already open.
  opendb = true;
}

void closedatabases()
{
  ioresult();
  // Every table is closed, also when one of them fails to: the first
  // failure is raised once all are closed. The spam filter's parked
  // handle goes too: its header and index reach their files only then.
  std::exception_ptr failed;
  // Holds back an exception so that the remaining tables still get their turn; later failures are
  // dropped in favour of the first.
  auto close = [&](const std::function<void()>& f) {
    try {
      f();
    } catch (const std::exception&) {
      if (!failed) failed = std::current_exception();
    }
  };
  close(closespamfilter);
  // Null handles are skipped, so closing works when none or just some of the tables are open.
  for (DB* d : {&mbase, &ubase, &bbase, &bezbase, &mimebase})
    if (*d) close([d] { dbclose(*d); });
  // Both switches are reset before the rethrow, so a caller that catches the failure finds the
  // state marked as closed.
  opendb = false;
  closed = false;
  if (failed) std::rethrow_exception(failed);
}

namespace {

// Flags take one byte in the table, so the cast loses nothing.
uint8_t flagword(DB d, int field) { return static_cast<uint8_t>(dbreadintn(d, field)); }

template <class Flag>
void setflagbit(DB d, int field, Flag f, bool on)
{
  // Reads the whole byte, changes one flag and writes it back, so the other flags survive. The
  // table must stand on the record meant.
  uint8_t w = flagword(d, field);
  setflag(w, f, on);
  dbwritenint(d, field, w);
}

}  // namespace

uint8_t userflags(DB d) { return flagword(d, ub_userflags); }
void setuserflags(DB d, uint8_t flags) { dbwritenint(d, ub_userflags, flags); }
bool userflag(DB d, UserFlag f) { return hasflag(userflags(d), f); }
void setuserflag(DB d, UserFlag f, bool on) { setflagbit(d, ub_userflags, f, on); }

// Start value for a new user: nofilter is set in every case, noibm only when the setting
// newuseribm is off. Nothing is written to the table here.
uint8_t newuserflags()
{
  uint8_t flags = 0;
  setflag(flags, UserFlag::nofilter, true);
  setflag(flags, UserFlag::noibm, !newuseribm);
  return flags;
}

uint8_t boardflags(DB d) { return flagword(d, bb_flags); }
void setboardflags(DB d, uint8_t flags) { dbwritenint(d, bb_flags, flags); }
bool boardflag(DB d, BoardFlag f) { return hasflag(boardflags(d), f); }
void setboardflag(DB d, BoardFlag f, bool on) { setflagbit(d, bb_flags, f, on); }

// Looks the numbers up by name, so the routines that use them do not depend on a field's place in
// the file. All five shared tables must be open, and this has to run before userflags, boardflags
// or a read through one of these numbers.
void getfieldnumbers()
{
  bb_brettname = dbgetfeldnr(bbase, "brettname");
  bb_kommentar = dbgetfeldnr(bbase, "kommentar");
  bb_ldatum = dbgetfeldnr(bbase, "ldatum");
  bb_flags = dbgetfeldnr(bbase, "flags");
  bb_pollbox = dbgetfeldnr(bbase, "pollbox");
  bb_haltezeit = dbgetfeldnr(bbase, "haltezeit");
  bb_gruppe = dbgetfeldnr(bbase, "gruppe");
  bb_index = dbgetfeldnr(bbase, "index");
  bb_adresse = dbgetfeldnr(bbase, "adresse");

  ub_username = dbgetfeldnr(ubase, "username");
  ub_adresse = dbgetfeldnr(ubase, "adresse");
  ub_kommentar = dbgetfeldnr(ubase, "kommentar");
  ub_adrbuch = dbgetfeldnr(ubase, "adrbuch");
  ub_pollbox = dbgetfeldnr(ubase, "pollbox");
  ub_haltezeit = dbgetfeldnr(ubase, "haltezeit");
  ub_userflags = dbgetfeldnr(ubase, "userflags");
  ub_codierer = dbgetfeldnr(ubase, "codierer");

  mb_brett = dbgetfeldnr(mbase, "brett");
  mb_absender = dbgetfeldnr(mbase, "absender");
  mb_betreff = dbgetfeldnr(mbase, "betreff");
  mb_origdatum = dbgetfeldnr(mbase, "origdatum");
  mb_empfdatum = dbgetfeldnr(mbase, "empfdatum");
  mb_groesse = dbgetfeldnr(mbase, "groesse");
  mb_typ = dbgetfeldnr(mbase, "typ");
  mb_halteflags = dbgetfeldnr(mbase, "halteflags");
  mb_gelesen = dbgetfeldnr(mbase, "gelesen");
  mb_unversandt = dbgetfeldnr(mbase, "unversandt");
  mb_ablage = dbgetfeldnr(mbase, "ablage");
  mb_adresse = dbgetfeldnr(mbase, "adresse");
  mb_msgsize = dbgetfeldnr(mbase, "msgsize");
  mb_wvdatum = dbgetfeldnr(mbase, "wvdatum");
  mb_msgid = dbgetfeldnr(mbase, "msgid");
  mb_netztyp = dbgetfeldnr(mbase, "netztyp");
  mb_name = dbgetfeldnr(mbase, "name");
  mb_flags = dbgetfeldnr(mbase, "flags");
  mb_mimetyp = dbgetfeldnr(mbase, "mimetyp");

  bezb_msgpos = dbgetfeldnr(bezbase, "msgpos");
  bezb_msgid = dbgetfeldnr(bezbase, "msgid");
  bezb_ref = dbgetfeldnr(bezbase, "ref");
  bezb_datum = dbgetfeldnr(bezbase, "datum");

  mimeb_typ = dbgetfeldnr(mimebase, "typ");
  mimeb_extension = dbgetfeldnr(mimebase, "extension");
  mimeb_programm = dbgetfeldnr(mimebase, "programm");
}

// Called by the engine with a command number. 1 and 2 ask for the number of indexes and for one
// key, 3, 7, 9 and 11 open the progress box, 4, 8, 10 and 12 bring a new percentage and 6 closes
// the box. Other commands are ignored.
void msgbaseicp(dbIndexCRec& icr)
{
  const std::string name = tablename(icr.df);
  switch (icr.command) {
    case 1: {
      const IndexKeys* k = findindexes(name);
      if (!k) interr("icIndexNum: falsche Datei: " + name);
      icr.indexnr = static_cast<uint8_t>(k->keys.size());
      break;
    }
    case 2: {
      const IndexKeys* k = findindexes(name);
      if (!k) interr("icIndex: falsche Datei: " + name);
      // Tables marked single give their one key whatever the number. For the rest the number
      // counts from 1, and one outside the list leaves indexstr untouched.
      if (k->single)
        icr.indexstr = k->keys[0];
      else if (icr.indexnr >= 1 && icr.indexnr <= k->keys.size())
        icr.indexstr = k->keys[icr.indexnr - 1];
      break;
    }
    case 3: openprogress(26, name, getres(127)); break;
    case 7:
    case 11: openprogress(31, name, getres(129)); break;
    case 9: openprogress(25, name, getres(128)); break;
    case 4:
    case 8:
    case 10:
    case 12:
      // Repeated calls with the same figure cost nothing; drawing and the idle hook run only on a
      // change.
      if (icr.percent != progress.shown) {
        progress.shown = icr.percent;
        // Pads to three columns, "  7" or "100", so a shorter figure wipes out the one before it.
        wrt(progress.x + 18, progress.y + 2, sp(3 - static_cast<int>(strs(icr.percent).size())) + strs(icr.percent));
        mbprogress->idle();
      }
      break;
    case 6:
      if (progress.open) closebox();
      progress.open = false;
      // Without this, a following box whose first figure equals the last one shown here would stay
      // blank.
      progress.shown = 101;
      break;
    default: break;
  }
}

// Has to run before tables are opened with indexes or have them built, since the engine learns the
// keys through this callback.
void installmsgbasehooks()
{
  dbseticp(msgbaseicp);
}

void resetmsgbaseschema()
{
  // The handles are only forgotten, not closed. Open tables must go through closedatabases first
  // if their data is to reach the files.
  mbase = ubase = bbase = bezbase = mimebase = nullptr;
  resethandles();
  for (int* f : {&bb_brettname, &bb_kommentar, &bb_ldatum, &bb_flags, &bb_pollbox, &bb_haltezeit, &bb_gruppe,
                 &bb_index, &bb_adresse, &ub_username, &ub_adresse, &ub_kommentar, &ub_adrbuch, &ub_pollbox,
                 &ub_haltezeit, &ub_userflags, &ub_codierer, &mb_brett, &mb_absender, &mb_betreff, &mb_origdatum,
                 &mb_empfdatum, &mb_groesse, &mb_typ, &mb_halteflags, &mb_gelesen, &mb_unversandt, &mb_ablage,
                 &mb_adresse, &mb_msgsize, &mb_wvdatum, &mb_msgid, &mb_netztyp, &mb_name, &mb_flags, &mb_mimetyp,
                 &bezb_msgpos, &bezb_msgid, &bezb_ref, &bezb_datum, &mimeb_typ, &mimeb_extension, &mimeb_programm})
    *f = 0;
  progress = Progress{};
}

void initmimedb()
{
  withtable("MIMETYP", [](DB d) {
    app(d, "*/*", "", "");
    // The first three viewers go with fixed extensions; those from 3 to 6 bring their own and are
    // passed over if the extension or the program is empty.
    if (!viewers[0].prog.empty()) app(d, "image/gif", "gif", viewers[0].prog);
    if (!viewers[1].prog.empty()) app(d, "", "iff", viewers[1].prog);
    if (!viewers[2].prog.empty()) app(d, "", "pcx", viewers[2].prog);
    for (int i = 3; i < 7; ++i)
      if (!viewers[i].ext.empty() && !viewers[i].prog.empty()) app(d, "", viewers[i].ext, viewers[i].prog);
  });
}

// Builds the five-byte value of the Brett field in MSGS. With the number at a fixed four bytes,
// messages of one board lie together in both MSGS indexes.
std::string mbrett(char typ, int32_t nr) { return typ + dblongstr(nr); }

// Field 0 comes before the declared fields and holds the record's own number, the INT_NR of the
// index keys. dbp must stand on the record wanted.
std::string mbrettd(char typ, DB dbp) { return mbrett(typ, dbreadintn(dbp, 0)); }

namespace {

// Constructed at program start, which enters the reset under this name without a call from
// elsewhere.
const ResetRegistration registeredreset{"msgbase/schema", resetmsgbaseschema};

}  // namespace

}  // namespace dunrik
