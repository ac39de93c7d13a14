/*
 * Lets the user edit a server's settings in text forms whose fields are bound to boxpar and to a
 * few values taken from the database row behind the list bar. The two miscellaneous forms share
 * one path: readmisc fetches the row values, exclusions and miscfields add the common fields, and
 * storemisc writes back after a confirmed form. The sysop form works alone and repeats until its
 * directories are filled in or the user cancels. Each writer calls pg.gobar() again before it
 * stores, and changes its own bit of "Script" while keeping the others. The field checks get their
 * context through the shared formfields, which is filled while a form is built.
 */
#include "config/servers/misctopics.h"

#include "app/boxes.h"
#include "app/boxpar.h"
#include "app/colours.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "config/lists/fieldchecks.h"
#include "config/servers/servereditor.h"
#include "config/servers/servernames.h"
#include "config/settings/settingschecks.h"
#include "database/database.h"
#include "msgformat/nettype.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"

namespace dunrik {

namespace {

std::int32_t width(int page, int line) { return static_cast<std::int32_t>(ival(getres2(page, line))); }

// What both miscellaneous forms edit beside boxpar.
struct MiscValues {
  // The whole bit field as read, kept so that storemisc can replace bit 2 and leave the other bits
  // as they were.
  std::int32_t script = 0;
  bool allnetcall = true;
  std::string avertreter, pvertreter;
};

MiscValues readmisc(UniselPage& pg)
{
  pg.gobar();
  MiscValues v;
  v.script = dbreadint(pg.d, "Script");
  // Bit 2 is stored inverted: a set bit switches allnetcall off. A value of 1 gives true, 3 gives
  // false.
  v.allnetcall = (v.script & 2) == 0;
  v.avertreter = dbreadstr(pg.d, "AVertreter");
  v.pvertreter = dbreadstr(pg.d, "PVertreter");
  return v;
}

void heading(std::int32_t row, int line) { maddtext(3, row, getres2(924, line), col.coldiahigh); }

// The four exclusion periods from row on, below their heading and column
// texts on row - 1.
void exclusions(std::int32_t row, BoxRec& b)
{
  const std::string from = getres2(924, 6), to = getres2(924, 7);
  // The second time field moves right with the length of the first label: a label of 3 characters
  // puts it at column 45. The column texts start where the labels below them end.
  const auto tox = static_cast<std::int32_t>(from.size()) + 42;
  heading(row - 1, 5);
  maddtext(32 + static_cast<std::int32_t>(from.size()), row - 1, getres2(924, 14), col.coldiahigh);
  maddtext(tox + static_cast<std::int32_t>(to.size()), row - 1, getres2(924, 15), col.coldiahigh);
  for (std::int32_t i = 0; i < 4; ++i) {
    maddtime(32, row + i, from, b.exclude[static_cast<std::size_t>(i)][0], false);
    mhnr(189);
    maddtime(tox, row + i, to, b.exclude[static_cast<std::size_t>(i)][1], false);
    mhnr(189);
  }
}

// Filters, substitute servers and the switches from row on (nine rows).
void miscfields(std::int32_t row, std::uint8_t nt, BoxRec& b, MiscValues& v)
{
  heading(row, 8);
  maddstring(3, row + 1, getres2(924, 9), b.efilter, 25, 60, "");
  mhnr(199);
  maddstring(3, row + 2, getres2(924, 10), b.afilter, 25, 60, "");
  mhnr(8050);
  heading(row + 3, 16);
  formfields.domainnt = nt;
  maddstring(3, row + 4, getres2(924, 17), v.avertreter, 20, 20, "");
  mappcustomsel(boxselproc, false);
  msetvfunc(testvertreterbox);
  mhnr(8032);
  // Taken right after the AVertreter field is added, so it marks that one. Both substitute fields
  // share testvertreterbox, and adding another field before this line would mark the wrong one.
  // The forms set it back to 0 once they are closed.
  formfields.amvfield = amaskp->felder;
  maddstring(3, row + 5, getres2(924, 18), v.pvertreter, 20, 20, "");
  mappcustomsel(boxselproc, false);
  msetvfunc(testvertreterbox);
  mhnr(8033);
  heading(row + 6, 11);
  maddbool(3, row + 7, getres2(924, 20), b.replacedupes);
  mhnr(8051);
  maddbool(3, row + 8, getres2(924, 21), b.replaceown);
  mhnr(8052);
  maddbool(31, row + 7, getres2(924, 12), v.allnetcall);
  mhnr(198);
}

// Runs after a confirmed form only. It first brings boxpar into its stored shape, then writes the
// three row values.
void storemisc(UniselPage& pg, std::uint8_t nt, BoxRec& b, const MiscValues& v)
{
  for (auto& p : b.exclude) p = exclusionperiod(p);
  // Where ntonepw holds, the form's o_passwort is the one password, and passwort is made to follow
  // it.
  if (ntonepw(nt)) b.passwort = b.o_passwort;
  pg.gobar();
  // The bit is cleared before it is added, so the sum cannot carry into other bits: 19 becomes 17
  // with allnetcall on and stays 19 with it off.
  dbwriteint(pg.d, "Script", (v.script & ~2) + (v.allnetcall ? 0 : 2));
  dbwritestr(pg.d, "AVertreter", v.avertreter);
  dbwritestr(pg.d, "PVertreter", v.pvertreter);
  dbflushclose(pg.d);
}

}  // namespace

std::array<std::string, 2> exclusionperiod(const std::array<std::string, 2>& p)
{
  // Joining both halves tests them in one search: a blank in "08: 0" also discards a complete
  // "10:00" beside it.
  if ((p[0] + p[1]).find(' ') != std::string::npos) return {kFreeSlot, kFreeSlot};
  return p;
}

std::string sysoppathchars(bool wildcards)
{
  // The path as this system writes it: "/" and small letters too, no case
  // changed.
  return charrange('a', 'z') + charrange('A', 'Z') + charrange('0', '9') + "/\\()[]{}\"!$%&_-.:,;#~=+@" +
         (wildcards ? "*?" : "");
}

void editdiverses(UniselPage& pg, std::uint8_t nt, const std::string&, bool& brk)
{
  BoxRec& b = *boxpar;
  MiscValues v = readmisc(pg);
  const bool netcall = ntnetcall(nt), fido = ntisfido(nt);
  // The height follows the last row of miscfields, which is its start row plus 8: 15 without
  // netcall (last row 14), 20 for Fido (row 20), 22 for the other netcall types (row 21).
  const std::int32_t height = 15 + (netcall ? 4 + (fido ? 1 : 3) : 0);
  std::int32_t x = 0, y = 0;
  dialog(width(924, 0), height, getres2(924, 1), x, y);
  heading(1, 2);
  maddstring(3, 2, getres2(924, 3), b.o_passwort, 25, 25, "");
  msecret();
  mhnr(187);
  maddstring(3, 3, getres2(924, 4), b.o_logfile, 25, 60, "");
  msetvfunc(testlogfile);
  maddstring(3, 4, getres2(924, 13), b.o_script, 25, 50, "");
  msetvfunc(testscript);
  mset3proc(scripterrors);
  mhnr(8030);
  std::int32_t row = 6;
  if (netcall) {
    // The periods take rows 7 to 10 and their heading row 6, so the next free row is 11. It holds
    // the netcall script, or stays blank for Fido.
    exclusions(7, b);
    row = 12;
    if (!fido) {
      maddstring(3, 11, getres2(924, 13), b.script, 25, 50, "");
      msetvfunc(testscript);
      mset3proc(scripterrors);
      mhnr(8031);
      row = 13;
    }
  }
  miscfields(row, nt, b, v);
  readmask(brk);
  enddialog();
  formfields.amvfield = 0;
  if (!brk) storemisc(pg, nt, b, v);
}

void editnntpmisc(UniselPage& pg, std::uint8_t nt, const std::string&, bool& brk)
{
  BoxRec& b = *boxpar;
  MiscValues v = readmisc(pg);
  std::int32_t x = 0, y = 0;
  dialog(width(924, 0), 18, getres2(924, 1), x, y);
  heading(1, 19);
  maddstring(3, 2, getres2(924, 4), b.o_logfile, 25, 60, "");
  msetvfunc(testlogfile);
  mhnr(188);
  // Heading on row 3, periods on rows 4 to 7; miscfields then fills rows 9 to 17 of the 18.
  exclusions(4, b);
  miscfields(9, nt, b, v);
  readmask(brk);
  enddialog();
  formfields.amvfield = 0;
  if (!brk) storemisc(pg, nt, b, v);
}

void editsysopdaten(UniselPage& pg, std::uint8_t nt, const std::string&, bool& brk)
{
  const bool qwk = ntisqwk(nt), fidolike = ntisfido(nt) || ntisuucp(nt) || ntisclient(nt);
  BoxRec& b = *boxpar;
  pg.gobar();
  const std::int32_t script = dbreadint(pg.d, "Script");
  bool noserver = (script & 16) != 0;
  // A full copy, because the form edits boxpar itself and may go through several rounds before it
  // is cancelled.
  const BoxRec old = b;
  const int help = ntisfido(nt) ? 183 : qwk ? 8035 : ntisuucp(nt) ? 8036 : ntisclient(nt) ? 30220 : 182;
  formfields.own_nt = nt;
  const int inlabel = fidolike ? 3 : qwk ? 12 : 5;
  const std::int32_t pathw = fidolike ? 35 : qwk ? 33 : 37;
  // The program labels line up with the directory labels.
  const auto padded = [len = getres2(923, inlabel).size()](int line) {
    std::string s = getres2(923, line);
    if (s.size() < len) s += sp(static_cast<int>(len - s.size()));
    return s;
  };
  // Each round builds the form anew from boxpar, so a rejected entry comes back with what was
  // typed.
  for (;;) {
    std::int32_t x = 0, y = 0;
    dialog(width(923, fidolike ? 0 : 1), qwk ? 14 : 13, getres2(923, qwk ? 14 : 2), x, y);
    maddbool(3, 2, getres2(923, qwk ? 15 : 11), b.sysopmode);
    mset1func(togglesysop);
    mhnr(help);
    const int paths[2] = {inlabel, fidolike ? 4 : qwk ? 13 : 6};
    std::string* dirs[2] = {&b.sysopinp, &b.sysopout};
    for (int i = 0; i < 2; ++i) {
      // Field 0 is the input, field 1 the output. For QWK only the input may hold wildcards and
      // has its own check, while the output is checked as a directory.
      maddstring(3, 4 + i, getres2(923, paths[i]), *dirs[i], pathw, 255, sysoppathchars(qwk && i == 0));
      if (fidolike || (qwk && i == 1))
        msetvfunc(testfidodir);
      else if (qwk)
        msetvfunc(testqwkinfiles);
      else
        msetvfunc(validfile);
      mhnr(help);
    }
    maddstring(3, 7, padded(20), b.sysopstart, pathw, 255, "");
    msetvfunc(unlesskept(b.sysopstart, testexecutable));
    mhnr(8037);
    maddstring(3, 8, padded(21), b.sysopend, pathw, 255, "");
    msetvfunc(unlesskept(b.sysopend, testexecutable));
    mhnr(8037);
    std::int32_t row = 10;
    if (qwk) {
      maddbool(3, 10, getres2(933, 8), b.delqwk);
      mhnr(8039);
      row = 11;
    }
    maddbool(3, row, getres2(923, 7), b.sysopnetcall);
    mhnr(184);
    // For other net types the field is not shown; noserver keeps the value read, and bit 16 is
    // written back unchanged.
    if (ntisznetz(nt)) {
      maddbool(width(923, 10), row, getres2(923, 8), noserver);
      mhnr(185);
    }
    if (ntisfido(nt)) {
      maddbool(34, row, getres2(923, 9), b.sysoppack);
      mhnr(186);
    }
    std::string mode = b.sysopmode ? std::string(1, yesno[0]) : std::string(1, yesno[1]);
    // The hook is called once by hand with the yes or no letter of the current mode, so the form
    // opens in the state that matches it.
    togglesysop(mode);
    readmask(brk);
    enddialog();
    if (brk) {
      b = old;
      return;
    }
    // Both directories are needed only while the sysop mode is on; blanks alone count as empty.
    if (!b.sysopmode || (!trim(b.sysopinp).empty() && !trim(b.sysopout).empty())) break;
    rfehler(971);
  }
  pg.gobar();
  dbwriteint(pg.d, "Script", (script & ~16) + (noserver ? 16 : 0));
  dbflushclose(pg.d);
}

}  // namespace dunrik
