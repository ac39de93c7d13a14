/*
 * Edits the loaded phone tables through the general list editor. editphonelists loads phonetables,
 * hands unieditlist the callbacks for zones or tariff tables, and frees the tables when the list
 * is closed; until the save button is used, changes live in memory alone. The dialogs work on
 * copies and store them back after a mask that was not cancelled. Zones and tariffs are tied by
 * position: zone nr owns tarif[nr - 1] in each window, so adding or deleting a zone has to adjust
 * the windows too. Zone and table numbers count from 1, and the tables must be loaded before a row
 * or dialog is asked for.
 */
#include "config/phone/phoneedit.h"

#include <algorithm>
#include <cmath>

#include "app/boxes.h"
#include "base/numfmt.h"
#include "base/resets.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "config/listedit/uniedit.h"
#include "ui/buttons.h"
#include "ui/helpstack.h"
#include "ui/keys.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"

namespace dunrik {

std::int32_t gpagepos = 1;
std::int32_t pagepos = 1;

namespace {

// The seven columns of 15 fields that editphoneentry lays out; its index into the prefixes relies
// on this product.
constexpr int kPrefixesPerPage = 105;
// With the three window pages of edittable this reaches window 12, so kMaxWindows must not be
// smaller.
constexpr int kWindowsPerPage = 4;
constexpr int kListWidth = 53;
constexpr char kPrefixChars[] = "0123456789-";
constexpr char kTariffChars[] = "0123456789/.";

std::vector<PhoneZone>& zones() { return phonetables.zones; }
std::vector<TarifTable>& tables() { return phonetables.tables; }
int zonecount() { return static_cast<int>(zones().size()); }
int tablecount() { return static_cast<int>(tables().size()); }

// The text of a ticked yes/no field, which the check in edittariftage compares with; "J" when
// yesno is empty.
std::string yesletter() { return std::string(1, yesno.empty() ? 'J' : yesno[0]); }

// The name of a day type in the day dialog and its error.
std::string dayname(int d)
{
  // d counts from 0: 0 to 6 are cut from _days_, where each name takes _daylen_ characters, and 7
  // to 9 give the holiday word with the numbers 1 to 3.
  if (d >= 7) return getres2(1022, 8) + " " + strs(d - 6);
  return trim(copystr(_days_, d * _daylen_ + 1, _daylen_));
}

void savelists(bool& modified)
{
  // After a failed save modified stays set, so the changes still count as unsaved.
  if (!savephonezones()) {
    rfehler1(1017, zonefilename());
    return;
  }
  modified = false;
  pushkey(keyrght);
}

// The tariff page menu: three pages of windows and the days.
void edittable(int nr, int x, int y, bool& modified)
{
  // The help page covers the menu alone and is popped before the cancel test, so that both ways
  // out leave the help stack balanced.
  pushhp(806);
  const std::int32_t page = minisel(x + 20, y + 5, "", getres2(1022, 3), pagepos);
  pophp();
  if (page <= 0) return;
  pagepos = page;
  bool brk = false;
  // Entries 1 to 3 are window pages; what follows them is the day dialog.
  if (page <= 3)
    edittarif(nr, page, brk);
  else
    edittariftage(nr, brk);
  if (!brk) modified = true;
}

}  // namespace

std::string zonerow(int nr)
{
  const PhoneZone& z = zones()[static_cast<std::size_t>(nr - 1)];
  const std::size_t n = z.ph.size();
  // A zone without prefixes leaves the count column empty.
  const std::string count = n == 1 ? "1 " + getres2(1003, 1) : n > 1 ? strs(static_cast<std::int32_t>(n)) + " " + getres2(1003, 2) : "";
  return forms(" " + forms(z.komment, 25) + count, kListWidth);
}

std::string tariffrow(int nr) { return forms(" " + getres2(1022, 1) + " " + strs(nr) + ":   " + daytxt(nr), kListWidth); }

std::string daytxt(const std::array<bool, kDayTypes>& days)
{
  const std::string abbr = getres2(1022, 2);
  // The abbreviations stand in one string, two characters each: d = 5 reads from position 11,
  // counted from 1.
  auto name = [&abbr](int d) { return copystr(abbr, 2 * d + 1, 2); };
  std::string s;
  int d = 0;
  while (d < kDayTypes) {
    if (!days[static_cast<std::size_t>(d)]) {
      ++d;
      continue;
    }
    // A run ends before index 7, so holiday types never merge with weekdays. Days 0 to 4 give one
    // range with "-", days 5 and 6 a pair with ",", and days 5 to 7 the pair followed by a
    // separate 7.
    int last = d;
    while (last + 1 < kDayTypes && days[static_cast<std::size_t>(last + 1)] && last + 1 != 7) ++last;
    std::string run = name(d);
    if (last == d + 1) run += "," + name(last);
    if (last >= d + 2) run += "-" + name(last);
    s += (s.empty() ? "" : ",") + run;
    d = last + 1;
  }
  return s;
}

std::string daytxt(int nr) { return daytxt(tables()[static_cast<std::size_t>(nr - 1)].wochentag); }

std::vector<std::string> compactprefixes(const std::vector<std::string>& fields)
{
  std::vector<std::string> v;
  for (const std::string& f : fields)
    if (!trim(f).empty()) v.push_back(trim(f));
  // unique removes neighbours only, so the sort has to come first.
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

void editphoneentry(bool neu, int nr, bool& brk)
{
  brk = false;
  PhoneZone& z = zones()[static_cast<std::size_t>(nr - 1)];
  // Zones 1 and 2 are what phonezoneof falls back on when no prefix fits; here only their name can
  // be changed.
  const bool fixed = nr <= 2;
  std::int32_t page = 1;
  // A new zone skips the page menu and opens on page 1, the page with the name field.
  if (!neu && !fixed) {
    page = minisel(34, (screenlines - 25) / 2 + 10, "", getres2(1010, 10), gpagepos);
    if (page <= 0) {
      brk = true;
      return;
    }
    gpagepos = page;
  }
  // Padded to the full number so that each field of each page has a string to edit. The fields are
  // tied to these elements, so work must not be resized before readmask is done.
  std::vector<std::string> work = z.ph;
  work.resize(kMaxPrefixes);
  std::string name = z.komment;
  std::string title = page > 1 ? z.komment + " / " : "";
  if (!fixed) title += getreps2(1010, 11, strs(page));
  int x = 0, y = 0;
  dialog(fixed ? 31 : 73, fixed ? 3 : page == 1 ? 20 : 17, title, x, y);
  if (page == 1) {
    maddstring(3, 2, getres2(1010, 1), name, 19, 19, "");
    mhnr(801);
    if (!fixed) {
      maddtext(36, 2, getres2(1010, 2), 0);
      maddtext(36, 3, getres2(1010, 3), 0);
    }
  }
  if (!fixed)
    for (int c = 0; c < 7; ++c)
      for (int j = 1; j <= 15; ++j) {
        // k counts down the columns: the top of the second column is 16, on page 2 element 120 of
        // work. Page 1 starts three lines lower to make room for the name and the notes.
        const int k = c * 15 + j;
        maddstring(3 + 10 * c, j + (page == 1 ? 4 : 1), "", work[static_cast<std::size_t>((page - 1) * kPrefixesPerPage + k - 1)], 7,
                   15, kPrefixChars);
        mhnr(802);
      }
  readmask(brk);
  // The box is closed before brk is looked at, so a cancelled dialog disappears too.
  enddialog();
  if (brk) return;
  z.komment = name;
  // The prefixes of all pages are sorted together, so an entry may turn up on another page next
  // time.
  if (nr >= 3) z.ph = compactprefixes(work);
}

void newphone(int& cur, bool& modified)
{
  if (zonecount() >= kMaxZones) {
    rfehler1(1011, strs(kMaxZones));
    return;
  }
  PhoneZone z = zones().empty() ? PhoneZone{} : zones()[0];
  z.komment = "neue Zone";
  // The dialog edits zones()[nr - 1], so the zone has to be in the list first; a cancel takes it
  // off again.
  zones().push_back(std::move(z));
  const int nr = zonecount();
  bool brk = false;
  editphoneentry(true, nr, brk);
  if (brk) {
    zones().pop_back();
    return;
  }
  // The new zone's column may still hold values, since the default tariffs fill 16 columns
  // whatever the number of zones.
  for (TarifTable& t : tables())
    for (TarifWindow& w : t.zeitbereich) w.tarif[static_cast<std::size_t>(nr - 1)] = TarifRec{};
  cur = nr;
  modified = true;
}

void delphone(int nr, bool& modified)
{
  // phonezoneof refers to these two by number; removing one would move another zone into its role.
  if (nr <= 2) {
    rfehler(1003);
    return;
  }
  if (nr > zonecount() || !readjn(getres(1005), true)) return;
  zones().erase(zones().begin() + (nr - 1));
  for (TarifTable& t : tables())
    for (TarifWindow& w : t.zeitbereich) {
      // Closes the gap in the columns: when zone 3 goes, tarif[3] moves to tarif[2] and so on, and
      // the last record is cleared. Without this the later zones would be charged at their
      // neighbour's rates.
      std::copy(w.tarif.begin() + nr, w.tarif.end(), w.tarif.begin() + (nr - 1));
      w.tarif.back() = TarifRec{};
    }
  modified = true;
}

void newtarif(int& cur, bool& modified)
{
  if (tablecount() >= kMaxTables) {
    rfehler1(1012, strs(kMaxTables));
    return;
  }
  std::array<bool, kDayTypes> used{};
  for (const TarifTable& t : tables())
    for (int d = 0; d < kDayTypes; ++d) used[static_cast<std::size_t>(d)] |= t.wochentag[static_cast<std::size_t>(d)];
  // A new table gets the first day type that no table holds. With the default tables, which use
  // indexes 0 to 7, that is index 8; when all are taken, no table can be added.
  const auto free = std::find(used.begin(), used.end(), false);
  if (free == used.end()) {
    rfehler(1013);
    return;
  }
  TarifTable t;
  t.wochentag[static_cast<std::size_t>(free - used.begin())] = true;
  TarifWindow w;
  // One window over the whole day, as both ends count; its records are still empty.
  w.von = "00:00";
  w.bis = "23:59";
  t.zeitbereich.push_back(w);
  tables().push_back(std::move(t));
  cur = tablecount();
  modified = true;
}

void deltarif(int nr, bool& modified)
{
  // einheitenpreis reads its unit price from table 1.
  if (nr == 1) {
    rfehler(1014);
    return;
  }
  if (nr > tablecount() || !readjn(getreps2(1022, 11, strs(nr)), false)) return;
  tables().erase(tables().begin() + (nr - 1));
  modified = true;
}

void edittariftage(int nr, bool& brk)
{
  TarifTable& t = tables()[static_cast<std::size_t>(nr - 1)];
  // The days of the other tables. The table's own days are left out, so they can be unticked and
  // ticked again.
  std::array<bool, kDayTypes> dayused{};
  for (int i = 1; i <= tablecount(); ++i)
    if (i != nr)
      for (int d = 0; d < kDayTypes; ++d)
        dayused[static_cast<std::size_t>(d)] |= tables()[static_cast<std::size_t>(i - 1)].wochentag[static_cast<std::size_t>(d)];
  std::array<bool, kDayTypes> days = t.wochentag;
  int x = 0, y = 0;
  dialog(ival(getres2(1022, 9)), 9, getreps2(1022, 7, strs(nr)), x, y);
  const int hcol = ival(getres2(1022, 10));
  for (int d = 0; d < kDayTypes; ++d) {
    if (d < 7)
      maddbool(3, 2 + d, dayname(d), days[static_cast<std::size_t>(d)]);
    else
      maddbool(hcol, 2 + d - 7, dayname(d), days[static_cast<std::size_t>(d)]);
    // Refuses a yes for a day another table holds. callcost would take the last table with that
    // day, and the other would have no effect. d and dayused are captured by value because the
    // check runs later, inside readmask.
    mset1func([d, dayused](std::string& s) {
      if (s != yesletter() || !dayused[static_cast<std::size_t>(d)]) return true;
      rfehler1(1015, dayname(d));
      return false;
    });
    mhnr(809);
  }
  readmask(brk);
  enddialog();
  if (!brk) t.wochentag = days;
}

std::string tarifffield(const TarifRec& r)
{
  // An empty record shows as an empty field, and parsetarifffield turns that back into an empty
  // record.
  if (r == TarifRec{}) return "";
  std::string secs = strsr(r.sekunden, 3);
  while (!secs.empty() && secs.back() == '0') secs.pop_back();
  // The zeros go first, then a bare point: "90.000" becomes "90", "16.700" becomes "16.7".
  if (!secs.empty() && secs.back() == '.') secs.pop_back();
  // The field has the price before the seconds, the reverse of the order in the tariff file
  // (tariffword).
  std::string s = strs(r.pfennig) + "/" + secs;
  if (r.anwahl > 0) s += "/" + strs(r.anwahl);
  return s;
}

TarifRec parsetarifffield(const std::string& s)
{
  if (trim(s).empty()) return {};
  std::vector<std::string> p;
  std::string rest = trim(s);
  for (;;) {
    const std::size_t e = rest.find('/');
    p.push_back(rest.substr(0, e));
    if (e == std::string::npos) break;
    rest.erase(0, e + 1);
  }
  TarifRec r;
  // Missing parts count as 0 before the limits are applied, and parts after the third are ignored.
  r.pfennig = std::clamp(ival(p[0]), 0, 9999);
  const double secs = p.size() > 1 ? rval(p[1]) : 0;
  // NaN would pass through clamp, so it is replaced first. The lower limit of 0.1 lies above the
  // 0.01 under which callcost treats a unit as free.
  r.sekunden = std::clamp(std::isfinite(secs) ? secs : 0.0, 0.1, 9999.0);
  r.anwahl = p.size() > 2 ? std::clamp(ival(p[2]), 0, 9999) : 0;
  return r;
}

void edittarif(int nr, int page, bool& brk)
{
  TarifTable& t = tables()[static_cast<std::size_t>(nr - 1)];
  const int nz = std::min(zonecount(), kMaxZones);
  std::vector<TarifWindow> work = t.zeitbereich;
  work.resize(kMaxWindows);
  // The field texts of the windows, [window][zone].
  std::array<std::array<std::string, kMaxZones>, kMaxWindows> fields;
  // Texts are made for the windows of all pages, because all of them are parsed back after the
  // mask; a window left out here would lose its rates.
  for (std::size_t w = 0; w < kMaxWindows; ++w)
    for (int k = 0; k < nz; ++k) fields[w][static_cast<std::size_t>(k)] = tarifffield(work[w].tarif[static_cast<std::size_t>(k)]);
  const std::string days = daytxt(nr);
  const std::string title = getres2(1022, 1) + " " + strs(nr) + (days.empty() ? "" : " (" + days + ")") + " / " +
                            getres2(1022, 6) + " " + strs(page);
  int x = 0, y = 0;
  dialog(72, nz + 5, title, x, y);
  maddtext(17, 2, getres2(1022, 4), 0);
  maddtext(17, 3, getres2(1022, 5), 0);
  for (int k = 1; k <= nz; ++k) maddtext(3, k + 4, zones()[static_cast<std::size_t>(k - 1)].komment, 0);
  for (int i = 1; i <= kWindowsPerPage; ++i) {
    // Page 2, i = 3 is element 6, the seventh window, at column 48.
    const auto w = static_cast<std::size_t>((page - 1) * kWindowsPerPage + i - 1);
    const int col = 24 + (i - 1) * 12;
    maddtime(col, 2, "", work[w].von, false);
    mhnr(807);
    maddtime(col, 3, "", work[w].bis, false);
    mhnr(807);
    for (int k = 1; k <= nz; ++k) {
      maddstring(col, k + 4, "", fields[w][static_cast<std::size_t>(k - 1)], 9, 14, kTariffChars);
      mhnr(808);
    }
  }
  readmask(brk);
  enddialog();
  if (brk) return;
  // Windows after the last one with a complete start time are cut off; one window is kept even
  // when none has a time.
  int used = 1;
  for (int w = 0; w < kMaxWindows; ++w) {
    for (int k = 0; k < nz; ++k)
      work[static_cast<std::size_t>(w)].tarif[static_cast<std::size_t>(k)] = parsetarifffield(fields[static_cast<std::size_t>(w)][static_cast<std::size_t>(k)]);
    if (trim(work[static_cast<std::size_t>(w)].von).size() == 5) used = w + 1;
  }
  work.resize(static_cast<std::size_t>(used));
  t.zeitbereich = std::move(work);
}

void editphonelists(std::uint8_t kind)
{
  const bool zoneskind = kind == kEditZones;
  loadphonezones();
  // The unreadable lines are named before editing starts, since a save writes the file anew from
  // what was read.
  if (!phonetables.badlines.empty()) {
    std::string nrs;
    for (const int n : phonetables.badlines) nrs += (nrs.empty() ? "" : ", ") + strs(n);
    rfehler1(1450, nrs);
  }
  ListKindOps ops;
  ops.buttons = getres(1013);
  ops.ok = 5;
  ops.help = zoneskind ? 800 : 805;
  ops.boxwidth = kListWidth;
  ops.count = zoneskind ? zonecount : tablecount;
  ops.row = zoneskind ? zonerow : tariffrow;
  // b is the number of the button: 1 new, 2 delete, 3 edit, 4 save. Delete and edit need has, as
  // cur may lie outside the list, for instance when it is empty.
  ops.action = [zoneskind](int b, int& cur, bool& modified, int x, int y) {
    const int n = zoneskind ? zonecount() : tablecount();
    const bool has = cur >= 1 && cur <= n;
    if (b == 4) {
      savelists(modified);
    } else if (zoneskind) {
      if (b == 1) newphone(cur, modified);
      if (b == 2 && has) delphone(cur, modified);
      if (b == 3 && has) {
        bool brk = false;
        editphoneentry(false, cur, brk);
        if (!brk) modified = true;
      }
    } else {
      if (b == 1) newtarif(cur, modified);
      if (b == 2 && has) deltarif(cur, modified);
      if (b == 3 && has) edittable(cur, x, y, modified);
    }
  };
  unieditlist(kind, ops);
  // Only now, as the callbacks use the tables for as long as the list runs; unsaved changes go
  // with them.
  freephonezones();
}

namespace {
const ResetRegistration registeredreset{"config/phone/phoneedit", [] {
                                          gpagepos = 1;
                                          pagepos = 1;
                                        }};
}  // namespace

}  // namespace dunrik
