/*
 * Turns choices made in lists, boards and dialogs into command lines for the file-echo manager of
 * a Fido server and posts them as private messages. A server is determined, its parameters are
 * loaded into the global boxpar, the command lines are gathered, and sendlines passes them through
 * a temporary file to sendfilescan. boxpar is the state these steps share, so it must hold the
 * intended server before a board prefix is cut or a message is sent. Two further commands fill the
 * server's list file, which the list dialog reads later.
 */
#include "services/fileecho.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <vector>

#include "app/appscreen.h"
#include "app/boxes.h"
#include "app/boxpar.h"
#include "app/colours.h"
#include "app/filehelpers.h"
#include "app/files.h"
#include "base/appservices.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/addresses.h"
#include "msgbase/boxnettype.h"
#include "msgbase/extract.h"
#include "msgbase/marks.h"
#include "msgbase/references.h"
#include "msgbase/schema.h"
#include "msgbase/viewstate.h"
#include "msgformat/addresstext.h"
#include "nodelist/nodelistcfg.h"
#include "platform/path.h"
#include "services/servicesend.h"
#include "services/serviceshooks.h"
#include "ui/buttons.h"
#include "ui/helpstack.h"
#include "ui/keyhelp.h"
#include "ui/keyloop.h"
#include "ui/lister.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"

namespace dunrik {

namespace {

constexpr std::uint8_t kFido = 30;

// Writes lines (each ended by CR LF) to a temporary file and sends it to
// the manager of boxpar.
void sendlines(const std::vector<std::string>& lines, std::int32_t size)
{
  // Without a temporary name the function returns before anything is written or sent.
  const std::string fn = temps(size);
  if (fn.empty()) return;
  {
    // The inner block ends the stream's life, so the text is flushed and the file closed before it
    // is handed on. sendfilescan leaves the file in place, which is why it is erased here
    // afterwards.
    std::ofstream f(dospath(fn), std::ios::binary | std::ios::trunc);
    for (const std::string& l : lines) f << l << "\r\n";
  }
  sendfilescan(fn);
  _era(fn);
}

// The echo of a board name: the server's board prefix and a following
// "files/" dropped (case ignored).
std::string boardecho(std::string name, const std::string& magicbrett)
{
  // The prefix is cut by its length and not compared here. With the prefix "/FIDO/",
  // "/FIDO/files/ABC" becomes "files/ABC" and then "ABC". The min keeps substr in range when the
  // name is shorter than the prefix.
  name = name.substr(std::min(name.size(), magicbrett.size()));
  if (lower437(name.substr(0, 6)) == "files/") name = name.substr(6);
  return name;
}

// Loads the parameters of Fido server box into boxpar (named box even
// when its server file lacks the name).
void loadfido(const std::string& box)
{
  readboxpar(kFido, box);
  if (boxpar->boxname.empty()) boxpar->boxname = box;
}

// The order matters: an empty or unknown name is ruled out before its net type is looked up.
bool isfidobox(const std::string& box) { return !box.empty() && isbox(box) && ntboxnetztyp(box) == kFido; }

}  // namespace

// Address, subject and sending server are all taken from boxpar, so the caller must have loaded
// the right server first.
void sendfilescan(const std::string& fn)
{
  SendRequest a;
  a.pm = true;
  a.datei = fn;
  a.empfaenger = boxpar->filescanner + "@" + boxpar->boxname;
  a.betreff = boxpar->filescanpw;
  a.forcebox = boxpar->boxname;
  servicesend(std::move(a));
}

std::string getfilescanbox()
{
  std::string box = servicespicker->unisel(1, deffidobox);
  if (box.empty()) return "";
  // boxpar is loaded only once the net type fits, so a refused choice does not reach loadfido.
  if (ntboxnetztyp(box) == kFido) {
    loadfido(box);
    return box;
  }
  rfehler1(852, box);
  return "";
}

bool fileechomarkfunc(const std::string& s, bool block)
{
  // Blank lines cannot be marked. The tone is kept for single marking, as a block may well run
  // across blank lines.
  if (!trim(s).empty()) return true;
  if (!block) errsound();
  return false;
}

std::uint8_t fileechocolfunc(const std::string& s, std::int32_t)
{
  // The line is tested untrimmed: a star counts only in the first column.
  return !s.empty() && s[0] == '*' ? col.colmapsbest : 0;
}

std::string echoname(const std::string& line)
{
  std::string s = trim(line);
  // Everything below '0' is skipped, which covers blanks, '*', '+', '-' and '.'. "* R20_TEST
  // Tests" gives "R20_TEST", and a line of stars gives "". The cast keeps characters from 80h up
  // from comparing as negative and being skipped.
  std::size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) < '0') ++i;
  s = s.substr(i);
  return s.substr(0, s.find(' '));
}

void filescanlist(int art)
{
  const std::string box = getfilescanbox();
  if (box.empty()) return;
  const std::string fl = getserverfilename(box, ".FBL");
  if (fl.empty() || !existf(dospath(ownpath + fl))) {
    rfehler1(853, box);
    return;
  }
  TLister list(1, static_cast<std::uint8_t>(screenwidth), 4,
               static_cast<std::uint8_t>(screenlines - fnkeylines - 1), -1, "/NS/M/SB/S/APGD/");
  followlistarea(list);
  try {
    list.readfromfile(dospath(ownpath + fl), 0, false);
  } catch (const std::exception&) {
    // What could be read is shown.
  }
  showkeys(art == 1 ? 12 : 11);
  // A line without an echo and a refused question both lead back to the list; leaving the list or
  // confirming ends the loop.
  for (;;) {
    list.FOnTestMark = fileechomarkfunc;
    list.FOnColor = fileechocolfunc;
    if (list.show()) break;
    // Without marks the dialog works on a single line, so the count is taken as 1.
    std::int32_t n = list.fselcount == 0 ? 1 : list.fselcount;
    const std::string first = list.firstmarked();
    if (n == 1 && echoname(first).empty()) {
      errsound();
      continue;
    }
    // Picks one of four questions by action and number: subscribing uses 1 or 2, unsubscribing 3
    // or 4. Three marked lines with art 2 give question 4 with "3" filled in.
    const int q = art == 1 ? (n == 1 ? 1 : 2) : (n == 1 ? 3 : 4);
    if (!readjn(getreps2(852, q, n == 1 ? echoname(first) : std::to_string(n)), true)) continue;
    std::vector<std::string> lines;
    for (std::string l = list.firstmarked(); l != TLister::endmarker; l = list.nextmarked()) {
      const std::string e = echoname(l);
      if (!e.empty()) lines.push_back((art == 1 ? "+" : "-") + e);
      // With no marks there is just the one line from firstmarked, so the loop must not go on to
      // nextmarked.
      if (list.fselcount == 0) break;
    }
    if (!lines.empty()) sendlines(lines, 20000);
    break;
  }
  freeres();
  aufbau = true;
}

void addfileechos() { filescanlist(1); }

// The first half settles echo and cancel, the second acts on them. An empty echo leads to the list
// dialog, "*" stands for the marked boards, and any other value is the name of one board without
// its leading 'A'.
void removefileechos()
{
  std::string echo;
  bool cancel = false;
  // The message list of a board: its file echo.
  if (aktdispmode == 10 && mbase && !dbbof(mbase) && !dbeof(mbase)) {
    const std::string brett = dbreadstr(mbase, "brett");
    // The message's board key is its first character plus a four-character key into bbase. The
    // size test keeps substr(1) from yielding nothing to look up.
    if (brett.size() > 1 && bbase) {
      dbseek(bbase, 3, brett.substr(1, 4));
      if (dbfound()) {
        const std::string pollbox = dbreadstr(bbase, "pollbox");
        const std::string name = dbreadstr(bbase, "brettname");
        if (isfidobox(pollbox) && !name.empty() && name[0] == 'A') echo = name.substr(1);
      }
    }
  } else if (aktdispmode == -1 || aktdispmode == 0) {
    // Answer 1 takes the marked boards, answer 3 leaves echo empty and so opens the list, and
    // anything else cancels.
    if (!bmarked.empty()) {
      bool brk = false;
      const int b = readit(static_cast<std::int32_t>(getres2(852, 6).size()) + 4, getres2(852, 6), getres2(852, 7), 1, brk);
      if (b == 1)
        echo = "*";
      else if (b != 3)
        cancel = true;
    } else if (!bbase || dbreccount(bbase) == 0) {
      cancel = true;
    } else {
      const std::string pollbox = dbreadstr(bbase, "pollbox");
      const std::string name = dbreadstr(bbase, "brettname");
      if (isfidobox(pollbox) && !name.empty() && name[0] == 'A') echo = name.substr(1);
    }
  }
  if (!cancel && !echo.empty() && echo != "*" && lower437(echo).find("/files/") != std::string::npos) {
    const std::string t = getreps2(852, 5, echo.substr(0, 40));
    bool brk = false;
    // The same answers as above: 1 goes on with this board, 3 turns to the list, the rest cancels.
    const int b = readit(std::max<std::int32_t>(static_cast<std::int32_t>(t.size()) + 4, 40), t, getres2(852, 7), 1, brk);
    if (b == 3)
      echo.clear();
    else if (b != 1)
      cancel = true;
  }
  freeres();
  if (cancel) return;
  // A board whose name lacks "/files/" is no file echo, so the user chooses from the list instead.
  if (echo.empty() || (echo != "*" && lower437(echo).find("/files/") == std::string::npos)) {
    filescanlist(2);
    return;
  }
  if (echo != "*") {
    // bbase still stands on the board that gave echo, either by the seek or as the current record,
    // so its pollbox is the right server.
    loadfido(dbreadstr(bbase, "pollbox"));
    sendlines({"-" + boardecho(echo, boxpar->magicbrett)}, 20000);
    return;
  }
  // All marked boards, one message per Fido server.
  DB boxen = nullptr;
  dbopen(boxen, "BOXEN", 0);
  const std::vector<std::int32_t> marks = bmarked;
  // The marks are gone through again for each Fido server, because sendlines sends to whichever
  // server boxpar holds at that moment.
  for (dbgotop(boxen); !dbeof(boxen); dbskip(boxen, 1)) {
    if (dbreadint(boxen, "netztyp") != kFido) continue;
    const std::string box = fnupper(dbreadstr(boxen, "boxname"));
    loadfido(box);
    const std::string magic = fnupper(boxpar->magicbrett);
    std::vector<std::string> lines;
    for (const std::int32_t rec : marks) {
      dbgo(bbase, rec);
      const std::string full = dbreadstr(bbase, "brettname");
      const std::string name = full.empty() ? full : full.substr(1);
      if (fnupper(dbreadstr(bbase, "pollbox")) != box) continue;
      // Marked boards outside the server's prefix or without "/files/" are passed over. After this
      // comparison boardecho can cut the prefix by length.
      if (fnupper(name.substr(0, magic.size())) != magic || lower437(name).find("/files/") == std::string::npos) continue;
      lines.push_back("-" + boardecho(name, boxpar->magicbrett));
    }
    if (!lines.empty()) sendlines(lines, 20000);
  }
  dbclose(boxen);
}

void filescanreadlist()
{
  if (aktdispmode < 10 || aktdispmode > 19 || mbnetztyp() != kFido) {
    rfehler(850);
    return;
  }
  FidoAdr fa;
  splitfido(dbreadstr(mbase, "absender"), fa, defaultzone);
  const std::string box = makefidoadr(fa, false);
  // The sender's address has to be the name of a configured server, since the list is stored under
  // that server's file name.
  if (!isbox(box)) {
    rfehler1(851, box);
    return;
  }
  message(getreps(850, box));
  extract_msg(0, "", ownpath + getserverfilename(box, ".FBL"), false, 0);
  // closebox follows at once, so the pause keeps the message on the screen for a moment.
  mdelay(500);
  closebox();
}

void filescanreadfile()
{
  const std::string box = servicespicker->unisel(1, defaultbox);
  if (box.empty()) return;
  if (ntboxnetztyp(box) != kFido) {
    rfehler1(852, box);
    return;
  }
  std::string fn = "*.*";
  bool useclip = true;
  if (!readfilename(getres(822), fn, true, useclip)) return;
  message(getreps(806, fnupper(box)));
  filecopy(fn, ownpath + getserverfilename(box, ".FBL"));
  closebox();
  // readfilename may change useclip. If it is still set, the source file is erased without a
  // question; otherwise the user decides.
  if (useclip) {
    _era(fn);
  } else if (readjn(getreps(817, fn), false)) {
    _era(fn);
  }
}

void filescancommands(int cmd)
{
  const std::string box = getfilescanbox();
  if (box.empty()) return;
  std::string command;
  bool brk = false;
  if (cmd == 1) {
    command = "LIST";
  } else {
    const int n = ival(getres2(851, 2));
    auto list = listbox(ival(getres2(851, 0)), n, getreps2(851, 1, boxpar->filescanner + " @ " + box));
    // The entries start at text 3, after the size, title and count texts: i = 1 reads text 3.
    for (int i = 1; i <= n; ++i) list->addline(" " + getres2(851, i + 2));
    brk = list->show();
    if (!brk) {
      command = trim(list->getselection());
      // Two blanks separate the command from its explanation, so "PWD  new password" yields "PWD",
      // while a command with single blanks inside stays whole.
      const std::size_t two = command.find("  ");
      if (two != std::string::npos) command.resize(two);
    }
    list.reset();
    closebox();
  }
  if (!brk && command == "PWD") {
    // pw is a copy: the new password travels in the command, while the message's subject still
    // carries the one in boxpar.
    std::string pw = boxpar->filescanpw;
    std::int32_t x = 0, y = 0;
    dialog(41, 1, "", x, y);
    maddstring(3, 1, getres2(851, 20), pw, 12, 12, ">");
    msecret();
    mhnr(87);
    readmask(brk);
    enddialog();
    if (!brk) command += " " + pw;
  }
  if (!brk) sendlines({"%" + command}, 2048);
  freeres();
}

}  // namespace dunrik
