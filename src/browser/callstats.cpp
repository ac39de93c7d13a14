// The charge counter over the call log (calls, bytes and charges per month
// of one year, with a bar chart of the daily charges) and the list of every
// server's last netcall from "TIMING.DAT".
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <ostream>

#include "app/boxes.h"
#include "app/config.h"
#include "app/files.h"
#include "base/calendar.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "browser/statistics.h"
#include "config/lists/unisel.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "database/dbtable.h"
#include "msgbase/schema.h"
#include "platform/path.h"
#include "ui/helpstack.h"
#include "ui/lister.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"

namespace dunrik {

namespace {

constexpr int kCharge = 2609, kLast = 2614;

double round2(double x) { return std::round(x * 100.0) / 100.0; }

std::string field(const std::string& line, std::size_t from, std::size_t len)
{
  return from < line.size() ? line.substr(from, len) : std::string();
}

std::string trimmed(const std::string& s)
{
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// A whole number field; false when it is not one.
bool intfield(const std::string& s, int64_t& v)
{
  const std::string t = trimmed(s);
  if (t.empty()) return false;
  char* end = nullptr;
  v = std::strtoll(t.c_str(), &end, 10);
  return *end == '\0';
}

double realfield(const std::string& s)
{
  const std::string t = trimmed(s);
  if (t.empty()) return 0.0;
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  return *end == '\0' && std::isfinite(v) ? v : 0.0;
}

std::string centred(const std::string& s, std::size_t width)
{
  return std::string(s.size() < width ? (width - s.size()) / 2 : 0, ' ') + s;
}

void writechart(std::ostream& out, const CallTable& t, int m, uint16_t jahr, double ewpz)
{
  const int days = monthdays(static_cast<uint8_t>(m + 1), jahr);
  double maxgeb = 0.0;
  for (int d = 0; d < days; ++d) maxgeb = std::max(maxgeb, t.kosten[m][d]);
  if (maxgeb == 0.0) {
    out << getres2(kCharge, 14) << "\n\n\n";
    return;
  }
  double top = std::floor((ewpz + maxgeb - 0.01) / ewpz) * ewpz;
  while (round2(top) > 0.0) {
    out << forms(strsrn(top, 2, 2), 6) << "\xB3 ";
    for (int d = 0; d < days; ++d) out << (round2(t.kosten[m][d]) >= round2(top) ? " \xB1" : "  ");
    out << "\n";
    top = round2(top - ewpz);
  }
  out << "\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4" << std::string(2 * static_cast<std::size_t>(days), '\xC4') << "\n";
  out << "      \xB3 ";
  for (int d = 2; d <= days; d += 2) out << statnum(d, 4);
  out << "\n\n\n";
}

}  // namespace

// --- the charge counter ---------------------------------------------------------

bool countcallline(const std::string& line, uint16_t jahr, const std::string& box, CallTable& t)
{
  if (line.empty() || (line[0] != 'C' && line[0] != 'S')) return false;
  int64_t year = 0, month = 0, day = 0;
  if (!intfield(field(line, 8, 2), year) || year != jahr % 100) return false;
  if (!box.empty() && upper437(trimmed(field(line, 17, 15))) != box) return false;
  // a month or day out of range must not land in another month or day
  if (!intfield(field(line, 5, 2), month) || month < 1 || month > 12) return false;
  if (!intfield(field(line, 2, 2), day) || day < 1 || day > 31) return false;
  int64_t sent = 0, received = 0;
  if (!intfield(field(line, 34, 9), sent)) sent = 0;
  if (!intfield(field(line, 44, 9), received)) received = 0;
  const int m = static_cast<int>(month - 1), d = static_cast<int>(day - 1);
  t.kosten[m][d] += realfield(field(line, 54, 9));
  t.bytes[m][0] += sent;
  t.bytes[m][1] += received;
  t.anrufe[m] += 1;
  return true;
}

bool writecallstat(std::ostream& out, const CallTable& t, uint16_t jahr, const std::string& box, bool monate,
                   double ewpz)
{
  int first = -1, last = -1;
  for (int m = 0; m < 12; ++m)
    if (t.anrufe[m] > 0) {
      if (first < 0) first = m;
      last = m;
    }
  if (first < 0) return false;
  const std::string rule70(70, '-');
  const std::string showbox = box.empty() ? std::string() : " (" + box + ")";
  out << "\n" << rule70 << "\n";
  out << std::string(static_cast<std::size_t>(std::max<int>(0, 23 - static_cast<int>(showbox.size()) / 2)), ' ')
      << getreps2(kCharge, 16, std::to_string(jahr)) << showbox << "\n";
  out << rule70 << "\n\n\n";
  const std::string rule = "----------+--------+-------------+--------------+---------";
  out << getres2(kCharge, 12) << "\n" << rule << "\n";
  int64_t asum = 0;
  double upload = 0, download = 0, sum = 0;
  for (int m = first; m <= last; ++m) {
    double ksum = 0;
    for (int d = 0; d < 31; ++d) ksum += t.kosten[m][d];
    out << forms(monat[static_cast<std::size_t>(m)].name, 10) << "|" << statnum(t.anrufe[m], 6) << "  |"
        << strsrnp(static_cast<double>(t.bytes[m][0]), 11, 0) << " |"
        << strsrnp(static_cast<double>(t.bytes[m][1]), 12, 0) << " |" << strsrnp(ksum, 6, 2) << "\n";
    asum += t.anrufe[m];
    upload += static_cast<double>(t.bytes[m][0]);
    download += static_cast<double>(t.bytes[m][1]);
    sum += ksum;
  }
  out << rule << "\n"
      << getres2(kCharge, 13) << statnum(asum, 6) << "  |" << strsrnp(upload, 11, 0) << " |"
      << strsrnp(download, 12, 0) << " |" << strsrnp(sum, 6, 2) << "\n\n\n";
  if (monate)
    for (int m = first; m <= last; ++m) {
      const std::string name = monat[static_cast<std::size_t>(m)].name;
      out << centred(name, 70) << "\n" << centred(std::string(name.size(), '-'), 70) << "\n\n";
      writechart(out, t, m, jahr, ewpz);
    }
  return true;
}

void gebuehrenzaehler(bool alle)
{
  const std::string log = logpath + "DUNRIK.LOG";
  if (!existf(log)) {
    rfehler(2604);
    return;
  }
  std::string box;
  if (!alle) {
    box = unisel(1, false, defaultbox);
    if (box.empty()) return;
    box = upper437(box);
  }
  double ewpz = wpz / 1000.0;
  const double oldewpz = ewpz;
  uint16_t year = static_cast<uint16_t>(std::atoi(date().substr(6, 4).c_str()));
  dwstat::statbrett = false;
  bool monate = true;
  int width = std::atoi(getres2(kCharge, 0).c_str());
  if (width <= 0) width = 33;
  int x = 0, y = 0;
  dialog(width, 8, box.empty() ? getres2(kCharge, 1) : box, x, y);
  maddint(3, 2, getres2(kCharge, 2), year, 5, 4, 1900, 2999);
  mhnr(500);
  maddbool(3, 4, getres2(kCharge, 3), dwstat::statbrett);
  maddbool(3, 5, getres2(kCharge, 4), monate);
  maddreal(3, 7, waehrung + getres2(kCharge, 5) + "  ", ewpz, 6, 2, 0.01, 100.0);
  bool brk = false;
  readmask(brk);
  enddialog();
  if (brk) return;
  schalt(year);
  message(getres2(kCharge, 10));
  if (ewpz != oldewpz) {
    wpz = static_cast<int32_t>(std::lround(ewpz * 1000.0));
    saveconfig2();
  }
  CallTable t;
  {
    std::ifstream in(dospath(log), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      countcallline(line, year, box, t);
    }
  }
  closebox();
  bool any = false;
  for (int32_t a : t.anrufe) any = any || a > 0;
  if (!any) {
    rfehler1(2605, std::to_string(year));
    return;
  }
  message(getres2(kCharge, 11));
  std::string fn = temps(monate ? 40000 : 2500);
  {
    std::ofstream out(dospath(fn), std::ios::binary);
    writecallstat(out, t, year, box, monate, ewpz);
  }
  closebox();
  showstat(fn, getres2(kCharge, 15));
}

// --- last netcalls ------------------------------------------------------------------

int32_t dayssince(const std::string& adate, const std::string& today)
{
  if (adate.size() < 8 || today.size() < 10) return 1501;
  const std::string yy = adate.substr(6, 2);
  const std::string full = adate.substr(0, 6) + (yy < "70" ? "20" : "19") + yy;
  auto fd = [](const std::string& ds) {
    fdate d;
    d.t = static_cast<uint8_t>(std::atoi(ds.substr(0, 2).c_str()));
    d.m = static_cast<uint8_t>(std::atoi(ds.substr(3, 2).c_str()));
    d.j = static_cast<uint16_t>(std::atoi(ds.substr(ds.size() - 4).c_str()));
    return d;
  };
  fdate d = fd(full);
  const fdate now = fd(today);
  int32_t n = 0;
  while (n < 1501 && !(d.t == now.t && d.m == now.m && d.j == now.j)) {
    incd(d);
    ++n;
  }
  return n;
}

std::string agetext(int32_t diff)
{
  if (diff == 0) return getres2(kLast, 2);
  if (diff == 1) return getres2(kLast, 3);
  if (diff < 100) return getreps2(kLast, 4, std::to_string(diff));
  if (diff <= 1500) return getreps2(kLast, 5, std::to_string(std::lround(diff / 30.44)));
  return {};
}

void anrufstat()
{
  const std::string label = getres2(kLast, 10);
  const bool old = xsa_netalle;
  int x = 0, y = 0;
  dialog(static_cast<int>(label.size()) + 11, 3, getres2(kLast, 1), x, y);
  maddbool(3, 2, label, xsa_netalle);
  mhnr(920);
  bool brk = false;
  readmask(brk);
  enddialog();
  if (brk) return;
  if (xsa_netalle != old) saveconfig2();
  DbTable d(msgbasefile("BOXEN"), dbFlagIndexed);
  auto countbox = [&]() {
    const std::string name = dbreadstr(d, "boxname");
    if (xsa_netalle && (dbreadint(d, "script") & 2)) return false;
    return name != "99:99/99" && name != "99:99/98";
  };
  dbsetindex(d, 1);
  std::vector<std::string> names;
  for (dbgotop(d); !dbeof(d); dbnext(d))
    if (countbox()) names.push_back(dbreadstr(d, "boxname"));
  d.close();
  const std::string timing = ownpath + "TIMING.DAT";
  if (names.empty() || !existf(timing)) {
    rfehler(2608);
    return;
  }
  std::vector<std::string> timinglines;
  {
    std::ifstream in(dospath(timing), std::ios::binary);
    for (std::string l; std::getline(in, l);) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      timinglines.push_back(l);
    }
  }
  auto list = listbox(54, static_cast<std::int32_t>(names.size()), 6, getres2(kLast, 1));
  const std::string today = date();
  for (const std::string& name : names) {
    const std::string key = "NETCALL " + upper437(name) + "=";
    std::string line = " " + forms(name, 16) + "  ";
    auto it = std::find_if(timinglines.begin(), timinglines.end(),
                           [&](const std::string& l) { return upper437(l.substr(0, key.size())) == key; });
    if (it == timinglines.end()) {
      line += "--";
    } else {
      const std::size_t eq = it->find('=');
      const std::string dat = field(*it, eq + 1, 8), tim = field(*it, eq + 10, 5);
      line += dat + ", " + tim + "   " + agetext(dayssince(dat, today));
    }
    list->addline(line);
  }
  pushhp(925);
  const bool lbrk = list->show();
  pophp();
  const std::string chosen = list->getselection();
  list.reset();
  closebox();
  if (lbrk || chosen.size() < 2) return;
  const std::string name = chosen.substr(1, chosen.find(' ', 1) - 1);
  autocrash = "*" + name;
}

}  // namespace dunrik
