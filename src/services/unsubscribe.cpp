/*
 * Turns one board, or all marked boards, into unsubscribe requests, with one temporary file per
 * server. mapsdelbrett asks the user and hands over to single or markedboards; both fill a DelBox
 * with the flags of the server's list kind, let delline word each board's line and pass the file
 * to finish. What delline writes can depend on boxpar and on the loaded codes, so readboxpar or
 * readbox, and loadcodes, have to run before it.
 */
#include "services/unsubscribe.h"

#include <algorithm>
#include <fstream>
#include <optional>

#include "app/boxpar.h"
#include "app/files.h"
#include "base/appservices.h"
#include "base/fileio.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/addresses.h"
#include "msgbase/marks.h"
#include "msgbase/schema.h"
#include "msgbase/viewstate.h"
#include "msgbase/boards.h"
#include "platform/path.h"
#include "services/boardlists.h"
#include "services/boardmanager.h"
#include "services/boardselect.h"
#include "ui/buttons.h"
#include "msgformat/nettype.h"

namespace dunrik {

// Cuts the lines at fixed columns. With promaf the code is in the first four columns and the name
// starts at column 31, counted from 0; otherwise the name fills the first 40 columns and the code
// follows. The size tests keep substr from throwing on short lines.
BoardCodes readbrettliste(const std::vector<std::string>& lines, bool promaf)
{
  BoardCodes out;
  for (const std::string& s : lines) {
    if (out.size() >= 500) break;
    if (promaf) {
      if (s.rfind(";", 0) == 0) continue;
      out.emplace_back(s.substr(0, 4), trim(s.size() > 31 ? s.substr(31) : ""));
      continue;
    }
    // A code starting right at column 40 is four characters long; with a blank there, six columns
    // are taken and trimmed, so "  1234" gives "1234".
    std::string code = s.size() > 40 && s[40] != ' ' ? s.substr(40, 4) : trim(s.size() > 40 ? s.substr(40, 6) : "");
    std::string name = trim(s.substr(0, 40));
    // Brings the name into the form of a board name without its type letter: "de comp" becomes
    // "/DE_COMP".
    if (name.rfind("/", 0) != 0) name.insert(0, "/");
    std::replace(name.begin(), name.end(), ' ', '_');
    out.emplace_back(code, upper437(name));
  }
  return out;
}

// Folds both sides, because readbrettliste leaves promaf names in their own case. The first match
// wins when a name is listed twice.
std::string brettcode(const BoardCodes& codes, const std::string& name)
{
  const std::string up = upper437(name);
  for (const auto& [code, n] : codes)
    if (upper437(n) == up) return code;
  return "";
}

// Looks for the name anywhere in a line and does not stop at a hit, so the last matching line
// decides. The result is that line's first three characters, untrimmed.
std::string qwkbrett(const std::vector<std::string>& lines, const std::string& name)
{
  const std::string up = upper437(name);
  std::string r;
  for (const std::string& l : lines)
    if (upper437(l).find(up) != std::string::npos) r = l.substr(0, 3);
  return r;
}

std::string newsgroup(const std::string& brett)
{
  std::string s = brett.size() > 2 ? brett.substr(2) : "";
  std::replace(s.begin(), s.end(), '/', '.');
  return s;
}

namespace {

// What one server's request needs.
struct DelBox {
  // base is the file name stem that ".BL" is appended to.
  std::string box, base;
  MapsListKind k;
  // client makes finish change the subscription locally instead of sending a request; system is
  // set by single alone and makes delline drop the leading slash.
  bool client = false, system = false;
  BoardCodes codes;
};

// Without a list file the codes stay empty, and brettcode then finds nothing.
void loadcodes(DelBox& d)
{
  d.codes.clear();
  const std::string bl = ownpath + fileuppercase(d.base + ".BL");
  if (!existf(dospath(bl))) return;
  message(getreps(801, fnupper(d.box)));
  d.codes = readbrettliste(readmapslines(bl), d.k.promaf);
  closebox();
}

// The request line of board brett (with its type letter); nullopt: none.
std::optional<std::string> delline(const DelBox& d, const std::string& brett, bool single)
{
  const std::string name = brett.size() > 1 ? brett.substr(1) : "";
  if (d.k.maus || d.k.fido || d.k.qwk) {
    const std::string magic = fnupper(boxpar->magicbrett);
    // A board outside the server's prefix gets no line. With the prefix "/X/", board "A/X/TEST"
    // leaves "TEST", which fido writes as "-TEST".
    if (fnupper(name).rfind(magic, 0) != 0) return std::nullopt;
    const std::string rest = name.substr(magic.size());
    if (d.k.fido) return "-" + rest;
    if (d.k.maus) return rest;
    return "DROP " + qwkbrett(readmapslines(ownpath + fileuppercase(d.base + ".BL")), rest);
  }
  if (d.k.maf || d.k.promaf) return brettcode(d.codes, single ? name.substr(0, 40) : name);
  // These managers want the name without its leading slash: "A/DE/TEST" becomes "DE/TEST".
  if ((single && d.system) || (!single && d.k.gs)) return (name.rfind("/", 0) == 0 ? name.substr(1) : name).substr(0, 81);
  if (d.k.uucp || d.client) return newsgroup(brett);
  return name.substr(0, 81);
}

// The file must be closed before this call, so that all its lines are on disk; the callers erase
// it afterwards.
void finish(const DelBox& d, const std::string& fn)
{
  if (d.client)
    file_abbestellen(d.box, fn);
  else
    sendmaps("DEL", d.box, fn);
}

void nettypeflags(DelBox& d, std::uint8_t nt)
{
  d.k = mapslistkind(nt, 0);
  d.client = ntdirect(nt);
}

// The server comes from the board's own record. No open board base, an unknown board and an empty
// field all end in the same error message.
void single(const std::string& brett)
{
  std::string box;
  if (bbase) {
    if (seekboardname(brett)) box = dbreadstr(bbase, "pollbox");
  }
  if (box.empty()) {
    rfehler(802);
    return;
  }
  if (!isbox(box)) {
    rfehler1(803, box);
    return;
  }
  if (!boxhasmaps(box)) return;
  const MapsBox row = mapsboxrow(box);
  DelBox d;
  d.box = row.boxname;
  d.base = row.dateiname;
  const std::uint8_t kind = mapstype(box);
  d.k.maf = kind == mk_maf;
  d.k.maus = kind == mk_nude;
  d.k.quick = kind == mk_quickmaps;
  d.k.fido = kind == mk_areamgr;
  d.system = kind == mk_system;
  d.k.promaf = kind == mk_pronet;
  d.k.qwk = kind == mk_qwk;
  // The range test relies on the order of the mk_ constants from mk_gup to mk_manual.
  d.k.uucp = kind == mk_changesys || (kind >= mk_gup && kind <= mk_manual);
  d.client = kind == mk_client;
  const std::string fn = temps(10000);
  if (fn.empty()) return;
  {
    std::ofstream t(dospath(fn), std::ios::binary | std::ios::trunc);
    if (d.k.quick || (d.k.uucp && kind == mk_manual)) wr_btext(t, true, d.k.uucp);
    // delline compares with boxpar->magicbrett for these kinds, so the server's parameters must be
    // loaded first.
    if (d.k.maus || d.k.fido || d.k.qwk) readboxpar(row.netztyp, box);
    if (d.k.maf || d.k.promaf) loadcodes(d);
    if (const auto l = delline(d, brett, true)) t << *l << "\r\n";
    if (d.k.fido) t << "---\r\n";
  }
  // Stands after the block because the stream on the same file has to be closed by then.
  if (d.client) writemapslines(fn, {newsgroup(brett)});
  finish(d, fn);
  _era(fn);
}

// Goes through all marks once per server and picks the boards that server feeds.
void markedboards()
{
  struct Row {
    std::string box, base;
    std::uint8_t nt;
  };
  std::vector<Row> rows;
  withtable("BOXEN", [&](DB b) {
    for (dbgotop(b); !dbeof(b); dbskip(b, 1))
      rows.push_back({dbreadstr(b, "boxname"), dbreadstr(b, "dateiname"),
                      static_cast<std::uint8_t>(dbreadint(b, "netztyp"))});
  });
  // Works on a copy, so a change to bmarked while requests go out cannot disturb the loop.
  const std::vector<std::int32_t> marks = bmarked;
  for (const Row& row : rows) {
    DelBox d;
    d.box = row.box;
    d.base = row.base;
    nettypeflags(d, row.nt);
    if (d.k.maus || d.k.fido || d.k.qwk || d.k.uucp) readbox(row.nt, row.base, boxpar);
    std::string fn;
    std::ofstream t;
    for (const std::int32_t rec : marks) {
      dbgo(bbase, rec);
      if (fnupper(dbreadstr(bbase, "pollbox")) != fnupper(row.box)) continue;
      const std::string brett = dbreadstr(bbase, "brettname");
      // The file is created at the first matching board, so a server without marked boards gets no
      // request, and the opening text and the codes are handled once per server.
      if (fn.empty()) {
        fn = temps(10000);
        if (fn.empty()) return;
        t.open(dospath(fn), std::ios::binary | std::ios::trunc);
        if (d.k.quick || (d.k.uucp && boxpar->bmtyp == 5)) wr_btext(t, true, d.k.uucp);
        if (d.k.maf || d.k.promaf) loadcodes(d);
      }
      if (const auto l = delline(d, brett, false)) t << *l << "\r\n";
    }
    if (fn.empty()) continue;
    if (d.k.fido) t << "---\r\n";
    t.close();
    finish(d, fn);
    _era(fn);
  }
}

// The question; 1 goes on, 3 opens the list, anything else stops.
int getdel(const std::string& txt)
{
  bool brk = false;
  return readit(std::max<std::int32_t>(static_cast<std::int32_t>(txt.size()) + 5, 33), txt + "?", getres(802), 1,
                brk);
}

}  // namespace

void mapsdelbrett(const std::string& brett)
{
  int b = 0;
  if (brett.empty()) {
    if (bmarked.empty()) {
      mapsbrettliste(1);
      return;
    }
    b = getdel(getreps(803, std::to_string(bmarked.size())));
  } else {
    // Only boards with type letter 'A' are unsubscribed directly; for others the list opens
    // instead.
    if (brett[0] != 'A') {
      mapsbrettliste(1);
      return;
    }
    b = getdel(getreps(804, brett.substr(1, 40)));
  }
  if (b == 3) {
    mapsbrettliste(1);
    return;
  }
  if (b != 1) return;
  if (brett.empty())
    markedboards();
  else
    single(brett);
  aufbau = true;
}

}  // namespace dunrik
