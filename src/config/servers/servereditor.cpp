/*
 * Runs the edit and net-type actions on the server row under the bar. Editing puts the table on
 * that row, loads the server's parameter file into the shared boxpar, builds the topic menu from a
 * table keyed by net type, starts the chosen form through cfgroutines and writes boxpar back
 * unless the form set brk. Changing the net type loads and rewrites the same file, then updates
 * the row, the usage counters and the server's boards. boxpar has to be loaded before a form or
 * writebox works on it, because both act on that one shared copy.
 */
#include "config/servers/servereditor.h"

#include <algorithm>
#include <cstdlib>

#include "app/boxes.h"
#include "app/boxpar.h"
#include "app/language.h"
#include "app/startchecks.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resets.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "config/lists/fieldchecks.h"
#include "config/servers/misctopics.h"
#include "config/servers/nettopics.h"
#include "config/servers/newserver.h"
#include "config/servers/pointtopics.h"
#include "config/servers/serverfiles.h"
#include "config/servers/servernames.h"
#include "config/servers/serverlists.h"
#include "database/dbindex.h"
#include "msgbase/boards.h"
#include "msgbase/boxnettype.h"
#include "msgbase/schema.h"
#include "msgbase/viewstate.h"
#include "msgformat/nettype.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/helpstack.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "ui/mouse.h"
#include "ui/screenoutput.h"

namespace dunrik {

std::int32_t edb_pos = 1;

namespace {

// The menu entries (lines of text 927) and topics of each net type; entry
// 0 stands for the client identity, whose entry is no resource line.
struct TopicRow {
  int entry;
  ServerTopic topic;
};
struct TopicTable {
  std::uint8_t nt;
  int help;
  std::vector<TopicRow> rows;
};

const std::vector<TopicTable>& topictables()
{
  using S = ServerTopic;
  // The row at index 3 is a placeholder that withnet overwrites by position. A row added before it
  // would shift that index and make withnet replace the wrong topic.
  static const std::vector<TopicRow> dialup = {{5, S::editpointdaten}, {7, S::editmodemdaten},
                                               {9, S::editname},      {0, S::editnet},  // the net's own
                                               {10, S::editdiverses}, {11, S::editsysopdaten}};
  const auto withnet = [](int entry, ServerTopic topic) {
    std::vector<TopicRow> rows = dialup;
    rows[3] = {entry, topic};
    return rows;
  };
  static const std::vector<TopicTable> tables = {
      {0, 131, withnet(20, S::editnet)},
      {2, 131, withnet(21, S::editnet)},
      {30, 131, withnet(25, S::editfido)},
      {31, 131, {{9, S::editname}, {29, S::editqwk}, {10, S::editdiverses}, {4, S::editsysopdaten}}},
      {40, 131, withnet(28, S::edituucp)},
      {41, 131,
       {{0, S::editclient},
        {40, S::edittransport},
        {41, S::editextern},
        {7, S::editmodemdaten},
        {10, S::editdiverses},
        {11, S::editsysopdaten}}},
      {50, 132, {{9, S::editinetname}, {26, S::editnntp}, {10, S::editnntpmisc}}},
      {51, 133, {{9, S::editinetname}, {27, S::editpop3}, {30, S::editsmtp}, {10, S::editnntpmisc}}},
      {52, 133, {{9, S::editinetname}, {31, S::editimap}, {30, S::editsmtp}, {10, S::editnntpmisc}}},
  };
  // The tables are function statics, so they are built once, on the first call, and the returned
  // reference stays valid for the rest of the run.
  return tables;
}

// The base name of the parameter file of the row under the bar.
std::string barfilename(UniselPage& pg)
{
  // The row under the bar must be current before boxfilename reads its fields; editbox also relies
  // on this for the fields it reads from pg.d afterwards.
  pg.gobar();
  return boxfilename(pg.d);
}

}  // namespace

TopicMenu topicmenu(std::uint8_t nt)
{
  TopicMenu m;
  for (const TopicTable& t : topictables()) {
    if (t.nt != nt) continue;
    m.help = t.help;
    for (const TopicRow& r : t.rows) {
      m.text += r.entry == 0 ? std::string("^Client,") : getres2(927, r.entry);
      // Texts and topics grow in step, so menu entry n belongs to topics[n - 1]. This holds as
      // long as each resource line carries exactly one entry with its trailing comma.
      m.topics.push_back(r.topic);
    }
  }
  // The menu takes the entries without the last one's comma.
  if (!m.text.empty() && m.text.back() == ',') m.text.pop_back();
  if (m.topics.empty()) m.text = " ";
  return m;
}

std::string kompname(DB d)
{
  const std::string box = dbreadstr(d, "boxname");
  const std::string point = dbreadstr(d, "pointname");
  const bool uucppoint = ntisuucp(ntboxnetztyp(box)) && !point.empty();
  return dbreadstr(d, "username") + " @ " + (uucppoint ? point : box);
}

void editbox(UniselPage& pg)
{
  const std::string fn = barfilename(pg);
  const auto nt = static_cast<std::uint8_t>(dbreadint(pg.d, "netztyp"));
  // A filled own_name switches the list functions of serverlists.cpp to the additional servers of
  // this server: the picker then offers other servers of net type own_nt, and the test refuses the
  // server itself.
  formfields.own_nt = nt;
  formfields.own_name = upper437(dbreadstr(pg.d, "boxname"));
  serverlists.showerrors = true;
  readbox(nt, fn, boxpar);
  const TopicMenu menu = topicmenu(nt);
  if (menu.help != 0) pushhp(static_cast<std::uint16_t>(menu.help));
  const std::int32_t n =
      minisel(pg.x + 10, std::min(pg.y + pg.p + 1, screenlines - 8), "", menu.text, edb_pos);
  // A negative result starts no topic, but its position is still remembered: -3 makes entry 3 the
  // proposal next time.
  if (n != 0) edb_pos = std::abs(n);
  if (n > 0) {
    // brk starts as true so that the blank entry of a net type without topics writes nothing:
    // there n is 1 and topics.size() is 0, so no form runs and the file stays as it is.
    bool brk = true;
    if (n <= static_cast<std::int32_t>(menu.topics.size())) {
      brk = false;
      cfgroutines->topic(menu.topics[static_cast<std::size_t>(n - 1)], pg, nt, fn, brk);
    }
    if (!brk) writebox(fn, boxpar);
    readdomainlist();
  }
  if (menu.help != 0) pophp();
}

void readnetztyp(const std::string& box, std::uint8_t& nt, bool& brk)
{
  std::string s = netz_typ(nt);
  std::string choices;
  for (std::uint8_t t : supportednettypes) choices += (choices.empty() ? "" : "\xF9") + ntname(t);
  std::int32_t x = 0, y = 0;
  dialog(static_cast<std::int32_t>(ival(getres2(913, 0))), 3, box, x, y);
  maddstring(3, 2, getres2(913, 1), s, 10, 10, "");
  mhnr(660);
  mappsel(true, choices);
  readmask(brk);
  enddialog();
  // Leaving here keeps nt at the proposal. After a confirmed form the text is matched against the
  // supported names, and a text that matches none of them leaves nt unchanged too.
  if (brk) return;
  for (std::uint8_t t : supportednettypes)
    if (stricmp(s, ntname(t))) nt = t;
}

void setbrettnetztyp(const std::string& box, std::uint8_t nt)
{
  std::int32_t x = 0, y = 0;
  msgbox(38, 3, "", x, y);
  mwrt(x + 3, y + 1, getres(919));
  const std::uint16_t oldindex = dbgetindex(bbase);
  dbsetindex(bbase, 0);
  dbgotop(bbase);
  // At least 1, so that the percentage below cannot divide by zero. With 200 boards, the 50th
  // shows 50 * 100 / 200 = 25.
  const std::int32_t n = std::max<std::int32_t>(dbreccount(bbase), 1);
  const bool rfc = hasflag(newbrettflags(nt), BoardFlag::rfc);
  for (std::int32_t i = 1; !dbeof(bbase); ++i) {
    mwrt(x + 31, y + 1, strsn(i * 100 / n, 2));
    if (stricmp(dbreadnstr(bbase, bb_pollbox), box)) {
      setboardflag(bbase, BoardFlag::rfc, rfc);
    }
    dbskip(bbase, 1);
  }
  dbflush(bbase);
  // The caller's index is put back after the walk over index 0; the position is not kept, the
  // table ends up on its first row.
  dbsetindex(bbase, oldindex);
  dbgotop(bbase);
  closebox();
  aufbau = true;
}

void editnetztyp(UniselPage& pg)
{
  pg.gobar();
  const std::string fn = boxfilename(pg.d);
  const std::string box = dbreadstr(pg.d, "boxname");
  if (existf(ownpath + fn + ".PP")) {
    std::int32_t x = 0, y = 0;
    msgbox(60, 9, _fehler_, x, y);
    mwrt(x + 3, y + 2, getreps2(929, 1, upper437(fn + ".PP")));
    for (int i = 2; i <= 4; ++i) mwrt(x + 3, y + 1 + i, getres2(929, i));
    mwrt(x + 3, y + 7, getres(12));
    errsound();
    dunrik::wait(curoff);
    closebox();
    return;
  }
  const auto nt1 = static_cast<std::uint8_t>(dbreadint(pg.d, "netztyp"));
  std::uint8_t nt = nt1;
  // Loaded with the old net type, before the chooser can change nt. The writebox after the
  // confirmation stores these same parameters again.
  readbox(nt, fn, boxpar);
  bool brk = false;
  readnetztyp(box, nt, brk);
  if (brk || nt == nt1 || !readjn(getreps2(929, 5, box), true)) return;
  writebox(fn, boxpar);
  // The dialogs ran in between, so the bar's row is made current again before its fields are
  // written.
  pg.gobar();
  dbwriteint(pg.d, "netztyp", nt);
  // The counter of the old type is kept from dropping below zero; the new type gains one in the
  // same step, so the total follows the table.
  if (ntused[nt1] > 0) --ntused[nt1];
  ++ntused[nt];
  if (ntismaus(nt)) dbwritestr(pg.d, "NameOMaps", "MAUS");
  dbflushclose(pg.d);
  setbrettnetztyp(box, nt);
  pg.gofirstline();
  pg.rebuild = true;
}

namespace {
// Nothing refers to this object by name; it exists to register resetserverdialogs during static
// initialisation.
const ResetRegistration serverdialogsreset("config/servers", resetserverdialogs);
}  // namespace

void resetserverdialogs()
{
  edb_pos = 1;
  resetserverfiles();
  resetserverlists();
}

}  // namespace dunrik
