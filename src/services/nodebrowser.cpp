/*
 * Searches the Fido nodelists in two ways. The lookup box resolves one address or name at a time
 * through the index functions, while the browser reads the list files line by line, filters them
 * and offers the hits in a pick list. For the browser, scanfilter normalises the dialog's record,
 * scannodelists chooses the files, and scanlist tracks the current address, compares the fields
 * and builds fixed-column lines. Later steps have just those lines, so they cut the address back
 * out and look the node up again. The filter record and the open flag are module state that
 * resetnodebrowser clears.
 */
#include "services/nodebrowser.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "app/appscreen.h"
#include "app/boxes.h"
#include "app/colours.h"
#include "app/listfile.h"
#include "app/upcalls.h"
#include "app/runstate.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resets.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "database/database.h"
#include "msgbase/boxnettype.h"
#include "msgbase/handles.h"
#include "msgbase/schema.h"
#include "msgbase/viewstate.h"
#include "msgformat/addresstext.h"
#include "nodelist/nodelistcfg.h"
#include "nodelist/nodelookup.h"
#include "platform/path.h"
#include "platform/screen.h"
#include "services/fidofiles.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/helpstack.h"
#include "ui/keyloop.h"
#include "ui/keys.h"
#include "ui/lister.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "ui/screenoutput.h"

namespace dunrik {

namespace fs = std::filesystem;

// Null until nodelistbrowser first gets past its nodelist check, and null again after
// resetnodebrowser.
std::unique_ptr<NodeBRec> nb_data;

namespace {

constexpr std::uint8_t kFidoNet = 30;

// The lookup box is open.
bool active = false;

// The next comma-separated field of s from pos on (pos moves behind it).
std::string_view nextfield(std::string_view s, std::size_t& pos)
{
  // The last field leaves pos at size + 1, so further calls return empty fields instead of
  // throwing. For "a,b" the calls give "a" (pos 2), "b" (pos 4), then empty ones. The result
  // points into s and is valid only as long as the text behind it.
  if (pos > s.size()) return {};
  const std::size_t c = s.find(',', pos);
  const std::size_t e = c == std::string_view::npos ? s.size() : c;
  const std::string_view f = s.substr(pos, e - pos);
  pos = e + 1;
  return f;
}

bool contains(std::string_view field, const std::string& cond)
{
  // An empty condition lets every field pass, so filter fields left blank have no effect.
  return cond.empty() || field.find(cond) != std::string_view::npos;
}

std::string display(std::string_view raw)
{
  std::string s(raw);
  std::replace(s.begin(), s.end(), '_', ' ');
  return s;
}

// The current address of a list while it is read.
struct Cursor {
  std::uint16_t zone = 0, net = 0, node = 0, point = 0;
  std::string text() const
  {
    std::string s = std::to_string(zone) + ":" + std::to_string(net) + "/" + std::to_string(node);
    // Point 0 stands for the node itself and is left off: 2:2432/5, but 2:2432/5.1 for its point
    // 1.
    if (point != 0) s += "." + std::to_string(point);
    return s;
  }
};

// Updates the address from a line's keyword and number; false for a line
// that only sets the context.
bool getaddress(std::uint8_t format, std::string_view kw, std::uint16_t n, std::string_view second, Cursor& c)
{
  // In both formats the address builds up over several lines: ZONE 2 gives 2:2/0, HOST 2432 then
  // 2:2432/0, and a plain line with 5 gives 2:2432/5. In the nlPointNodes format those lines are
  // only context and just the POINT lines count as entries.
  if (format == nlNodelist || format == nlPointNodes) {
    const bool node = format == nlNodelist;
    // Tested first because a point line must leave zone, net and node as the preceding lines set
    // them.
    if (kw == "POINT") {
      c.point = n;
      return true;
    }
    // A nodelist line is a node, never a point.
    if (node) c.point = 0;
    if (kw == "ZONE") {
      // A zone line also sets the net to the zone's number, so the lines up to the next HOST or
      // REGION belong to that net.
      c.zone = c.net = n;
      c.node = 0;
    } else if (kw == "HOST" || kw == "REGION") {
      c.net = n;
      c.node = 0;
    } else {
      c.node = n;
    }
    return node;
  }
  if (format == nlPointHost && kw == "HOST") {
    FidoAdr a;
    // The second field is an address here, not a number. The current zone is passed in as the
    // default, and only net and node are taken over from the result.
    splitfido(std::string(second), a, c.zone);
    c.net = a.net;
    c.node = a.node;
    return false;
  }
  if (format == nlPointBoss && kw == "BOSS") {
    FidoAdr a;
    splitfido(std::string(second), a, c.zone);
    // Unlike the HOST case, the zone is taken over too, so a BOSS line can move the points after
    // it into another zone.
    c.zone = a.zone;
    c.net = a.net;
    c.node = a.node;
    return false;
  }
  // The keywords the index reads as points set the point number too.
  if (kw.empty() || kw == "PVT" || kw == "POINT" || kw == "DOWN" || kw == "HOLD") c.point = n;
  return true;
}

// Upper case by the code page 437 table, "_" as blank.
void testcopy(const std::string& raw, std::string& out)
{
  // One byte is written for each byte read, so an offset found in the copy fits the raw line as
  // well. scanlist relies on this when it compares in the copy but shows text from the raw line.
  out.resize(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char ch = raw[i] == '_' ? ' ' : raw[i];
    out[i] = static_cast<char>(cp437upper[static_cast<unsigned char>(ch)]);
  }
}

}  // namespace

FlagGroups parseflags(const std::string& flags)
{
  // Blanks mean "or", commas mean "and". "CM,XA V34" becomes the groups {",CM,", ",XA,"} and
  // {",V34,"}, which pass lines having both CM and XA, or V34. Groups and flags beyond the limits
  // are dropped without notice.
  FlagGroups groups;
  std::size_t pos = 0;
  while (pos < flags.size() && groups.size() < kOrFlags) {
    const std::size_t b = flags.find(' ', pos);
    const std::string word = flags.substr(pos, b == std::string::npos ? std::string::npos : b - pos);
    pos = b == std::string::npos ? flags.size() : b + 1;
    if (word.empty()) continue;
    std::vector<std::string> group;
    std::size_t p = 0;
    while (p <= word.size() && group.size() < kAndFlags) {
      const std::size_t c = word.find(',', p);
      const std::string flag = word.substr(p, c == std::string::npos ? std::string::npos : c - p);
      // The commas on both sides make testflags compare whole flags, so V3 does not match V34.
      // Empty parts, as after a trailing comma, are skipped.
      if (!flag.empty()) group.push_back("," + flag + ",");
      if (c == std::string::npos) break;
      p = c + 1;
    }
    // A word made only of commas must not become an empty group, because all_of is true for an
    // empty group and each line would then pass.
    if (!group.empty()) groups.push_back(std::move(group));
  }
  return groups;
}

bool testflags(const std::string& rest, const FlagGroups& groups)
{
  if (groups.empty()) return true;
  // The added commas let the first and the last flag of the line match too.
  const std::string padded = "," + rest + ",";
  for (const auto& g : groups)
    if (std::all_of(g.begin(), g.end(), [&](const std::string& f) { return padded.find(f) != std::string::npos; }))
      return true;
  return false;
}

std::string normphone(const std::string& telefon)
{
  // The international prefix has to be tested before the national one, which may be its beginning.
  // With "00" and "0", the input 0049-30 gives 49-30; the other order would turn it into
  // 49-049-30. Empty prefixes are excluded since they would match every number.
  if (!intvorwahl.empty() && telefon.rfind(intvorwahl, 0) == 0) return telefon.substr(intvorwahl.size());
  if (!natvorwahl.empty() && telefon.rfind(natvorwahl, 0) == 0) {
    // The country code is the part of vorwahl up to and including the first dash. With vorwahl
    // 49-30 and national prefix 0, the input 030-123 becomes 49-30-123.
    const std::size_t dash = vorwahl.find('-');
    const std::string country = dash == std::string::npos ? vorwahl : vorwahl.substr(0, dash + 1);
    return country + telefon.substr(natvorwahl.size());
  }
  return telefon;
}

NodeScanFilter scanfilter(const NodeBRec& r)
{
  NodeScanFilter f;
  f.nodeadr = r.nodeadr;
  // The text conditions are raised to upper case because scanlist compares them with an upper-case
  // copy of each line. Address and phone need no such step, as the dialog admits only digits and
  // punctuation there.
  f.sysop = upper437(r.sysop);
  f.boxname = upper437(r.boxname);
  f.standort = upper437(r.standort);
  f.telefon = normphone(r.telefon);
  f.groups = parseflags(upper437(r.flags));
  f.fnl = r.fnl, f.snl = r.snl, f.pl = r.pl;
  return f;
}

bool scanselects(const TNodeListItem& it, const NodeScanFilter& f)
{
  // The format decides first: a list named NODELIST.### in another format still falls under pl.
  if (it.fformat != nlNodelist) return f.pl;
  return fnupper(it.flistfile) == "NODELIST.###" ? f.fnl : f.snl;
}

std::string nodebrowserline(const std::string& name, const std::string& adr, const std::string& phone)
{
  // The address begins at offset 38, which is 1 + 35 + 2. nodebrowseraddress cuts it out at that
  // offset, so the widths here and there must change together.
  return " " + forms(name, 35) + "  " + forms(adr, 17) + " " + formfidophone(phone);
}

std::string nodebrowseraddress(const std::string& line)
{
  // The length test comes first because substr throws when its start lies behind the end of the
  // string.
  return line.size() > 38 ? trim(line.substr(38, 17)) : std::string();
}

void scanlist(const TNodeListItem& it, const std::string& path, const NodeScanFilter& f,
              const NodeScanProgress& p, NodeScanResult& r)
{
  if (p.file) p.file(fs::path(path).filename().string());
  Cursor c;
  // The starting zone holds until a line of the list names another one.
  c.zone = it.fzone != 0 ? it.fzone : defaultzone;
  if (it.fformat == nlPointNode) {
    c.net = it.fnet;
    c.node = it.fnode;
  }
  // No zone and net seen so far; the value equals 65535:65535, so the first line with any other
  // address reports its net.
  std::uint32_t shownnet = 0xFFFFFFFFu;
  std::ifstream in(path, std::ios::binary);
  std::string raw, copy;
  while (std::getline(in, raw)) {
    // Polled before the line is looked at, so comment lines count as chances to stop too. The hits
    // found up to then stay in r.
    if (p.escape && p.escape()) {
      r.aborted = true;
      return;
    }
    // The file is opened in binary mode, so the carriage return of a CR LF line end is still there
    // and would stick to the last field.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    if (raw.empty() || raw[0] == ';') continue;
    const std::size_t c1 = raw.find(',');
    if (c1 == std::string::npos) continue;
    // r is shared by all lists of a scan, so this number and the hundred-line steps run on from
    // one file to the next.
    ++r.counted;
    if (r.counted % 100 == 0 && p.lines) p.lines(r.counted);
    testcopy(raw, copy);
    const std::string_view t(copy);
    const std::string_view kw = t.substr(0, c1);
    std::size_t pos = c1 + 1;
    const std::string_view second = nextfield(t, pos);
    // The second field of a BOSS line is an address, which getaddress splits itself.
    const std::uint16_t n = kw == "BOSS" ? 0 : fidonumber(second);
    // Must run before any filter test: a line that is filtered out may still set the zone, net or
    // node for those after it.
    const bool listed = getaddress(it.fformat, kw, n, second, c);
    const std::uint32_t zn = (static_cast<std::uint32_t>(c.zone) << 16) | c.net;
    if (zn != shownnet) {
      shownnet = zn;
      if (p.net) p.net(std::to_string(c.zone) + ":" + std::to_string(c.net));
    }
    if (!listed) continue;
    // Remembers where the system name starts, so that the shown fields can be read again from the
    // raw line.
    const std::size_t fields = pos;
    // Each nextfield call moves pos on, and || works from left to right, so the tests must stay in
    // the order of the fields: system, location, sysop.
    if (!contains(nextfield(t, pos), f.boxname) || !contains(nextfield(t, pos), f.standort) ||
        !contains(nextfield(t, pos), f.sysop))
      continue;
    const std::string_view phone = nextfield(t, pos);
    // Compares the beginning only. A phone field shorter than the condition fails, and an empty
    // condition passes.
    if (phone.substr(0, f.telefon.size()) != f.telefon) continue;
    const std::string adr = c.text();
    // Any part of the address text may match, so 2:24 finds both 2:2432/5 and 12:240/1.
    if (!contains(adr, f.nodeadr)) continue;
    // pos can be one past the end when the line has no more fields; min keeps substr from
    // throwing.
    if (!f.groups.empty() && !testflags(std::string(t.substr(std::min(pos, t.size()))), f.groups)) continue;
    // The shown fields come from the line as read.
    std::size_t q = fields;
    const std::string_view rv(raw);
    const std::string boxname = display(nextfield(rv, q));
    const std::string standort = display(nextfield(rv, q));
    const std::string sysop = display(nextfield(rv, q));
    const std::string telefon = display(nextfield(rv, q));
    r.lines.push_back(nodebrowserline((c.point != 0 ? sysop : boxname) + ", " + standort, adr, telefon));
    if (p.found) p.found(static_cast<long>(r.lines.size()));
  }
}

NodeScanResult scannodelists(const TNodeList& nl, const NodeScanFilter& f, const NodeScanProgress& p)
{
  NodeScanResult r;
  // An abort in one list ends the whole scan, yet the hits collected so far are returned.
  for (long i = 0; i < nl.count() && !r.aborted; ++i) {
    const TNodeListItem& it = nl.getitem(i);
    if (!scanselects(it, f)) continue;
    const std::string path = fidofile(nl.getfilename(i));
    if (!existf(path)) continue;
    scanlist(it, path, f, p, r);
  }
  return r;
}

// The details of the node on line under the browser list: the middle row
// of them starts at column rdispx on row rdispy.
void showrq(const std::string& line, std::int32_t rdispx, std::int32_t rdispy)
{
  nodeinfo ni;
  const std::string adr = nodebrowseraddress(line);
  if (!adr.empty()) getnodeinfo(adr, ni, 1);
  const bool point = adr.find('.') != std::string::npos;
  const std::string l30 = getres2(2131, point ? 33 : 30), l31 = getres2(2131, point ? 34 : 31);
  const std::string l32 = getres2(2131, 32), l35 = getres2(2131, 35);
  // Measured from the node labels even when a point is shown, so the values stay in the same
  // column as the bar moves.
  const std::int32_t w =
      static_cast<std::int32_t>(std::max(getres2(2131, 30).size(), getres2(2131, 32).size()));
  attrtxt(col.colselbox);
  wrt(rdispx, rdispy, forms(l30, w + 1));
  // Right-aligned: the label ends at column rdispx + 53, leaving one blank before the file name at
  // rdispx + 55.
  wrt(rdispx + 54 - static_cast<std::int32_t>(l31.size()), rdispy - 1, l31);
  wrt(rdispx, rdispy + 1, l32);
  wrt(rdispx, rdispy - 1, l35);
  attrtxt(col.colselhigh);
  // Without a match the fields are written as blanks, which wipes the details of the previous
  // line.
  const bool f = ni.found;
  wrt(rdispx + w + 2, rdispy, forms(f ? (point ? ni.boxname : ni.sysop) : "", 33));
  wrt(rdispx + 55, rdispy - 1, forms(f && nodelist ? nodelist->getfilename(ni.datei) : "", 12));
  wrt(rdispx + w + 2, rdispy + 1, forms(f ? ni.fflags : "", 65));
  wrt(rdispx + 7, rdispy - 1, forms(f ? ni.status : "", 12));
}

void nodelistseek()
{
  if (active || disablealtn || !testnodelist()) return;
  // Set for as long as the box is open, so a nested call returns at once. Leave clears it on every
  // way out from here on.
  active = true;
  struct Leave {
    ~Leave() { active = false; }
  } leave;
  std::int32_t x = 0, y = 0;
  msgbox(77, 11, getres2(2100, 1), x, y);
  const long main = nodelist ? nodelist->getmainnodelist() : -1;
  if (main >= 0) {
    attrtxt(col.coldiarahmen);
    wrt(x + 69, y, " " + formi(nodelist->getitem(main).fnumber, 3) + " ");
  }
  attrtxt(col.coldialog);
  const struct {
    int line, cx, cy;
  } labels[] = {{2, 3, 2}, {4, 3, 3}, {5, 3, 4}, {6, 3, 5}, {3, 3, 7}, {10, 35, 7}, {9, 35, 8}, {8, 55, 8}};
  for (const auto& l : labels) wrt(x + l.cx, y + l.cy, getres2(2100, l.line));
  tempopen();
  std::string first;
  // If the message base stands on a valid Fido message, its sender is looked up in the first round
  // without asking. From the second round on first is empty and the mask appears.
  if (aktdispmode >= 10 && aktdispmode <= 19 && mbase != nullptr && !dbeof(mbase) && !dbbof(mbase) &&
      mbnetztyp() == kFidoNet) {
    FidoAdr fa;
    splitfido(dbreadstr(mbase, "absender"), fa, defaultzone);
    first = makefidoadr(fa, false);
  }
  for (;;) {
    std::string s = first;
    if (first.empty()) {
      openmask(x + 1, x + 75, y + 1, y + 9, false);
      maskdontclear();
      maddstring(3, 8, forms(getres2(2100, 7), 6), s, 20, 20, "");
      mhnr(750);
      bool brk = false;
      readmask(brk);
      closemask();
      if (brk) break;
    }
    first.clear();
    s = trim(s);
    nodeinfo ni;
    FidoAdr fa;
    // Text that has the form of an address goes to the address lookup, anything else is taken as a
    // name. An empty entry looks up nothing and just clears the fields.
    if (isnodeaddress(s)) {
      splitfido(s, fa, defaultzone);
      getnodeinfo(makefidoadr(fa, true), ni, 1);
    } else if (!s.empty()) {
      fa.username = s;
      getnodeuserinfo(fa, ni);
    }
    attrtxt(col.coldiahigh);
    const struct {
      int cx, cy, len;
    } areas[] = {{10, 2, 65}, {10, 3, 65}, {10, 4, 65}, {10, 5, 65}, {11, 7, 22}, {43, 7, 33}, {43, 8, 10},
                 {62, 8, 13}};
    // The old values are blanked first, because a shorter new text would leave the end of the old
    // one standing.
    for (const auto& a : areas) wrt(x + a.cx, y + a.cy, std::string(static_cast<std::size_t>(a.len), ' '));
    if (ni.found) {
      const bool mail = ni.fflags.find('@') != std::string::npos;
      wrt(x + 10, y + 2, (ni.boxname + ", " + ni.standort).substr(0, 65));
      wrt(x + 10, y + 3, ni.sysop.substr(0, 65));
      wrt(x + 10, y + 4, ni.telefon.substr(0, 65));
      wrt(x + 10, y + 5, (mail ? mailstring(ni.fflags, true) : ni.fflags).substr(0, 65));
      wrt(x + 11, y + 7, makefidoadr(fa, true).substr(0, 22));
      wrt(x + 43, y + 7, (mail ? mailstring(ni.fflags, false) : std::string()).substr(0, 33));
      wrt(x + 43, y + 8, ni.status.substr(0, 10));
      wrt(x + 62, y + 8, nodelist ? nodelist->getfilename(ni.datei).substr(0, 13) : std::string());
    }
  }
  closebox();
}

void nodelistbrowser(const std::function<void()>& writemsg)
{
  if (!testnodelist()) return;
  if (!nb_data) nb_data = std::make_unique<NodeBRec>();
  // The dialog edits this record in place, so the entries are still there in the next round and in
  // the next call.
  NodeBRec& nb = *nb_data;
  NodeScanResult r;
  for (;;) {
    std::int32_t x = 0, y = 0;
    bool brk = false;
    dialog(std::max(40, ival(getres2(2131, 0))), 17, getres2(2131, 1), x, y);
    maddstring(3, 2, getres2(2131, 2), nb.sysop, 30, 30, "");
    // Keeps the blanks at the ends of the entry, which are part of the condition.
    mnotrim();
    mhnr(950);
    maddstring(3, 3, getres2(2131, 3), nb.standort, 30, 30, "");
    mnotrim();
    maddstring(3, 4, getres2(2131, 4), nb.boxname, 30, 30, "");
    mnotrim();
    maddstring(3, 6, getres2(2131, 5), nb.nodeadr, 20, 20, "0123456789:/.");
    maddstring(3, 7, getres2(2131, 6), nb.telefon, 20, 20, "0123456789-");
    maddstring(3, 9, getres2(2131, 8), nb.flags, 30, 65, ">");
    maddbool(3, 11, getres2(2131, 9), nb.fnl);
    maddbool(3, 12, getres2(2131, 10), nb.snl);
    mhnr(956);
    maddbool(3, 13, getres2(2131, 11), nb.pl);
    mhnr(956);
    readmask(brk);
    if (brk) {
      enddialog();
      return;
    }
    // The dialog stays open as the progress display.
    attrtxt(col.coldialog);
    wrt(x + 1, y + 13, getres2(2131, 20));
    wrt(x + 1, y + 14, getres2(2131, 21));
    wrt(x + 27, y + 13, getres2(2131, 22));
    wrt(x + 27, y + 14, getres2(2131, 23));
    NodeScanProgress p;
    p.file = [&](const std::string& f) {
      attrtxt(col.coldiahigh);
      wrt(x + 9, y + 13, forms(f, 12));
      screenflush();
    };
    p.lines = [&](long n) {
      attrtxt(col.coldiahigh);
      wrt(x + 37, y + 13, strsn(static_cast<std::int32_t>(n), 7));
      screenflush();
    };
    p.net = [&](const std::string& zn) {
      attrtxt(col.coldiahigh);
      wrt(x + 9, y + 14, forms(zn, 15));
    };
    p.found = [&](long n) {
      attrtxt(col.coldiahigh);
      wrt(x + 37, y + 14, strsn(static_cast<std::int32_t>(n), 7));
    };
    p.escape = [] {
      bool esc = false;
      testbrk(esc);
      return esc;
    };
    // The callbacks hold x and y by reference; they run only inside this call, while the dialog is
    // still open.
    r = scannodelists(*nodelist, scanfilter(nb), p);
    enddialog();
    // Hits are shown even after an abort. An abort without hits leaves the browser, and a full
    // scan without hits reports an error and asks for the filter again.
    if (!r.lines.empty()) break;
    if (r.aborted) return;
    rfehler(2126);
  }

  signal();
  for (;;) {
    const std::int32_t found = static_cast<std::int32_t>(r.lines.size());
    std::int32_t x = 0, y = 0, h = 0;
    TLister list(1, 2, 1, 2, 0, "/NS/SB/NLR/DM/");
    listboxcol(list);
    // The box as high as the screen's size gives it, the node's data below
    // the list.
    const auto open = [&] {
      // Six rows go to the frame, the rule and the three detail rows. On a 25-line screen 3 hits
      // give height 9 with 3 list rows, 100 hits give height 19 with 13; the minimum of 8 leaves
      // 2.
      h = std::max(8, std::min(found + 6, screenlines - 6));
      selbox(76, h, "", x, y, true);
      list.setsize(static_cast<std::uint8_t>(x + 1), static_cast<std::uint8_t>(x + 74), static_cast<std::uint8_t>(y + 1),
                   static_cast<std::uint8_t>(y + h - 6));
      attrtxt(col.colselrahmen);
      wrt(x, y + h - 5, hbar(76));
    };
    open();
    list.followscreen([] { closebox(); }, open);
    for (const std::string& l : r.lines) list.addline(l);
    // Captures x, y and h by reference, so the details follow when open places the box anew.
    list.FOnShowLines = [&x, &y, &h](const std::string& l) { showrq(l, x + 2, y + h - 3); };
    list.FOnKeyPressed = [](TLister& l, taste& t) { appbrowser->listext(l, t); };
    const std::uint8_t oldmakros = listmakros;
    listmakros = 0;
    bool brk = false;
    {
      HelpPage help(958);
      brk = list.show();
    }
    listmakros = oldmakros;
    const std::string sel = brk ? std::string() : list.getselection();
    closebox();
    if (brk) return;
    const std::string adr = nodebrowseraddress(sel);
    nodeinfo ni;
    getnodeinfo(adr, ni, 2);
    // The line came from the list file, but the index lookup can still fail; the user then returns
    // to the list.
    if (!ni.found) {
      errsound();
      continue;
    }
    const std::string who = ni.sysop + " @ " + adr;
    const std::string text = (ni.ispoint ? std::string() : ni.boxname + ", ") + who;
    const std::string buttons = getres(2132);
    std::int32_t button = 0;
    {
      HelpPage help(959);
      bool esc = false;
      // The length is checked before 4 is subtracted, since an unsigned difference would wrap to a
      // huge width for a short text. With 30 characters of text and 20 of buttons the width is 26
      // + 11 = 37.
      const std::int32_t width =
          static_cast<std::int32_t>(std::max(buttons.size(), text.size() >= 4 ? text.size() - 4 : 0)) + 11;
      button = readit(width, text, buttons, 1, esc);
    }
    if (button == 1) {
      // These keys answer the prompts of writemsg and so have to be queued before it is called.
      keyboard(who + "\r");
      DB boxen = nullptr;
      dbopen(boxen, "BOXEN", 0);
      const bool several = dbreccount(boxen) > 1;
      dbclose(boxen);
      // With more than one row in BOXEN a further answer is queued, which enters deffidobox.
      if (several) keyboard(keyup + deffidobox + "\r");
      if (writemsg) writemsg();
      return;
    }
    if (button == 2) {
      keyboard("\r");
      autocrash = fidorequest(adr, "");
      return;
    }
    if (button == 3) {
      // The lookup box reads the queued address as if it had been typed. Once it closes, the loop
      // shows the pick list again.
      keyboard(adr + "\r");
      nodelistseek();
    }
  }
}

void resetnodebrowser()
{
  nb_data.reset();
  active = false;
}

namespace {
const ResetRegistration reset{"services/nodebrowser", resetnodebrowser};
}

}  // namespace dunrik
