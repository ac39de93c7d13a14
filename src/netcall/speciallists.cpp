/*
 * Keeps twenty lines of server names in one shared array, loads, edits and saves them, and turns
 * server names into timing-list lines. makeallliste() gathers the names as one string, from a
 * stored list or from the server table, lets the user change it in an interactive run, then makes
 * one line per name that isbox() accepts. makecrashliste() makes lines for single nodes, or two
 * placeholders that resolvecrashs() replaces by a line per node. Whoever shows the lists must have
 * read them first, since the dialog and speciallistform() use the array as it stands.
 */
#include "netcall/speciallists.h"

#include <cstdio>
#include <fstream>

#include "app/boxes.h"
#include "app/colours.h"
#include "app/files.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resets.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/schema.h"
#include "netcall/fidocrash.h"
#include "netcall/timinglist.h"
#include "netcall/timingrec.h"
#include "netcall/upcalls.h"
#include "platform/path.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "ui/keyloop.h"
#include "ui/keys.h"
#include "ui/screenoutput.h"

namespace dunrik {

std::array<std::string, 21> netcallspeciallist;

bool askcreatebox() { return readjn(getres2(1024, 6), true); }

namespace {

const ResetRegistration registeredreset{"netcall/speciallists", [] {
  for (std::string& l : netcallspeciallist) l.clear();
}};

std::string datfile() { return ownpath + "NETCALL.DAT"; }
std::string allfile() { return ownpath + "NETCALL.ALL"; }
std::string endfile() { return ownpath + "NETCALL.END"; }

// Splits at blanks only, so a tab stays inside a word. Leading, trailing and doubled blanks yield
// no empty word.
std::vector<std::string> words(const std::string& s)
{
  std::vector<std::string> w;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    std::size_t j = i;
    while (j < s.size() && s[j] != ' ') ++j;
    if (j > i) w.push_back(s.substr(i, j - i));
    i = j;
  }
  return w;
}

}  // namespace

void readnetcallspecialdata()
{
  // Emptied first, so that a short or absent file leaves no line of an earlier read behind.
  for (std::string& l : netcallspeciallist) l.clear();
  std::ifstream f(dospath(datfile()), std::ios::binary);
  std::string line;
  for (std::size_t i = 1; i <= 20 && f && std::getline(f, line); ++i) {
    // The binary stream keeps the CR of a CR LF line end.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    netcallspeciallist[i] = line;
  }
}

bool writenetcallspecialdata()
{
  std::vector<std::string> lines;
  for (std::size_t i = 1; i <= 20; ++i) lines.push_back(trim(netcallspeciallist[i]));
  return replacelines(datfile(), lines, 0644);
}

void editnetcalldat()
{
  int x = 0, y = 0;
  selbox(73, 23, getres2(1024, 2) + " " + getres2(1024, 3) + " (NETCALL.DAT)", x, y, true);
  attrtxt(col.colsel2high);
  wrt(x + 1, y + 1, " " + getres2(1024, 4));
  readnetcallspecialdata();
  int p = 1;
  for (;;) {
    for (int i = 1; i <= 20; ++i) {
      attrtxt(i == p ? col.colsel2bar : col.colsel2box);
      // Both number forms take six columns ("  9:  " and " 10:  "), so the texts line up and each
      // row is 6 + 65 = 71 wide.
      const std::string nr = std::string(i <= 9 ? "  " : " ") + std::to_string(i) + ":  ";
      wrt(x + 1, y + 1 + i, nr + forms(netcallspeciallist[static_cast<std::size_t>(i)], 65));
    }
    taste t;
    get(t, curoff);
    if (t == keyup && p > 1) --p;
    else if (t == keydown && p < 20) ++p;
    else if (t == keyhome || t == keypgup) p = 1;
    else if (t == keyend || t == keypgdn) p = 20;
    else if (t == keycr || t == "E" || t == "e") {
      std::string l = netcallspeciallist[static_cast<std::size_t>(p)];
      ncdialogs->editlist(l, p);
      netcallspeciallist[static_cast<std::size_t>(p)] = trim(l);
      writenetcallspecialdata();
    } else if (t == keyesc) {
      break;
    }
  }
  closebox();
}

std::string speciallistform(int nr)
{
  return (nr <= 9 ? " " : "") + strs(nr) + ":  " + trim(netcallspeciallist[static_cast<std::size_t>(nr)]);
}

bool runtextdialog(std::string& text, bool special)
{
  std::int32_t x = 0, y = 0;
  dialog(72, 3, getres2(special ? 1024 : 1016, 1), x, y);
  maddstring(3, 2, "", text, 66, 255, "");
  if (special) {
    for (int i = 1; i <= 20; ++i)
      if (!trim(netcallspeciallist[static_cast<std::size_t>(i)]).empty()) mappsel(false, speciallistform(i));
  }
  bool brk = false;
  readmask(brk);
  closemask();
  closebox();
  return !brk;
}

void resolvecrashs(std::vector<std::string>& liste, const std::vector<RequestBlock>& blocks,
                   const std::function<bool(const std::string& adr)>& node)
{
  std::vector<std::string> out;
  for (const std::string& line : liste) {
    // The action starts at offset 36 of a line from generatedline(): 7 for the plus, blank and
    // start time, 21 for the end time, the dates and their blanks, 7 day marks and a blank. A
    // shorter line has no action and is kept unchanged.
    const std::string act = line.size() > 36 ? upper437(line.substr(36)) : std::string();
    const bool crashs = act.compare(0, 6, "CRASHS") == 0;
    const bool requests = act.compare(0, 8, "REQUESTS") == 0;
    if (!crashs && !requests) {
      out.push_back(line);
      continue;
    }
    for (const RequestBlock& b : blocks) {
      // The two conditions exclude each other: a node with both marks goes to REQUESTS alone, so
      // it is not called under both placeholders.
      const bool wanted = crashs ? b.crash && !b.open : b.open;
      // The bound counts the whole old list but one line. With two lines in liste, a node is added
      // while out holds at most 98. node() is asked last, only for a node that passed the other
      // tests.
      if (!wanted || out.size() + (liste.size() - 1) >= 100 || !node(b.adr)) continue;
      // The first 36 characters carry the placeholder's times, dates and days over to the node's
      // line.
      out.push_back(line.substr(0, 36) + "CRASH " + b.adr);
    }
  }
  liste = std::move(out);
}

std::string generatedline(const std::string& action)
{
  return "+ " + time().substr(0, 5) + " 23:59 01.01. 31.12. " + std::string(7, kDayMark) + " " + action;
}

std::vector<std::string> makeallliste(bool& brk, bool autostart, bool special, std::uint8_t datline)
{
  brk = false;
  std::string text;
  if (special) {
    if (!existf(datfile())) {
      if (autostart)
        tfehler(getres2(1016, 4), 60);
      else if (ncroutines->askcreate())
        editnetcalldat();
      // Even when the user has just created the file, this call ends without a run.
      brk = true;
      return {};
    }
    readnetcallspecialdata();
    if (autostart) {
      // The range test comes first because datline is the array index in the test after it.
      if (datline < 1 || datline > 20 || trim(netcallspeciallist[datline]).empty()) {
        trfehler1(1019, strs(datline), 60);
        brk = true;
        return {};
      }
      text = netcallspeciallist[datline];
    } else {
      for (int i = 1; i <= 20 && text.empty(); ++i)
        if (!trim(netcallspeciallist[static_cast<std::size_t>(i)]).empty()) text = speciallistform(i);
      if (text.empty()) {
        rfehler(1018);
        brk = true;
        return {};
      }
    }
  } else {
    // Servers with netztyp 41 are gathered apart and appended after the loop, so they come last
    // whatever the index order. Each name brings its own trailing blank, so the two strings join
    // without a separator.
    std::string last;
    withtable("BOXEN", [&](DB d) {
      dbsetindex(d, 1);
      dbgotop(d);
      while (!dbeof(d)) {
        if ((dbreadint(d, "script") & 2) == 0) {
          const std::string name = dbreadstr(d, "boxname");
          (dbreadint(d, "netztyp") == 41 ? last : text) += name + " ";
        }
        dbnext(d);
      }
    });
    text = trim(text + last);
  }
  if (trim(text).empty()) {
    brk = true;
    return {};
  }
  if (!autostart && !ncroutines->runtext(text, special)) {
    brk = true;
    return {};
  }
  text = trim(upper437(text));
  if (special && !autostart && text.size() >= 3 && text[2] == ':') text = trim(text.substr(3));
  std::vector<std::string> l;
  // A word that is no server is dropped without a message; brk is set only when nothing is left. A
  // name given twice yields two lines.
  for (const std::string& w : words(text))
    if (ncroutines->isbox(w)) l.push_back(generatedline("NETCALL " + w));
  if (l.empty()) brk = true;
  return l;
}

std::vector<std::string> makecrashliste(bool fromfile)
{
  std::vector<std::string> l;
  const std::string crashtmp = ownpath + "CRASH.TMP";
  if (fromfile && existf(crashtmp)) {
    std::ifstream f(dospath(crashtmp), std::ios::binary);
    std::string line;
    while (std::getline(f, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Only the first 30 columns count as the node's address; the rest of the line is ignored.
      line = trim(line.substr(0, 30));
      if (!line.empty()) l.push_back(generatedline("CRASH " + line));
    }
    f.close();
    // Erased once read, so the next crash run does not call the same nodes again.
    std::remove(dospath(crashtmp).c_str());
  } else {
    l.push_back(generatedline("CRASHS"));
    l.push_back(generatedline("REQUESTS"));
  }
  return l;
}

void makenetcallall() { makefile(allfile()); }

void marknetcalllast()
{
  if (existf(allfile())) std::rename(dospath(allfile()).c_str(), dospath(endfile()).c_str());
}

void removenetcallmarks()
{
  // Which marker exists depends on whether marknetcalllast() has run, so both are tried; with
  // neither, nothing happens.
  for (const std::string& f : {allfile(), endfile()})
    if (existf(f)) std::remove(dospath(f).c_str());
}

}  // namespace dunrik
