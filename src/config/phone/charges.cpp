/*
 * Finds the charge zone of a number and prices a call in it. The number's prefix selects a zone,
 * whose name is left in boxpar->gebzone; calcgebuehren reads that name later, so the zone has to
 * be set before a call is priced. The start date gives a day type, the day type a tariff table,
 * and the clock time a window of that table, looked up anew for each charged unit. The tables are
 * loaded into local copies, so the editor's phonetables stays as it is.
 */
#include "config/phone/charges.h"

#include <algorithm>
#include <fstream>
#include <iostream>

#include "app/boxpar.h"
#include "app/cmdline.h"
#include "base/calendar.h"
#include "base/numfmt.h"
#include "base/settings.h"
#include "base/strings.h"
#include "dwlib/charsets/charset_codec.h"
#include "dwlib/console.h"
#include "platform/path.h"
#include "platform/terminal.h"
#include "ui/maske.h"

namespace dunrik {

namespace {

// k counts from 1; a number outside the table gives an empty name. The reference may point into t,
// so t has to outlive it.
const std::string& zonename(const PhoneTables& t, std::size_t k)
{
  static const std::string none;
  return k >= 1 && k <= t.zones.size() ? t.zones[k - 1].komment : none;
}

// The minute t lies in the window (one running over midnight too).
bool inwindow(const TarifWindow& w, const std::string& t)
{
  // Both ends belong to the window. Comparing as text works because "hh:mm" has a fixed width.
  if (w.von <= w.bis) return w.von <= t && t <= w.bis;
  // 21:00 to 01:59 holds 23:30 by the first test and 00:30 by the second.
  return t >= w.von || t <= w.bis;
}

std::string two(int n) { return formi(n, 2); }

}  // namespace

std::string phonezoneof(const PhoneTables& t, const std::string& telefon)
{
  // A vorwahl such as "49-231" gives the own country prefix "49-". Without a dash own is empty,
  // and each number counts as domestic.
  const std::size_t dash = vorwahl.find('-');
  const std::string own = dash == std::string::npos ? std::string() : vorwahl.substr(0, std::min<std::size_t>(dash + 1, 5));
  // The result when no prefix fits: zone 1 inside the own country, zone 2 abroad.
  std::string result = zonename(t, telefon.rfind(own, 0) == 0 ? 1 : 2);
  // Exact matches (the prefix is followed by "-" in the number) first;
  // only when there is none, any number beginning with a prefix.
  for (const bool exact : {true, false}) {
    std::size_t best = 0;
    for (std::size_t k = 1; k <= t.zones.size(); ++k)
      for (const std::string& p : t.zones[k - 1].ph) {
        // With natvorwahl "0" and own "49-", the entry "0231" becomes "231" and then "49-231". An
        // entry with a dash, such as "31-", already names its country and gets no prefix.
        std::string c = p;
        if (!natvorwahl.empty() && c.rfind(natvorwahl, 0) == 0) c.erase(0, natvorwahl.size());
        if (c.find('-') == std::string::npos) c = own + c;
        std::erase(c, '*');
        // The longest prefix wins; at equal length the one found first keeps the number.
        if (c.empty() || c.size() <= best) continue;
        if (telefon.rfind(exact ? c + "-" : c, 0) != 0) continue;
        best = c.size();
        result = zonename(t, k);
      }
    if (best > 0) break;
  }
  return result;
}

void getphonegebdata(const std::string& telefon)
{
  PhoneTables t;
  loadphonezones(t);
  boxpar->gebzone = phonezoneof(t, telefon);
}

int gebdaytype(const std::string& date)
{
  if (date.size() >= 8) {
    // "01.05.2024" becomes "01.05.24", the form of the first word of a line in the file.
    const std::string key = date.substr(0, 6) + date.substr(date.size() - 2);
    std::ifstream f(dospath(ownpath + "FEIERTAG.DAT"), std::ios::binary);
    std::string line;
    while (std::getline(f, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line[0] == '#') continue;
      if (extractword(1, line) != key) continue;
      // 1 to 3 in the second word give the holiday types 8 to 10. A result out of range ends the
      // search and leaves the date to the rules below.
      const int typ = 7 + ival(extractword(2, line));
      if (typ >= 1 && typ <= kDayTypes) return typ;
      break;
    }
  }
  fdate d;
  d.t = static_cast<std::uint8_t>(ival(copystr(date, 1, 2)));
  d.m = static_cast<std::uint8_t>(ival(copystr(date, 4, 2)));
  d.j = static_cast<std::uint16_t>(ival(rightstr(date, 4)));
  if ((d.m == 12 && d.t >= 24 && d.t <= 31) || isfeiertag(d)) return 8;
  return ddow(d);
}

double callcost(const PhoneTables& t, const std::string& zone, int daytype, std::string& starttime, double secs)
{
  // Of several zones with the same name the last one counts: the default "Region 200", zones 5 to
  // 7, gives 7.
  std::size_t z = 0;
  for (std::size_t k = 1; k <= t.zones.size() && k <= static_cast<std::size_t>(kMaxZones); ++k)
    if (stricmp(t.zones[k - 1].komment, zone)) z = k;
  if (z == 0 || daytype < 1 || daytype > kDayTypes) return 0;
  const TarifTable* table = nullptr;
  for (const TarifTable& tt : t.tables)
    if (tt.wochentag[static_cast<std::size_t>(daytype - 1)]) table = &tt;
  if (table == nullptr) return 0;
  int hour = ival(copystr(starttime, 1, 2)), minute = ival(copystr(starttime, 4, 2));
  double second = ival(copystr(starttime, 7, 2));
  starttime = two(hour) + ":" + two(minute);
  std::int64_t sum = 0;
  // A unit begun is charged in full, and one is due even for 0 seconds: 100 seconds at 12 pfennig
  // per 90 take two units, 0.24. The day type stays that of the start, also past midnight.
  do {
    const TarifWindow* w = nullptr;
    // Where windows overlap, the later one in the table wins.
    for (auto it = table->zeitbereich.rbegin(); it != table->zeitbereich.rend() && w == nullptr; ++it)
      if (inwindow(*it, starttime)) w = &*it;
    if (w == nullptr) break;  // outside every window: the rest is not charged
    const TarifRec& unit = w->tarif[z - 1];
    // A unit of length 0 would never use up secs, and the loop would not end.
    if (unit.sekunden < 0.01) break;  // the rest of the call is free
    sum += unit.pfennig;
    secs -= unit.sekunden;
    second += unit.sekunden;
    // A unit of 150 seconds begun at second 0 moves the clock on by two minutes and leaves 30
    // seconds.
    while (second > 59) {
      second -= 60;
      if (++minute == 60) {
        minute = 0;
        if (++hour == 24) hour = 0;
      }
    }
    starttime = two(hour) + ":" + two(minute);
  } while (secs > 0);
  return static_cast<double>(sum) / 100;
}

double calcgebuehren(const std::string& startdate, std::string& starttime, double secs)
{
  PhoneTables t;
  loadphonezones(t);
  return callcost(t, boxpar->gebzone, gebdaytype(startdate), starttime, secs);
}

double einheitenpreis()
{
  PhoneTables t;
  loadphonezones(t);
  // The fallback equals the 12 pfennig per unit of the default tariffs.
  if (t.tables.empty() || t.tables[0].zeitbereich.empty()) return 0.12;
  return t.tables[0].zeitbereich[0].tarif[0].pfennig / 100.0;
}

void appphonezones()
{
  PhoneTables t;
  loadphonezones(t);
  for (const PhoneZone& z : t.zones) mappsel(true, z.komment);
}

namespace {

std::string ask(std::istream& in, std::ostream& out, bool utf8, const std::string& prompt)
{
  out << prompt << std::flush;
  std::string s;
  std::getline(in, s);
  if (!s.empty() && s.back() == '\r') s.pop_back();
  return utf8 ? recodecharset(s, csUTF8, csCP437) : s;
}

}  // namespace

void gtest1(std::istream& in, std::ostream& out, bool utf8)
{
  out << "\n";
  const std::string nr = ask(in, out, utf8, "Nummer im Nodelist-Format: ");
  getphonegebdata(trim(nr));
  out << "Zone                     : " << boxpar->gebzone << "\n\n" << std::flush;
}

void gtest2(std::istream& in, std::ostream& out, bool utf8)
{
  out << "\n";
  // calcgebuehren takes the zone from the server record, so the answer replaces the zone held
  // there.
  boxpar->gebzone = ask(in, out, utf8, "Zone:     ");
  const std::string date = trim(ask(in, out, utf8, "Datum:    "));
  std::string time = trim(ask(in, out, utf8, "Zeit:     "));
  const std::int32_t secs = ival(trim(ask(in, out, utf8, "Sekunden: ")));
  out << "Geb\x81hren: " << strsrn(calcgebuehren(date, time, secs), 3, 2) << "\n\n" << std::flush;
}

void gtest()
{
  // A dialogue on the terminal's own screen, so that it stays readable
  // after the program has ended.
  const bool term = terminalisopen();
  // The state is remembered in term, so that the resume below matches the suspend.
  if (term) terminalsuspend();
  if (parg1) gtest1(std::cin, toolout(), consoleisutf8());
  if (parg2) gtest2(std::cin, toolout(), consoleisutf8());
  if (term) terminalresume();
}

}  // namespace dunrik
