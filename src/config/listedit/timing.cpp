/*
 * Timed jobs are edited as fixed-column text lines held in the shared list e. A line is unpacked
 * into a TimeRec by str2time, changed through a form or a toggle, and packed again by time2str.
 * The form's fields are checked by timeok, dateok and testaction, while timinglineok checks whole
 * lines as they come from a file. The editing functions expect e to be loaded already and set
 * modified without saving anything.
 */
#include "config/listedit/timing.h"

#include <algorithm>

#include "app/boxes.h"
#include "app/language.h"
#include "base/numfmt.h"
#include "base/resets.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "config/listedit/linefiles.h"
#include "config/upcalls.h"
#include "msgbase/addresses.h"
#include "nodelist/nodelookup.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"

namespace dunrik {

std::int32_t timing_nr = 1;

namespace {

constexpr int kHelpTiming = 520;

bool iscommand(const std::string& c)
{
  // PACKEN is accepted beside the commands in kComstr 2 to 11, which are also the ones the form
  // offers for choice.
  if (c == "PACKEN") return true;
  for (int i = 2; i <= 11; ++i)
    if (c == kComstr[i]) return true;
  return false;
}

}  // namespace

void timeok(std::string& s, bool fromfield)
{
  // One blank anywhere counts as unfinished, so a from-time of "12:  " becomes 00:00 and not
  // 12:00.
  if (s.find(' ') != std::string::npos) s = fromfield ? "00:00" : "23:59";
}

bool dateok(const std::string& s)
{
  // The lines carry no year, so 29 February has to be accepted.
  static constexpr int kDays[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  auto num = [&](std::size_t at) {
    const std::string t = trim(linecol(s, at, 2));
    // A blank or non-digit part gives 0, which as a month fails the range test below. Trimming
    // lets a one-digit entry such as " 5" through.
    if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) return 0;
    return static_cast<int>(ival(t));
  };
  const int day = num(1), month = num(4);
  return month >= 1 && month <= 12 && day <= kDays[month];
}

bool timinglineok(const std::string& line)
{
  const auto clock = [&line](std::size_t at) {
    const std::string t = linecol(line, at, 5);
    const auto digit = [&t](std::size_t i) { return t[i] >= '0' && t[i] <= '9'; };
    return t.size() == 5 && t[2] == ':' && digit(0) && digit(1) && digit(3) && digit(4);
  };
  const auto date = [&line](std::size_t at) {
    const std::string t = linecol(line, at, 6);
    return t.size() == 6 && t[2] == '.' && t[5] == '.' && dateok(t);
  };
  // 35 is the last weekday column (29 to 35), so a line without an action still passes. The size
  // is tested first, which makes line[0] valid.
  return line.size() >= 35 && (line[0] == '+' || line[0] == ' ') && clock(3) && clock(9) && date(15) && date(22);
}

bool testaction(std::string& s)
{
  if (trim(s).empty()) {
    s = "NETCALL " + defaultbox;
    return true;
  }
  const std::string t = trim(s);
  const std::size_t b = t.find(' ');
  // Without a blank b is npos and the minimum takes up to 20 characters as the command. "netcall
  // ABC" splits into NETCALL and the argument ABC; the argument keeps its case.
  const std::string comm = upper437(trim(t.substr(0, std::min<std::size_t>(b, 20))));
  const std::string arg = b == std::string::npos ? std::string() : trim(t.substr(b + 1));
  // These commands are accepted without a look at their argument; CRASH and NETCALL need a known
  // node or server.
  if (iscommand(comm)) return true;
  if (comm == "CRASH") {
    if (cfgroutines->isnode(arg)) return true;
    rfehler(2116);
    return false;
  }
  if (comm != "NETCALL") {
    rfehler(1001);
    return false;
  }
  if (cfgroutines->isbox(arg)) return true;
  rfehler(1002);
  return false;
}

std::int32_t readtimingnr(bool& brk)
{
  const std::string label = getres(1001);
  std::int32_t nr = timing_nr;
  int x = 0, y = 0;
  dialog(static_cast<std::int32_t>(label.size()) + 9, 3, "", x, y);
  maddint(3, 2, label, nr, 6, 2, 1, 99);
  mhnr(kHelpTiming);
  readmask(brk);
  enddialog();
  // The choice becomes the next preset unless the dialog was cancelled. The number is returned in
  // both cases, so callers must test brk.
  if (!brk) timing_nr = nr;
  return nr;
}

namespace {

// The entry form; s is the line, edited in place unless brk.
void readtiming(bool edit, std::string& s, bool& brk, const std::vector<std::string>& boxsel)
{
  std::array<std::string, 8> wt;
  // _wotag_ holds two characters per day: day 3 is taken from columns 5 and 6. Index 0 of wt stays
  // unused to match tr.wotag.
  for (std::size_t i = 1; i <= 7; ++i) wt[i] = linecol(_wotag_, 2 * i - 1, 2);
  TimeRec tr;
  str2time(s, tr);
  std::string days;
  // Seven set days are shown as the one word for all days, and the same word is recognised again
  // after the form.
  if (std::all_of(tr.wotag.begin() + 1, tr.wotag.end(), [](bool b) { return b; })) {
    days = getres2(1004, 1);
  } else {
    for (std::size_t i = 1; i <= 7; ++i)
      if (tr.wotag[i]) days += (days.empty() ? "" : ",") + wt[i];
  }
  // The form edits copies, so tr and s stay untouched when it is left with brk.
  std::string von = tr.von, bis = tr.bis, vond = tr.vond, bisd = tr.bisd, action = tr.action;
  int x = 0, y = 0;
  dialog(48, 9, getres2(1004, edit ? 3 : 2), x, y);
  maddtime(3, 2, getres2(1004, 4), von, false);
  msetvfunc([](std::string& t) {
    timeok(t, true);
    return true;
  });
  mhnr(kHelpTiming);
  maddtime(24, 2, getres2(1004, 5), bis, false);
  msetvfunc([](std::string& t) {
    timeok(t, false);
    return true;
  });
  maddform(3, 4, getres2(1004, 6), vond, "  .  .", "0123456789");
  msetvfunc([](std::string& t) { return dateok(t); });
  maddform(25, 4, getres2(1004, 7), bisd, "  .  .", "0123456789");
  msetvfunc([](std::string& t) { return dateok(t); });
  maddstring(3, 6, getres2(1004, 8), days, 20, 20, "");
  mappsel(false, getres2(1004, 1));
  for (std::size_t i = 1; i <= 7; ++i) mappsel(false, wt[i]);
  maddstring(3, 8, getres2(1004, 9), action, 30, 80, "");
  msetvfunc([](std::string& t) { return testaction(t); });
  for (const std::string& sel : boxsel) mappsel(false, sel);
  for (int i = 2; i <= 11; ++i) mappsel(false, kComstr[i]);
  readmask(brk);
  enddialog();
  if (brk) return;
  tr.von = von;
  tr.bis = bis;
  tr.vond = vond;
  tr.bisd = bisd;
  tr.action = action;
  days = lower437(trim(days));
  const bool all = days == lower437(trim(getres2(1004, 1)));
  // Days are found by searching the text for their abbreviation, so order and separators do not
  // matter. An empty abbreviation must be excluded because find would report it in any text and
  // set the day.
  for (std::size_t i = 1; i <= 7; ++i)
    tr.wotag[i] = all || (!trim(wt[i]).empty() && days.find(lower437(wt[i])) != std::string::npos);
  s = time2str(tr);
}

}  // namespace

void inserttiming(const std::string& s)
{
  const std::string key = linecol(s, 3, 11);
  // The key is both times, "hh:mm hh:mm", whose fixed width lets text order stand for time order.
  // "08:00 09:00" goes before "08:00 10:00", and a new line goes before an existing one with equal
  // times.
  auto at = std::find_if(e.begin(), e.end(), [&](const std::string& l) { return linecol(l, 3, 11) >= key; });
  e.insert(at, s);
  ++anzahl;
}

void newtiming(bool& modified, const std::vector<std::string>& boxsel)
{
  // The template must match the fixed columns: blank times at 3 and 9, the whole year at 15 and
  // 22, seven day marks from 29, and the action after column 36.
  std::string s = "+   :     :   01.01. 31.12. " + std::string(7, kDayMark) + " ";
  bool brk = false;
  readtiming(false, s, brk, boxsel);
  if (brk) return;
  inserttiming(s);
  modified = true;
}

void edittiming(int index, bool& modified, const std::vector<std::string>& boxsel)
{
  if (index < 0 || index >= static_cast<int>(e.size())) return;
  std::string s = e[static_cast<std::size_t>(index)];
  bool brk = false;
  readtiming(true, s, brk, boxsel);
  if (brk) return;
  // The line goes back to its old place; changed times do not move it in the list.
  e[static_cast<std::size_t>(index)] = s;
  modified = true;
}

void changeactive(int index, bool& modified)
{
  if (index < 0 || index >= static_cast<int>(e.size())) return;
  TimeRec tr;
  // s refers to the entry in e itself, so assigning the repacked line updates the list.
  std::string& s = e[static_cast<std::size_t>(index)];
  str2time(s, tr);
  tr.active = !tr.active;
  s = time2str(tr);
  modified = true;
}

namespace {
const ResetRegistration registeredreset{"config/listedit/timing", [] { timing_nr = 1; }};
}  // namespace

}  // namespace dunrik
