/*
 * Holds the model of charge zones and tariff tables and moves it between memory and two text
 * files. Loading parses the files or fills in defaults, which are then written out; saving turns
 * the model back into lines that the parsers here can read. The zones have to be parsed before the
 * tariffs, because the rates in a window line belong to zones by position and are counted against
 * t.zones. The editor shares phonetables, filled by loadphonezones() and emptied by
 * freephonezones(), while other callers pass a PhoneTables of their own.
 */
#include "config/phone/phonezones.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "app/files.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resets.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "platform/path.h"

namespace dunrik {

// The day words of the "[...]" headers in the tariff file, indexed like wochentag (day type minus
// 1). They are both written and recognised, so a changed word would no longer be found in existing
// files.
const std::array<const char*, kDayTypes> wofeiertag = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So", "F1", "F2", "F3"};

PhoneTables phonetables;
bool phonesloaded = false;

namespace {

constexpr std::size_t kMaxLine = 254;

// A line with "=" that is no comment.
bool haseq(const std::string& s) { return !s.empty() && s[0] != '#' && s.find('=') != std::string::npos; }

// Runs of blanks and tabs count as one separator, so no word is empty.
std::vector<std::string> words(const std::string& s)
{
  std::vector<std::string> w;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    const std::size_t b = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    if (i > b) w.push_back(s.substr(b, i - b));
  }
  return w;
}

// Unlike words, this keeps empty parts and gives at least one part, so p[0] exists for the
// callers: "/12" gives "" and "12".
std::vector<std::string> split(const std::string& s, char c)
{
  std::vector<std::string> parts;
  std::size_t b = 0;
  for (;;) {
    const std::size_t e = s.find(c, b);
    parts.push_back(s.substr(b, e == std::string::npos ? std::string::npos : e - b));
    if (e == std::string::npos) return parts;
    b = e + 1;
  }
}

std::int32_t clampint(const std::string& s) { return std::clamp(ival(s), 0, 9999); }

double clampreal(const std::string& s)
{
  // NaN would come through clamp unchanged, so values that are not finite become 0.
  const double v = rval(s);
  return std::isfinite(v) ? std::clamp(v, 0.0, 9999.0) : 0.0;
}

// "hh:mm" with hours 00..23 and minutes 00..59.
bool clocktime(std::string_view s)
{
  const auto digit = [&s](std::size_t i) { return s[i] >= '0' && s[i] <= '9'; };
  // The length is tested first, which keeps the indexes below in range.
  if (s.size() != 5 || s[2] != ':' || !digit(0) || !digit(1) || !digit(3) || !digit(4)) return false;
  // Accepts "23:59" and refuses "24:00"; for the minutes the tens digit decides.
  return (s[0] - '0') * 10 + (s[1] - '0') < 24 && s[3] < '6';
}

// A time window as the tariff file writes it: "hh:mm-hh:mm".
bool windowword(std::string_view w)
{
  return w.size() == 11 && w[5] == '-' && clocktime(w.substr(0, 5)) && clocktime(w.substr(6));
}

// The lines of a file without their CR; false when it does not exist.
bool readlines(const std::string& fn, std::vector<std::string>& lines)
{
  // The lines are appended; a caller that reuses the vector has to clear it.
  if (!existf(fn)) return false;
  std::ifstream f(dospath(fn), std::ios::binary);
  std::string s;
  while (std::getline(f, s)) {
    if (!s.empty() && s.back() == '\r') s.pop_back();
    lines.push_back(s);
  }
  return true;
}

// Reads the lines of a file one by one; reading beyond the end gives an
// empty line.
class LineReader {
 public:
  explicit LineReader(const std::vector<std::string>& l) : l_(l) {}
  // True as soon as the last line has been read, while s() may still hold that line unprocessed.
  // The parsers have to handle s() before they stop on eof().
  bool eof() const { return i_ >= l_.size(); }
  const std::string& readln()
  {
    s_ = eof() ? std::string() : l_[i_++];
    return s_;
  }
  const std::string& s() const { return s_; }
  // The number of the line read last, counted from 1.
  int lineno() const { return static_cast<int>(i_); }

 private:
  // Only a reference: the lines have to outlive the reader.
  const std::vector<std::string>& l_;
  std::size_t i_ = 0;
  std::string s_;
};

}  // namespace

std::string zonefilename() { return ownpath + "gebuehr.dat"; }
std::string tarifffilename() { return ownpath + "tarife.dat"; }

void parsezonefile(const std::vector<std::string>& lines, PhoneTables& t)
{
  // A zone is a block of "=" lines followed by lines of prefixes and closed by an empty line. The
  // first block is skipped whole, so a file without the "Dummy=" block would lose its first zone.
  t.zones.clear();
  LineReader r(lines);
  // Up to the first block of "=" lines, and past it (the "Dummy=" block).
  do r.readln();
  while (!r.eof() && !haseq(r.s()));
  while (!r.eof() && haseq(r.s())) r.readln();
  while (!r.eof() && static_cast<int>(t.zones.size()) < kMaxZones) {
    do r.readln();
    while (!r.eof() && !haseq(r.s()));
    if (r.eof()) break;  // a zone line at the very end starts nothing
    PhoneZone z;
    auto keyline = [&z](const std::string& s) {
      const std::size_t eq = s.find('=');
      // Other keys are passed over; a second "Zone=" in the same block replaces the first.
      if (lower437(s.substr(0, eq)) == "zone") z.komment = trim(s.substr(eq + 1));
    };
    keyline(r.s());
    bool ended = false;
    for (;;) {
      // The last line of the file was a key line, already used. ended keeps it from being read
      // again as prefixes.
      if (r.eof()) {
        ended = true;
        break;
      }
      if (!haseq(r.readln())) break;
      keyline(r.s());
    }
    if (!ended) {
      // The prefixes, up to an empty line or the end of the file.
      for (;;) {
        // The line that ended the key block is already in s(), so it is handled before the next
        // one is read; this way the file's last line counts as well.
        const std::string line = trim(r.s()).substr(0, kMaxLine);
        if (line.empty()) break;
        for (const std::string& w : words(line))
          if (static_cast<int>(z.ph.size()) < kMaxPrefixes) z.ph.push_back(w);
        if (r.eof()) break;
        r.readln();
      }
    }
    t.zones.push_back(std::move(z));
  }
}

void parsetarifffile(const std::vector<std::string>& lines, PhoneTables& t)
{
  t.tables.clear();
  t.badlines.clear();
  LineReader r(lines);
  // Rates beyond the known zones are ignored.
  const std::size_t nzones = std::min<std::size_t>(t.zones.size(), kMaxZones);
  while (!r.eof()) {
    const std::string line = r.readln();
    if (trim(line).empty() || line[0] == '#') continue;
    // Text outside a table, a header without its "[" and the tables past
    // the last one the editor holds are named, never dropped unsaid.
    if (line[0] != '[' || static_cast<int>(t.tables.size()) >= kMaxTables) {
      // After a surplus header its window lines arrive here one by one too, as they do not begin
      // with "[", and are listed as well.
      t.badlines.push_back(r.lineno());
      continue;
    }
    TarifTable tt;
    const std::string body = trimright(line);
    const bool closed = body.size() >= 2 && body.back() == ']';
    // "[Mo,Di]" gives "Mo,Di". Without the closing bracket the whole rest is taken: its days still
    // count, but the line is listed as bad.
    const std::string head = body.substr(1, body.size() - (closed ? 2 : 1));
    // A table of no day yet is written as "[]".
    bool known = closed;
    // split would give one empty part for "[]", which matches no day and would mark the header as
    // bad, so an empty head goes through no part at all.
    for (const std::string& part : trim(head).empty() ? std::vector<std::string>{} : split(head, ',')) {
      bool day = false;
      for (int d = 0; d < kDayTypes; ++d)
        if (stricmp(trim(part), wofeiertag[static_cast<std::size_t>(d)])) tt.wochentag[static_cast<std::size_t>(d)] = day = true;
      known = known && day;
    }
    if (!known) t.badlines.push_back(r.lineno());
    for (;;) {
      // The end of the file reads as an empty line and closes the table in the same way.
      const std::string s = trim(r.eof() ? std::string() : r.readln());
      if (s.empty()) break;
      const std::vector<std::string> w = words(s);
      if (!windowword(w[0])) {
        t.badlines.push_back(r.lineno());
        continue;
      }
      if (static_cast<int>(tt.zeitbereich.size()) >= kMaxWindows) {
        t.badlines.push_back(r.lineno());
        continue;
      }
      TarifWindow win;
      win.von = w[0].substr(0, 5);
      win.bis = w[0].substr(6, 5);
      // Word 0 is the time, so word k belongs to zone k: in "08:00-08:59 90/12" zone 1 gets units
      // of 90 seconds at 12 pfennig. Zones without a word keep an empty record.
      for (std::size_t k = 1; k < w.size() && k <= nzones; ++k) {
        const std::vector<std::string> p = split(w[k], '/');
        TarifRec& rec = win.tarif[k - 1];
        rec.sekunden = clampreal(p[0]);
        rec.pfennig = p.size() > 1 ? clampint(p[1]) : 0;
        rec.anwahl = p.size() > 2 ? clampint(p[2]) : 0;
      }
      tt.zeitbereich.push_back(std::move(win));
    }
    t.tables.push_back(std::move(tt));
  }
}

std::string tariffword(const TarifRec& r)
{
  // Seconds that are whole after rounding to hundredths are written without decimals: 90 gives
  // "90", while 16.7 keeps its decimals.
  const double two = std::round(r.sekunden * 100) / 100;
  std::string s = two == std::floor(two) ? strs(static_cast<std::int32_t>(two)) : strsr(r.sekunden, 3);
  s += "/" + strs(r.pfennig);
  if (r.anwahl > 0) s += "/" + strs(r.anwahl);
  return s;
}

std::vector<std::string> zonefilelines(const PhoneTables& t)
{
  // parsezonefile skips the first "=" block, so "Dummy=" has to stand before the zones, with an
  // empty line to separate it from them.
  std::vector<std::string> out = {"## " + getres(1002), "", "Dummy=", ""};
  for (const PhoneZone& z : t.zones) {
    out.push_back("Zone=" + z.komment);
    std::string line;
    for (std::size_t i = 0; i < z.ph.size(); ++i) {
      line += z.ph[i] + " ";
      // Eight prefixes to a line: ten give a line of eight and one of two.
      if (i % 8 == 7 || i + 1 == z.ph.size()) {
        out.push_back(line);
        line.clear();
      }
    }
    // Ends the prefix list; without it the next "Zone=" line would be read as a prefix.
    out.emplace_back();
  }
  return out;
}

std::vector<std::string> tarifffilelines(const PhoneTables& t)
{
  std::vector<std::string> out = {"## " + getres(1021), ""};
  for (const TarifTable& tt : t.tables) {
    std::string days;
    for (int d = 0; d < kDayTypes; ++d)
      if (tt.wochentag[static_cast<std::size_t>(d)])
        days += (days.empty() ? "" : ",") + std::string(wofeiertag[static_cast<std::size_t>(d)]);
    out.push_back("[" + days + "]");
    for (const TarifWindow& w : tt.zeitbereich) {
      std::string line = w.von + "-" + w.bis;
      // One word per zone in the order of t.zones, which is how parsetarifffile assigns them;
      // columns without a zone are not written.
      for (std::size_t k = 0; k < t.zones.size() && k < static_cast<std::size_t>(kMaxZones); ++k)
        line += " " + tariffword(w.tarif[k]);
      out.push_back(line);
    }
    out.emplace_back();
  }
  return out;
}

void defaultzones(PhoneTables& t)
{
  // The order is fixed: defaulttariffs addresses these zones by number, and the first two are the
  // fallbacks of phonezoneof.
  t.zones.clear();
  auto addp = [&t](const std::string& name, std::vector<std::string> prefixes = {}) {
    t.zones.push_back(PhoneZone{name, std::move(prefixes)});
  };
  // Country codes n stand for the prefix "n-".
  auto cc = [](std::initializer_list<const char*> list) {
    std::vector<std::string> v;
    for (const char* s : list) {
      const std::string p = s;
      // "31" becomes "31-", so it cannot match a longer code that begins with 31. Without the dash
      // phonezoneof would also take it for an area code of the own country.
      v.push_back(p.find('-') == std::string::npos ? p + "-" : p);
    }
    return v;
  };
  addp("Fernzone");
  addp("Welt 4");
  addp("City");
  addp("Region 50");
  for (int i = 0; i < 3; ++i) addp("Region 200");
  for (int i = 1; i <= 3; ++i) addp("Grenzb. Vis-\x85-vis " + strs(i));
  addp("Euro 1 (8-18/18-8)", cc({"31", "32", "33", "41", "43", "44", "45", "46", "47", "298", "299", "352", "353",
                                 "354", "358", "376", "377"}));
  addp("Euro 1 (8-20/20-8)", cc({"30", "34", "351", "378", "39"}));
  addp("Euro 2", cc({"20",  "212", "213", "216", "218", "350", "355", "356", "357", "359", "36",
                     "370", "371", "372", "373", "374", "375", "380", "381", "385", "386", "387",
                     "389", "40",  "420", "421", "48",  "90",  "961", "962", "963", "964", "965",
                     "966", "971", "972", "994", "995", "7-01", "7-095", "7-811"}));
  addp("Welt 1", cc({"1"}));
  addp("Welt 2", cc({"61", "64", "65", "81", "82", "852", "672-3-"}));
  addp("Welt 3", cc({"1-809", "27", "52", "54", "55", "56", "57", "58", "62", "63", "66", "98", "7-31", "7-32"}));
}

void defaulttariffs(PhoneTables& t)
{
  // Weekdays, weekend and the first holiday type. Day types 9 and 10 have no table here, so
  // callcost gives 0 for them.
  t.tables.assign(3, TarifTable{});
  for (int d = 0; d < 5; ++d) t.tables[0].wochentag[static_cast<std::size_t>(d)] = true;
  t.tables[1].wochentag[5] = t.tables[1].wochentag[6] = true;
  t.tables[2].wochentag[7] = true;
  // One window: unit lengths for City, Region 50, Region 200, Fernzone,
  // Euro 1 (8-18), Euro 1 (8-20), Euro 2, Welt 1, Welt 2, Welt 3, Welt 4.
  auto bereich = [&t](int table, const char* von, const char* bis, std::array<double, 11> g) {
    // The zone number, from 1, for each entry of g: g[3], Fernzone, goes to zone 1, and g[10],
    // Welt 4, to zone 2.
    static constexpr int kZoneOf[11] = {3, 4, 5, 1, 11, 12, 13, 14, 15, 16, 2};
    TarifWindow w;
    w.von = von;
    w.bis = bis;
    for (std::size_t i = 0; i < g.size(); ++i) w.tarif[static_cast<std::size_t>(kZoneOf[i] - 1)].sekunden = g[i];
    // Zones 6 and 7 are the other two "Region 200" entries and share the length of zone 5.
    w.tarif[5].sekunden = w.tarif[6].sekunden = g[2];
    // Zones 8 to 10 have the same unit lengths in all windows.
    w.tarif[7].sekunden = 30;
    w.tarif[8].sekunden = 16.7;
    w.tarif[9].sekunden = 10;
    for (int k = 0; k < 16; ++k) w.tarif[static_cast<std::size_t>(k)].pfennig = 12;
    t.tables[static_cast<std::size_t>(table - 1)].zeitbereich.push_back(std::move(w));
  };
  using G = std::array<double, 11>;
  const G morning = {150, 45, 21.5, 20, 9, 9, 5.63, 5.46, 3, 2.6, 2.31};
  const G day = {90, 26, 12, 11.5, 7.2, 7.2, 5.63, 5.46, 3, 2.6, 2.31};
  const G afternoon = {90, 30, 13.5, 12.5, 7.2, 7.2, 5.63, 5.46, 3, 2.6, 2.31};
  const G evening = {150, 45, 21.5, 20, 9, 7.2, 5.63, 5.46, 3, 2.6, 2.31};
  const G late = {150, 45, 21.5, 20, 9, 9, 5.63, 5.46, 3, 2.6, 2.31};
  const G night = {240, 60, 30, 25, 9, 9, 5.63, 5, 3, 2.6, 2.31};
  const G deepnight = {240, 120, 120, 120, 9, 9, 5.63, 5, 3, 2.6, 2.31};
  const G early = {240, 120, 120, 120, 9, 9, 5.63, 5.46, 3, 2.6, 2.31};
  // The windows of a table follow each other without a gap round the clock, with one running over
  // midnight. callcost stops charging at a time outside them, so a changed limit has to be matched
  // in the neighbouring window.
  bereich(1, "05:00", "07:59", morning);
  bereich(1, "08:00", "08:59", day);
  bereich(1, "09:00", "11:59", day);
  bereich(1, "12:00", "13:59", afternoon);
  bereich(1, "14:00", "17:59", afternoon);
  bereich(1, "18:00", "19:59", evening);
  bereich(1, "20:00", "20:59", late);
  bereich(1, "21:00", "01:59", night);
  bereich(1, "02:00", "02:59", deepnight);
  bereich(1, "03:00", "04:59", early);
  bereich(2, "05:00", "13:59", morning);
  bereich(2, "14:00", "20:59", late);
  bereich(2, "21:00", "02:59", night);
  bereich(2, "03:00", "04:59", early);
  bereich(3, "05:00", "07:59", morning);
  bereich(3, "08:00", "13:59", late);
  bereich(3, "14:00", "17:59", late);
  bereich(3, "18:00", "19:59", late);
  bereich(3, "20:00", "20:59", late);
  bereich(3, "21:00", "02:59", night);
  bereich(3, "03:00", "04:59", early);
}

void readphonezones(PhoneTables& t)
{
  t = PhoneTables{};
  std::vector<std::string> lines;
  // Without a zone file the tariff file is not read either, since its columns only have meaning
  // together with the zones they were written for.
  if (!readlines(zonefilename(), lines)) {
    defaultzones(t);
    defaulttariffs(t);
    t.defaulted = true;
    return;
  }
  parsezonefile(lines, t);
  // readlines appends, so the zone lines would otherwise be parsed as tariffs.
  lines.clear();
  if (readlines(tarifffilename(), lines)) {
    parsetarifffile(lines, t);
  } else {
    defaulttariffs(t);
    t.defaulted = true;
  }
}

bool writephonezones(const PhoneTables& t)
{
  // Both texts are built before the first file is written. The zones go first; if that fails, the
  // tariff file is left untouched.
  for (const auto& [fn, lines] : {std::pair{zonefilename(), zonefilelines(t)}, std::pair{tarifffilename(), tarifffilelines(t)}})
    if (!replacelines(fn, lines, 0600)) {
      debuglog("config", "cannot write " + fn, 1);
      return false;
    }
  return true;
}

void loadphonezones(PhoneTables& t)
{
  // Defaults written over a tariff file the user kept would lose it.
  const bool keeptariffs = !existf(zonefilename()) && existf(tarifffilename());
  // Stays true when there is nothing to back up.
  bool kept = true;
  if (keeptariffs) {
    kept = makebak(tarifffilename(), ".bak");
    if (!kept) debuglog("config", "cannot keep " + tarifffilename() + " as a backup", 1);
  }
  readphonezones(t);
  // If the backup failed, the defaults serve in memory only and both files stay as they are, so
  // the next load tries again.
  if (t.defaulted && kept) writephonezones(t);
}

void loadphonezones()
{
  loadphonezones(phonetables);
  phonesloaded = true;
}

bool savephonezones()
{
  // A tariff file with lines that could not be read is kept as it was
  // before the tables read from it replace it.
  if (!keepunreadlines(tarifffilename(), phonetables.badlines)) return false;
  if (!writephonezones(phonetables)) return false;
  // Cleared only after both files are written: a failed save keeps the list for the next attempt,
  // and after a good one the file holds just the lines written from the tables.
  phonetables.badlines.clear();
  return true;
}

void freephonezones()
{
  phonetables = PhoneTables{};
  phonesloaded = false;
}

namespace {
// A reset drops the loaded tables just as closing the editor does.
const ResetRegistration registeredreset{"config/phone/phonezones", freephonezones};
}  // namespace

}  // namespace dunrik
