/*
 * Edits the records behind the selector's lists. An edit reads the record into local variables,
 * lets a form change them and writes back only what was accepted; addhzeit changes its one field
 * directly. The shared state is the UniselPage: its bar line tells which record to work on, while
 * the table's current record together with the rebuild flag tells the selector where the next page
 * starts. Forms and lookups may move the table, so a record is positioned again or appended right
 * before it is written. New names are looked up before the append, so a refused entry leaves no
 * blank record.
 */
#include "config/lists/listdialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>

#include "app/boxes.h"
#include "app/colours.h"
#include "app/dbhandles.h"
#include "base/numfmt.h"
#include "base/resets.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "config/lists/fieldchecks.h"
#include "config/servers/servernames.h"
#include "config/settings/settingschecks.h"
#include "database/dbindex.h"
#include "msgbase/handles.h"
#include "msgbase/maintenance.h"
#include "msgbase/schema.h"
#include "msgformat/addresstext.h"
#include "msgformat/nettype.h"
#include "send/sendforms.h"
#include "ui/buttons.h"
#include "ui/helpstack.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"

namespace dunrik {

// editgruppe acts on the values 1 to 3; resetlistdialogstate puts back the same start value.
std::int32_t editgruppe_pos = 1;

namespace {

// The position in this table is the number stored in the field umlaute, so the order must stay.
// unisel.cpp holds an equal table for its list lines, and the two have to change together.
const char* const kUmtyp[6] = {"IBM", "ASCII", "ISO", "Tab.1", "Tab.2", "Tab.3"};
const char kSel = '\xF9';  // separator of a form's choice list
const char* const kUucpFs = "UUCP-Fileserver";
// The converter a UUCP file server gets when none is given: its list is
// taken as it comes.
const char* const kCopyConverter = "cp $INFILE $OUTFILE";

// Opens a dialog box for a form.
void opendlg(std::int32_t width, std::int32_t height, const std::string& title)
{
  std::int32_t x = 0, y = 0;
  dialog(width, height, title, x, y);
}

// Runs the open form and closes it; true when it was accepted.
bool runclose()
{
  bool brk = false;
  readmask(brk);
  enddialog();
  return !brk;
}

// Text 0 of a dialog's resource page is its width as a number, so a wider label is provided for in
// the resource and not here.
std::int32_t width0(int page) { return ival(trim(getres2(page, 0))); }

// After a new entry: the page starts one record before its old first line.
void rebuildbefore(UniselPage& pg)
{
  pg.gofirstline();
  dbskip(pg.d, -1);
  if (dbbof(pg.d)) dbgotop(pg.d);
  pg.rebuild = true;
}

// The selector's display() starts at the table's current record, so the position set here matters
// as much as the flag.
void rebuildfirst(UniselPage& pg)
{
  pg.gofirstline();
  pg.rebuild = true;
}

// After a deletion: from the table's first record when the bar was on
// line 1 (that record is gone), else from the page's first line.
void rebuildafterdelete(UniselPage& pg)
{
  if (pg.p == 1)
    pg.resetpage();
  else
    rebuildfirst(pg);
}

// After a new or edited record: to the disk at once, and the page rebuilt.
void flushrebuild(UniselPage& pg, bool isnew)
{
  // Positioning comes last: display() later starts from the table's current record, so nothing
  // that could move it may follow.
  dbflushclose(pg.d);
  if (isnew)
    rebuildbefore(pg);
  else
    rebuildfirst(pg);
}

// Deletes the record under the bar after the question (text nr with
// name), default yes.
void deletebar(UniselPage& pg, int nr, const std::string& name)
{
  // The caller has already read the name from the bar's record. gobar() is repeated after the
  // question because dbdelete gets just the table and so works on whatever record is current.
  if (!readjn(getreps(nr, name), true)) return;
  pg.gobar();
  dbdelete(pg.d);
  dbflushclose(pg.d);
  rebuildafterdelete(pg);
}

// An entry of that name (upper-cased) in the table's first index.
bool nameexists(DB d, const std::string& name)
{
  // The seek moves the table's current record, so a caller has to append or position again before
  // it writes.
  dbseek(d, 1, upper437(name));
  return dbfound();
}

// --- groups ------------------------------------------------------------------

std::string retypes(int nr) { return getres2(901, 15 + nr); }

// Neither a dot nor a path separator is included: a template is stored as a bare name, and the
// selector adds .DWS itself when it compares one.
std::string templatechars() { return range('A', 'Z') + range('a', 'z') + range('0', '9') + "$_-"; }

// One group record while its form is open. Bit 0 of flags marks a group whose name is fixed and
// which delgruppe refuses to delete; bits 1 and 2 hold a number from 0 to 3, the choice among
// retypes(). umlaut is a position in kUmtyp.
struct Gruppe {
  std::string name;
  std::int16_t hzeit = 0;
  std::int32_t limit = 0;
  std::uint8_t umlaut = 0;
  std::string hd, qt, sig;
  std::uint8_t flags = 0;
};

// Runs the group form on g. The two choice fields are edited as texts and turned back into numbers
// after acceptance, so a break leaves umlaut and flags as they were; the caller must then not
// write g.
void readgruppe(bool edit, Gruppe& g, bool& brk)
{
  opendlg(width0(901), 9, getres2(901, edit ? 1 : 2));
  if (g.flags & 1) {
    maddtext(3, 2, getres2(901, 4), col.coldialog);
    maddtext(12, 2, g.name, col.coldiahigh);
  } else {
    maddstring(3, 2, getres2(901, 3), g.name, 30, 30, "");
    mhnr(201);
    msetvfunc(notempty);
  }
  const std::string limitlabel = getres2(901, 5);
  maddint(3, 4, limitlabel, g.limit, 6, 8, 0, 99999999);
  mhnr(202);
  // The text behind the number field is placed by the label's length, so a longer label in the
  // resource moves it to the right.
  maddtext(14 + static_cast<std::int32_t>(limitlabel.size()), 4, getres(13), col.coldialog);
  const std::string hzlabel = getres2(901, 6);
  maddint(3, 6, hzlabel, g.hzeit, 4, 4, 0, 9999);
  maddtext(11 + static_cast<std::int32_t>(hzlabel.size()), 6, getres2(901, 7), col.coldialog);
  // The test keeps a stored number of 6 or more from reading past kUmtyp; such a field opens
  // empty. The choice list offers two names, yet a stored Tab.1 is shown and, if left alone,
  // matched again after the form.
  std::string um = g.umlaut < 6 ? kUmtyp[g.umlaut] : "";
  maddstring(3, 7, getres2(901, 8), um, 5, 5, "");
  mappsel(true, std::string("IBM") + kSel + "ASCII");
  // Flags 5 is binary 101, so (5 >> 1) & 3 gives 2 and the field opens with retypes(2).
  std::string re = retypes((g.flags >> 1) & 3);
  maddstring(3, 8, getres2(901, 20), re, 7, 7, "");
  mappsel(true, retypes(0) + kSel + retypes(1) + kSel + retypes(2) + kSel + retypes(3));
  const std::string tc = templatechars();
  for (auto [row, label, var] : {std::tuple{6, 9, &g.hd}, std::tuple{7, 10, &g.qt}, std::tuple{8, 11, &g.sig}}) {
    maddstring(26, row, getres2(901, label), *var, 8, 8, tc);
    mhnr(206);
    mappcustomsel(selschab, false);
  }
  brk = !runclose();
  if (brk) return;
  // stricmp is true for equal texts here, the reverse of the C function of that name. A text that
  // matches no entry leaves the old number in place.
  for (std::uint8_t i = 0; i < 6; ++i)
    if (stricmp(um, kUmtyp[i])) g.umlaut = i;
  // Mask 6 clears bits 1 and 2 and spares the others. Choice 0 needs no bit, so the loop starts at
  // 1: from flags 5, choosing retypes(3) gives 5 & ~6 = 1 and then 1 | 6 = 7.
  g.flags = static_cast<std::uint8_t>(g.flags & ~6);
  for (int i = 1; i <= 3; ++i)
    if (stricmp(re, retypes(i))) g.flags = static_cast<std::uint8_t>(g.flags | (i * 2));
}

void readgruppe(DB d, Gruppe& g)
{
  g.name = dbreadstr(d, "name");
  g.hzeit = static_cast<std::int16_t>(dbreadint(d, "haltezeit"));
  g.limit = dbreadint(d, "msglimit");
  g.flags = static_cast<std::uint8_t>(dbreadint(d, "flags"));
  g.umlaut = static_cast<std::uint8_t>(dbreadint(d, "umlaute"));
  g.hd = dbreadstr(d, "kopf");
  g.sig = dbreadstr(d, "signatur");
  g.qt = dbreadstr(d, "quotemsk");
}

// Writes to the table's current record, which the caller has appended or positioned. INT_NR, by
// which delgruppe finds a group's boards, is left alone.
void writegruppe(DB d, const Gruppe& g)
{
  dbwritestr(d, "name", g.name);
  dbwriteint(d, "haltezeit", g.hzeit);
  dbwriteint(d, "msglimit", g.limit);
  dbwriteint(d, "umlaute", g.umlaut);
  dbwritestr(d, "kopf", g.hd);
  dbwritestr(d, "signatur", g.sig);
  dbwritestr(d, "quotemsk", g.qt);
  dbwriteint(d, "flags", g.flags);
}

void editgruppeallgemein(UniselPage& pg)
{
  pg.gobar();
  Gruppe g;
  readgruppe(pg.d, g);
  bool brk = false;
  readgruppe(true, g, brk);
  if (brk) return;
  // The form can open pickers while it runs, so the bar's record is made current again before the
  // write.
  pg.gobar();
  writegruppe(pg.d, g);
  flushrebuild(pg, false);
}

void editgrupperfc(UniselPage& pg)
{
  pg.gobar();
  // The first four fields fill the upper block and the last four the lower one in the same order,
  // so one set of labels and lengths serves both. For block 1 and i = 2 the index is 6: pmreplyto
  // in row 13, with 80 as its maximum.
  static const char* const kFields[8] = {"amrealname", "ammail", "amreplyto", "amfqdn",
                                         "pmrealname", "pmmail", "pmreplyto", "pmfqdn"};
  static const std::int32_t kMax[4] = {40, 80, 80, 60};
  std::string v[8];
  for (int i = 0; i < 8; ++i) v[i] = dbreadstr(pg.d, kFields[i]);
  opendlg(49, 15, getres2(902, 10));
  maddtext(3, 2, getres2(902, 11), col.coldiahigh);
  maddtext(3, 9, getres2(902, 12), col.coldiahigh);
  const std::string printable = charrange(32, 126);
  for (int block = 0; block < 2; ++block)
    for (int i = 0; i < 4; ++i) {
      maddstring(3, (block ? 11 : 4) + i, getres2(902, 13 + i), v[block * 4 + i], 32, kMax[i],
                 i == 0 ? "" : printable);
      if (i == 0) mhnr(695);
    }
  if (!runclose()) return;
  pg.gobar();
  for (int i = 0; i < 8; ++i) dbwritestr(pg.d, kFields[i], v[i]);
  // No rebuild is asked for, since the selector's group line shows none of these eight fields.
  dbflushclose(pg.d);
}

void editgruppefido(UniselPage& pg)
{
  pg.gobar();
  std::string origin = dbreadstr(pg.d, "origin"), adresse = dbreadstr(pg.d, "adresse");
  opendlg(46, 5, getres2(902, 1));
  maddstring(3, 2, getres2(902, 2), origin, 32, 48, charrange(32, 126));
  mhnr(690);
  maddstring(3, 4, getres2(902, 3), adresse, 15, 15, "");
  mset3proc(setfidoadr);
  if (!runclose()) return;
  pg.gobar();
  dbwritestr(pg.d, "origin", origin);
  dbwritestr(pg.d, "adresse", adresse);
  // The group line shows neither origin nor address, so flushing is enough here too.
  dbflushclose(pg.d);
}

// --- systems -----------------------------------------------------------------

struct System {
  std::string name, komm, fsname, fspasswd, converter;
  std::uint8_t fstyp = 0;
};

// Case and outer spaces don't count; readsystem then replaces whatever spelling was typed by
// kUucpFs itself.
bool isuucpfs(const std::string& fsname) { return stricmp(trim(fsname), kUucpFs); }

// The converter's placeholders in the spelling the list reader looks for.
std::string placeholders(std::string s)
{
  // The search runs on an upper-cased copy and the replacement on the original. Each replacement
  // is as long as what it replaces, so positions found in the copy stay valid: "cp $infile
  // $Outfile" becomes "cp $INFILE $OUTFILE".
  for (const char* ph : {"$INFILE", "$OUTFILE"}) {
    const std::string up = upper437(s);
    for (std::size_t p = up.find(ph); p != std::string::npos; p = up.find(ph, p + 1))
      s.replace(p, std::char_traits<char>::length(ph), ph);
  }
  return s;
}

// Runs the system form and brings the accepted values into the form in which they are stored.
// fstyp is only read here; the callers derive the new one from fsname afterwards.
void readsystem(System& s, bool& brk)
{
  opendlg(width0(903), 11, getres2(903, 1));
  maddstring(3, 2, getres2(903, 3), s.name, 20, 20, ">");
  mhnr(461);
  mappcustomsel(boxselproc, false);
  msetvfunc(testsysname);
  maddstring(3, 4, getres2(903, 4), s.komm, 30, 30, "");
  maddstring(3, 6, getres2(903, 5), s.fsname, 20, 20, "");
  mappsel(false, std::string("FILESERVER") + kSel + kUucpFs);
  mset3proc(setpasswdfield);
  maddstring(3, 8, getres2(903, s.fstyp == 3 ? 7 : 6), s.fspasswd, 20, 20, "");
  msecret();
  // A command line of this system: its program name keeps its case.
  maddstring(3, 10, getres2(903, 8), s.converter, 30, 60, "");
  mappsel(false, std::string("UUCP-FL1.EXE $INFILE $OUTFILE") + kSel + kCopyConverter);
  brk = !runclose();
  if (brk) return;
  s.name = trim(s.name);
  s.fsname = trim(s.fsname);
  // The fixed spelling lets the callers compare fsname with == later. A blank password or
  // converter gets its default only for this kind of server; for others both may stay empty.
  if (isuucpfs(s.fsname)) {
    s.fsname = kUucpFs;
    if (trim(s.fspasswd).empty()) s.fspasswd = "index";
    if (trim(s.converter).empty()) s.converter = kCopyConverter;
  } else {
    s.fsname = upper437(s.fsname);
  }
  s.converter = placeholders(s.converter);
}

// The field flags is derived and not edited: 1 with a file server name, 0 without. readsystem has
// trimmed the name, so one made of spaces counts as none.
void writesystem(DB d, const System& s)
{
  dbwritestr(d, "name", s.name);
  dbwritestr(d, "kommentar", s.komm);
  dbwritestr(d, "fs-name", s.fsname);
  dbwritestr(d, "fs-passwd", s.fspasswd);
  dbwritestr(d, "ZBV1", s.converter);
  dbwriteint(d, "flags", s.fsname.empty() ? 0 : 1);
  dbwriteint(d, "fs-typ", s.fstyp);
}

// --- pseudonyms --------------------------------------------------------------

void readpseudo(bool edit, std::string& kurz, std::string& lang, std::string& pollbox, bool& brk)
{
  (void)edit;  // one title for new and edit
  opendlg(width0(905), 7, getres2(905, 1));
  maddstring(3, 2, getres2(905, 3), kurz, 15, 15, charrange(32, 126, "@") + charrange(128, 175) + charrange(224, 254));
  mhnr(711);
  msetvfunc(notempty);
  maddstring(3, 4, getres2(905, 4), lang, 35, 79, ntzonly() && !smallnames ? ">" : "");
  mappcustomsel(send::picker(auto_empfsel), false);
  mset3proc(ps_setempf);
  maddstring(3, 6, getres2(905, 5), pollbox, 15, 20, "");
  mappcustomsel(boxselproc, false);
  brk = !runclose();
}

// --- MIME types --------------------------------------------------------------

const char* const kCatchAll = "*/*";

// The form edits the caller's strings, so what was typed is still there when editmimetyp has to
// open it again.
void readmimetyp(bool edit, std::string& typ, std::string& ext, std::string& prog, bool& brk)
{
  opendlg(width0(935), 7, getres2(935, edit ? 2 : 1));
  maddstring(3, 2, getres2(935, 3), typ, 33, 40, fieldchars(charrange(33, 126, "(),:;<=>?@[\\]")));
  mhnr(821);
  maddstring(3, 4, getres2(935, 4), ext, 5, 5, "<");
  mhnr(822);
  maddstring(3, 6, getres2(935, 5), prog, 33, 70, "");
  mhnr(823);
  msetvfunc(unlesskept(prog, testexecutable));
  brk = !runclose();
}

// Another record (not self) whose field equals value ignoring case, found
// through index nr.
bool mimetaken(DB d, std::uint16_t nr, const char* field, const std::string& value, std::int32_t self)
{
  // An empty type or extension never collides, so several entries may leave the same one of the
  // two fields blank.
  if (value.empty()) return false;
  // The seek finds the first match, and the walk goes on while the field still matches, because
  // the first hit may be the edited record itself with a second one behind it. A new entry passes
  // self 0, which is no record's number, so every match counts.
  dbseek(d, nr, upper437(value));
  for (; !dbeof(d) && stricmp(dbreadstr(d, field), value); dbskip(d, 1))
    if (dbrecno(d) != self) return true;
  return false;
}

}  // namespace

// --- groups ------------------------------------------------------------------

void neuegruppe(UniselPage& pg)
{
  // The three template names are the standard ones the selector compares with, so a new group left
  // at these defaults shows no K, Q or S mark.
  Gruppe g;
  g.hzeit = stdhaltezeit;
  g.limit = maxnetmsgs;
  g.hd = "header";
  g.sig = "signatur";
  g.qt = "qbrett";
  bool brk = false;
  readgruppe(false, g, brk);
  if (brk) return;
  if (nameexists(pg.d, g.name)) {
    rfehler(910);
    return;
  }
  dbappend(pg.d);
  writegruppe(pg.d, g);
  flushrebuild(pg, true);
}

void editgruppe(UniselPage& pg)
{
  HelpPage help(207);
  // The menu opens just below the bar but no lower than screenlines - 8, which is row 17 on a
  // screen of 25 lines.
  const std::int32_t n =
      minisel(pg.x + 10, std::min(pg.y + pg.p + 1, screenlines - 8), "", getres2(901, 21), editgruppe_pos);
  // A negative answer moves the remembered entry without running a dialog, as the tests below look
  // for positive numbers; 0 changes nothing.
  if (n != 0) editgruppe_pos = std::abs(n);
  if (n == 1) editgruppeallgemein(pg);
  if (n == 2) editgrupperfc(pg);
  if (n == 3) editgruppefido(pg);
}

void delgruppe(UniselPage& pg)
{
  pg.gobar();
  if (dbreadint(pg.d, "flags") & 1) {
    rfehler(911);
    return;
  }
  const std::int32_t nr = dbreadint(pg.d, "INT_NR");
  // bbase is shared, so its active index is put back before either outcome. Index 2 is searched
  // with the group's number as key: one hit means a board still belongs to the group, and the
  // deletion is refused.
  const std::uint16_t oldindex = dbgetindex(bbase);
  dbsetindex(bbase, 2);
  dbseek(bbase, 2, dblongstr(nr));
  const bool boards = dbfound();
  dbsetindex(bbase, oldindex);
  if (boards) {
    rfehler(912);
    return;
  }
  pg.gobar();
  dbdelete(pg.d);
  dbflushclose(pg.d);
  rebuildafterdelete(pg);
}

void addhzeit(UniselPage& pg, std::int32_t add)
{
  if (pg.empty) return;
  pg.gobar();
  // The same range as in the group form: at 0 a further -1 stays 0, and 9999 is not exceeded.
  const std::int32_t h = std::clamp(dbreadint(pg.d, "haltezeit") + add, 0, 9999);
  dbwriteint(pg.d, "haltezeit", h);
  rebuildfirst(pg);
}

// --- systems -----------------------------------------------------------------

void neuessystem(UniselPage& pg)
{
  System s;
  bool brk = false;
  readsystem(s, brk);
  if (brk) return;
  if (nameexists(pg.d, s.name)) {
    rfehler(913);
    return;
  }
  // The exact comparison works because readsystem has already replaced any spelling of this name
  // by kUucpFs.
  s.fstyp = s.fsname == kUucpFs ? 3 : 0;
  dbappend(pg.d);
  writesystem(pg.d, s);
  flushrebuild(pg, true);
}

void editsystem(UniselPage& pg)
{
  pg.gobar();
  System s;
  s.name = dbreadstr(pg.d, "name");
  s.komm = dbreadstr(pg.d, "kommentar");
  s.fsname = dbreadstr(pg.d, "fs-name");
  s.fspasswd = dbreadstr(pg.d, "fs-passwd");
  s.converter = dbreadstr(pg.d, "ZBV1");
  s.fstyp = static_cast<std::uint8_t>(dbreadint(pg.d, "fs-typ"));
  bool brk = false;
  readsystem(s, brk);
  if (brk) return;
  // Only type 3 is tied to the server name. It is set when the name becomes kUucpFs and falls back
  // to 0 when the name changes away; another stored type, say 1, survives the edit.
  if (s.fsname == kUucpFs)
    s.fstyp = 3;
  else if (s.fstyp == 3)
    s.fstyp = 0;
  pg.gobar();
  writesystem(pg.d, s);
  flushrebuild(pg, false);
}

void delsystem(UniselPage& pg)
{
  // The last system can't be deleted, so the list never becomes empty this way.
  if (dbreccount(pg.d) < 2) {
    rfehler(914);
    return;
  }
  pg.gobar();
  deletebar(pg, 904, dbreadstr(pg.d, "name"));
}

// --- pseudonyms --------------------------------------------------------------

void editpseudo(UniselPage& pg, bool isnew)
{
  // For a new entry the strings start empty. After the form both ways meet with the record to
  // write being current, either freshly appended or found by gobar().
  std::string kurz, lang, pollbox;
  if (!isnew) {
    pg.gobar();
    kurz = dbreadstr(pg.d, "kurzname");
    lang = dbreadstr(pg.d, "langname");
    pollbox = dbreadstr(pg.d, "pollbox");
  }
  bool brk = false;
  readpseudo(!isnew, kurz, lang, pollbox, brk);
  if (brk) return;
  if (isnew) {
    if (nameexists(pg.d, kurz)) {
      rfehler(915);
      return;
    }
    dbappend(pg.d);
  } else {
    pg.gobar();
  }
  dbwritestr(pg.d, "kurzname", kurz);
  dbwritestr(pg.d, "langname", lang);
  dbwritestr(pg.d, "pollbox", pollbox);
  flushrebuild(pg, isnew);
}

void delpseudo(UniselPage& pg)
{
  pg.gobar();
  deletebar(pg, 906, dbreadstr(pg.d, "kurzname"));
}

// --- MIME types --------------------------------------------------------------

void editmimetyp(UniselPage& pg, bool isnew)
{
  std::string typ, ext, prog;
  std::int32_t self = 0;
  if (!isnew) {
    pg.gobar();
    // The catch-all entry is fixed. The test uses the stored text, before extmimetyp is applied to
    // it.
    if (dbreadstr(pg.d, "typ") == kCatchAll) {
      rfehler(935);
      return;
    }
    self = dbrecno(pg.d);
    typ = dbreadstr(pg.d, "typ");
    ext = dbreadstr(pg.d, "extension");
    prog = dbreadstr(pg.d, "programm");
  }
  typ = extmimetyp(typ);
  // An entry needs a type or an extension to be found by; with both blank the form comes back
  // after the message until one is given or the user breaks off.
  for (;;) {
    bool brk = false;
    readmimetyp(!isnew, typ, ext, prog, brk);
    if (brk) return;
    if (!trim(typ).empty() || !trim(ext).empty()) break;
    rfehler(932);
  }
  // Undoes the extmimetyp conversion made for the form, so that the duplicate search compares with
  // types as they are stored.
  typ = compmimetyp(trim(typ));
  ext = lower437(trim(ext));
  const bool taken = mimetaken(pg.d, 1, "typ", typ, self) || mimetaken(pg.d, 2, "extension", ext, self);
  // The search may have gone through index 2. The list is sorted by index 1, so that is restored
  // before the refusal below can return.
  dbsetindex(pg.d, 1);
  if (taken) {
    rfehler(934);
    return;
  }
  // The duplicate search has moved the table, so an edited record is reached again by the number
  // saved before the form.
  if (isnew)
    dbappend(pg.d);
  else
    dbgo(pg.d, self);
  dbwritestr(pg.d, "typ", typ);
  dbwritestr(pg.d, "extension", ext);
  dbwritestr(pg.d, "programm", prog);
  flushrebuild(pg, isnew);
}

void delmimetyp(UniselPage& pg)
{
  pg.gobar();
  const std::string typ = dbreadstr(pg.d, "typ");
  if (typ == kCatchAll) {
    rfehler(931);
    return;
  }
  // An entry without a type is named by its extension in the question; editmimetyp lets no entry
  // through with both blank.
  deletebar(pg, 906, typ.empty() ? dbreadstr(pg.d, "extension") : extmimetyp(typ));
}

namespace {
void resetlistdialogstate() { editgruppe_pos = 1; }
// Constructed during static initialisation, which registers the reset without a call from
// elsewhere.
const ResetRegistration listdialogstatereset("config/lists/listdialogs", resetlistdialogstate);
}  // namespace

}  // namespace dunrik
