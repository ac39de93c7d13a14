/*
 * Builds and sends the commands for a box's board manager, whose wording and request form depend
 * on net type and manager. mapscommands drives it: it condenses the box's row into a MapsMenuBox,
 * then takes the fixed list command (defcom 1) or shows the menu and cuts the chosen command back
 * out of the displayed line. Dialogs may complete the command, and an empty string from them means
 * that nothing is sent. The request text goes into a temporary file, which sendmaps receives
 * together with the command. Menu, height table and command parser rest on the same flags and
 * column widths and have to be changed together.
 */
#include "services/mapsmenu.h"

#include <fstream>
#include <utility>

#include "app/boxes.h"
#include "app/boxpar.h"
#include "app/extprog.h"
#include "app/files.h"
#include "app/language.h"
#include "base/appservices.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/boxnettype.h"
#include "msgbase/schema.h"
#include "msgbase/viewstate.h"
#include "msgformat/nettype.h"
#include "platform/path.h"
#include "services/boardmanager.h"
#include "services/boardselect.h"
#include "services/serviceshooks.h"
#include "ui/buttons.h"
#include "ui/helpstack.h"
#include "ui/lister.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "ui/screenoutput.h"

namespace dunrik {

namespace {

constexpr int kErrNoCommands = 828;  // this manager has no such command
constexpr int kErrEmptyRequest = 808;

// One menu line: a blank, the command padded to the column, the text.
struct MenuBuilder {
  // Width of the command column. With the leading blank, the command fills col + 1 characters,
  // which is what mapsmenucommand cuts off.
  int col;
  // Refers to the menu's own lines, so the builder must not outlive that menu.
  std::vector<std::string>& lines;
  void app(const std::string& cmd, const std::string& text) { lines.push_back(" " + forms(cmd, col) + text); }
  void app(const std::string& cmd, int nr) { app(cmd, getres2(810, nr)); }
};

// A UUCP box with none of the three special managers; the postmaster type still counts here.
bool isuucpother(const MapsMenuBox& f) { return f.uucp && !f.gup && !f.autosys && !f.feeder; }

// Apart from the fixed 17 for f.maus, the numbers equal the lines mapsmenu adds: 7 for f.area is 2
// of its own plus 5 common ones, and the last 18 is 11 plus 7. The special UUCP managers also have
// uucp set, so they must be tested before it.
int menuheight(const MapsMenuBox& f)
{
  if (f.maf) return 4;
  if (f.maus) return 17;
  if (f.fido) return 5;
  if (f.area) return 7;
  if (f.request) return 6;
  if (f.gs) return 4;
  if (f.gup) return 3;
  if (f.autosys || f.feeder) return 5;
  if (f.uucp) return 4;
  return 18;
}

// "INFO <System>": the system's name, or "" after Esc.
std::string rdsystem()
{
  std::string name;
  std::int32_t x = 0, y = 0;
  bool brk = false;
  dialog(28, 5, getres(808), x, y);
  maddstring(3, 2, getres(809), name, 8, 8, ">");
  readmask(brk);
  enddialog();
  return brk ? "" : "INFO " + name;
}

// "HILFE <Thema>": the topic from a pick list, or "" after Esc.
std::string rdthema()
{
  // Same order as the entries in the minisel text, whose result counts from 1: choice 3 gives
  // "HILFE LIST".
  static const char* const kTopics[] = {"HILFE", "INFO", "LIST", "SCRIPT", "STATUS", "VERSION", "ADD", "DEL"};
  const std::int32_t n =
      minisel(33, (screenlines - 25) / 2 + 10, "Thema", "^HILFE,^INFO,^LIST,^SCRIPT,^STATUS,^VERSION,^ADD,^DEL", 1);
  if (n < 1 || n > 8) return "";
  return std::string("HILFE ") + kTopics[n - 1];
}

// The board's name of a message's board key ("" when unknown).
std::string boardofmessage()
{
  // The lookup key is the four bytes after the first one, so a field shorter than five has no
  // complete key.
  const std::string brett = dbreadnstr(mbase, mb_brett);
  if (brett.size() < 5) return "";
  dbseek(bbase, 3, brett.substr(1, 4));
  return dbfound() ? dbreadnstr(bbase, bb_brettname) : "";
}

// "GU>" adds a member to a group, "GU<" removes one; "" after Esc.
std::string gruppenuser(bool add, const std::string& magicbrett)
{
  std::string group, user;
  // The fields are prefilled from the current view: a board list supplies the group, a user list
  // the user, a message list the group. The sender is offered as user only for removal.
  if (aktdispmode == -1 || aktdispmode == 0) {
    if (!dbeof(bbase) && !dbbof(bbase)) group = dbreadnstr(bbase, bb_brettname);
  } else if (aktdispmode >= 1 && aktdispmode <= 4) {
    if (!dbeof(ubase) && !dbbof(ubase)) user = dbreadnstr(ubase, ub_username);
  } else if (aktdispmode >= 10 && aktdispmode <= 12) {
    if (!dbeof(mbase) && !dbbof(mbase)) {
      if (!add) user = dbreadnstr(mbase, mb_absender);
      group = boardofmessage();
    }
  }
  user = maususername(user);
  // The stored board name has one extra character in front. With magicbrett "/MAUS/",
  // "A/MAUS/TEST" becomes "/MAUS/TEST" and then "TEST". A board outside that branch, or an empty
  // magicbrett, leaves the field blank.
  if (!group.empty()) group.erase(0, 1);
  if (!magicbrett.empty() && upper437(group).starts_with(upper437(magicbrett)))
    group.erase(0, magicbrett.size());
  else
    group.clear();
  std::int32_t x = 0, y = 0;
  bool brk = false;
  dialog(44, 5, std::string("User ") + (add ? "aufnehmen" : "ausschlie\xe1" "en"), x, y);
  maddstring(3, 2, "Gruppe ", group, 30, 79, "");
  mhnr(670);
  maddstring(3, 4, "User   ", user, 30, 79, "");
  readmask(brk);
  enddialog();
  if (brk) return "";
  // User "anna @ hb" and group TEST give "GUanna @ hb>TEST" for adding and the same with "<" for
  // removing.
  return "GU" + user + (add ? ">" : "<") + group;
}

// The note for RFC/Client servers, which fetch their news themselves.
void clientnote()
{
  std::int32_t x = 0, y = 0;
  msgbox(63, 8, _hinweis_, x, y);
  for (int i = 0; i < 4; ++i) wrt(x + 3, y + 2 + i, getres2(10800, 32 + i));
  freeres();
  errsound();
  wait(curoff);
  closebox();
}

// With no lines it creates an empty file, which is how the editor branch of mapscommands starts a
// new request.
void writerequest(const std::string& fn, const std::vector<std::string>& lines)
{
  std::ofstream t(dospath(fn), std::ios::binary | std::ios::trunc);
  for (const std::string& l : lines) t << l << "\r\n";
}

}  // namespace

MapsMenuBox mapsmenubox(std::uint8_t nt, std::uint8_t bmtyp, const std::string& mapsname)
{
  MapsMenuBox f;
  // Fills only the inherited part with the flags of the net type. It must come first, because the
  // manager flags below depend on f.uucp.
  static_cast<NtDialect&>(f) = ntdialect(nt);
  f.gup = f.uucp && bmtyp == 2;
  f.autosys = f.uucp && bmtyp == 4;
  f.feeder = f.uucp && bmtyp == 3;
  f.postmaster = f.uucp && bmtyp == 5;
  // These two depend on the manager's name alone, whatever the net type.
  f.area = mapsname == "AREAFIX";
  f.request = mapsname == "REQUEST";
  return f;
}

MapsMenu mapsmenu(const MapsMenuBox& f, const std::vector<MausInfRec>& infos)
{
  MapsMenu m;
  // The widths pair with the cuts in mapsmenucommand: 8 with 9, 15 with 16, 20 with 21. f.gup is
  // padded to 20 but cut at 16, which works because its longest command has 12 characters.
  const int col = f.maus ? 8 : (f.fido || isuucpother(f) || f.autosys || f.feeder) ? 15 : 20;
  MenuBuilder b{col, m.lines};
  if (f.fido) {
    b.app("List", 40);
    b.app("Query", 41);
    b.app("Unlinked", 42);
    b.app("Help", 43);
    b.app("Rescan", 44);
  } else if (f.area) {
    b.app("HILFE", 50);
    b.app("LIST ALL BRETTER", 51);
  } else if (f.request) {
    b.app("HILFE", 55);
    b.app("LIST BRETTER", 56);
    b.app("LIST OTHER BRETTER", 57);
  } else if (f.maf) {
    b.app("HILFE", "Hilfe zu dem MAF-Befehlen");
    b.app("LIST ALLE", "Brettliste");
    b.app("LIST BESTELLT", "bestellte Bretter");
    b.app("LIST UNBESTELLT", "unbestellte Bretter");
  } else if (f.maus) {
    for (const MausInfRec& r : infos) b.app(r.id, r.text);
    b.app("GU>", "Gruppenmitglied aufnehmen");
    b.app("GU<", "Gruppenmitglied ausschlie\xe1" "en");
  } else if (f.gs) {
    b.app("BESTELLBARE BRETTER", "Liste der bestellbaren Bretter");
    b.app("BESTELLTE BRETTER", "Liste der bestellten Bretter");
    b.app("BRETT +", "Bretter bestellen");
    b.app("BRETT -", "Bretter abbestellen");
  } else if (f.gup) {
    b.app("help", 70);
    b.app("list", 71);
    b.app("newsgroups *", 72);
  } else if (f.autosys) {
    b.app("help", 75);
    b.app("newsgroups", 72);
    b.app("active", 77);
    b.app("perms", 76);
    b.app("show", 71);
  } else if (f.feeder) {
    b.app("@help", 80);
    b.app("@active", 72);
    b.app("@get", 71);
    b.app("@suspend", 81);
    b.app("@resume", 82);
  } else if (f.uucp) {
    b.app("getgroups", 60);
    b.app("getsys", 62);
    b.app("setsys", 63);
    b.app("help", 61);
  } else {
    b.app("HILFE *", 1);
    b.app("HILFE <Thema>", 2);
    b.app("HILFE THEMEN", 3);
    b.app("HOLD ON", 21);
    b.app("HOLD OFF", 22);
    b.app("INHALT", 4);
    b.app("INFO", 5);
    b.app("INFO *", 6);
    b.app("INFO <System>", 7);
    b.app("LIST ALL", 8);
    b.app("LIST BRETTER", 9);
  }
  // The remaining managers share these closing lines. f.request gets three of them, f.area five
  // and the general menu seven.
  if (!f.maf && !f.maus && !f.fido && !f.gs && !f.uucp) {
    if (!f.request) b.app("LIST USER", 11);
    b.app("LIST MY BRETTER", 12);
    if (!f.request) b.app("LIST OTHER BRETTER", 13);
    if (!f.area && !f.request) {
      b.app("PM LOESCHEN", 14);
      b.app("STATUS", 18);
    }
    b.app("ADD", 16);
    b.app("DEL", 17);
  }
  m.width = f.maus ? 45 : 57;
  m.height = menuheight(f);
  return m;
}

std::string mapsmenucommand(const MapsMenuBox& f, const std::string& line)
{
  // One more than the column width, for the leading blank. " LIST USER" padded to 21 characters
  // comes back as "LIST USER"; the text behind it is not touched.
  const std::size_t n = f.maus ? 9 : (f.fido || f.uucp) ? 16 : 21;
  return trim(line.substr(0, std::min(n, line.size())));
}

// The command sent for defcom 1 without showing a menu. The UUCP managers each have their own
// word, and the last line serves whatever no flag claims.
std::string mapslistcommand(const MapsMenuBox& f)
{
  if (f.fido) return "List";
  if (f.area) return "LIST ALL BRETTER";
  if (f.request) return "LIST BRETTER";
  if (f.maf) return "LIST ALLE";
  if (f.maus) return "ITG";
  if (f.gs) return "BESTELLBARE BRETTER";
  if (f.uucp) return f.gup ? "newsgroups *" : f.autosys ? "newsgroups" : f.feeder ? "@active" : "getgroups";
  if (f.promaf) return "REQUEST";
  return "LIST VERBOSE BRETTER *";
}

// The word goes in after the first one: "LIST ALL" becomes "LIST VERBOSE ALL *" and a bare "LIST"
// becomes "LIST VERBOSE *". The rest is cut from the blank on, so no separator is lost.
std::string mapsverbose(const std::string& cmd)
{
  const std::size_t p = cmd.find(' ');
  if (p == std::string::npos) return cmd + " VERBOSE *";
  return cmd.substr(0, p) + " VERBOSE" + cmd.substr(p) + " *";
}

std::vector<std::string> mapsrequestlines(const MapsMenuBox& f, const std::string& cmd, bool areabetreff,
                                          const std::string& system, const std::string& passwd)
{
  if (f.fido) {
    // With areabetreff the command travels in the subject, made by fidocommandword, and the text
    // is just the end mark. Otherwise the text carries it, as in "%List".
    if (areabetreff) return {"---"};
    return {"%" + cmd, "---"};
  }
  if (f.uucp) return {"system: " + system, "passwd: " + passwd, cmd};
  if (f.promaf) return {"", "", "BRETTER"};
  // An empty line is enough here, since the command itself is handed to sendmaps.
  return {""};
}

std::string fidocommandword(const std::string& cmd, bool areabetreff)
{
  // Counterpart of mapsrequestlines: the command is then already in the text, so this part stays
  // empty. With areabetreff, a command not named below becomes "-h".
  if (!areabetreff) return "";
  if (cmd == "Query") return "-q";
  if (cmd == "List") return "-l";
  if (cmd == "Unlinked") return "-u";
  return "-h";
}

// Puts exactly one blank on either side of the "@": "anna@hb" becomes "anna @ hb", and a name
// already in that form stays the same. Without "@" the text is returned unchanged.
std::string maususername(const std::string& user)
{
  const std::size_t at = user.find('@');
  if (at == std::string::npos) return user;
  return trim(user.substr(0, at)) + " @ " + trim(user.substr(at + 1));
}

void mapscommands(int defcom)
{
  const std::string box0 = servicespicker->unisel(1, defaultbox);
  if (box0.empty() || !boxhasmaps(box0)) return;
  const MapsBox row = mapsboxrow(box0);
  if (!row.found) {
    rfehler(806);
    return;
  }
  const std::string box = row.boxname;
  const std::uint8_t nt = row.netztyp;
  std::uint8_t bmtyp = 0;
  // Only these net types have a manager type to look up; for the others bmtyp stays 0.
  if (ntisuucp(nt) || ntisnntp(nt)) {
    readboxpar(nt, box);
    bmtyp = boxpar->bmtyp;
  }
  const std::string mapsname = row.nameomaps;
  const MapsMenuBox f = mapsmenubox(nt, bmtyp, mapsname);
  // defcom 0 asks for the menu, which a postmaster box does not have; defcom 1 asks for the board
  // list directly.
  if (defcom == 0 && (!ntmapsothers(nt) || f.postmaster)) {
    rfehler(kErrNoCommands);
    return;
  }
  if (defcom == 1 && f.client) {
    clientnote();
    return;
  }
  if (defcom == 1 && !ntmapsbrettliste(nt)) {
    rfehler(kErrNoCommands);
    return;
  }
  std::vector<MausInfRec> infos;
  if (f.maus) infos = mausreaditi(box);

  std::string comm;
  if (defcom == 1) {
    comm = mapslistcommand(f);
  } else {
    const MapsMenu m = mapsmenu(f, infos);
    std::string manager = mapsname;
    // Changes the title only; mapsname itself stays as it is.
    if (mapsname == "MAPS" && chance() >= 0.93) manager += "-o-MAT";
    auto list = listbox(m.width, m.height, getres2(810, 0) + manager + " @ " + box);
    for (const std::string& l : m.lines) list->addline(l);
    const bool brk = list->show();
    // The selection must be read before the list is destroyed below.
    if (!brk) comm = mapsmenucommand(f, list->getselection());
    list.reset();
    closebox();
    if (brk) {
      freeres();
      return;
    }
  }
  // Translates the two menu wordings so that the editor branch further down handles them like ADD
  // and DEL.
  if (comm == "BRETT +") comm = "ADD";
  if (comm == "BRETT -") comm = "DEL";
  // The comparison is case-sensitive, so the lower-case "list" of a UUCP manager does not lead to
  // the question about the verbose form.
  if (defcom == 0 && !f.area && !f.request && !f.maf && !f.fido && comm.starts_with("LIST") &&
      comm != "LIST SYSTEME") {
    bool brk = false;
    bool yes = false;
    {
      HelpPage page(69);
      yes = readjnesc(getres2(810, 20), true, brk);
    }
    if (brk) {
      freeres();
      return;
    }
    if (yes) comm = mapsverbose(comm);
  }
  if (f.fido || f.uucp) readboxpar(0, box);
  // Rescan is left to mapsbrettliste, so no request file is made. maps.mapsbox names the box for
  // that call only and is cleared afterwards.
  if (f.fido && comm == "Rescan") {
    maps.mapsbox = box;
    mapsbrettliste(4);
    maps.mapsbox.clear();
    freeres();
    return;
  }
  const std::string fn = temps(2000);
  if (fn.empty()) {
    freeres();
    return;
  }
  // These dialogs return "" after Esc, which skips both the writing and the sending below.
  if (comm == "INFO <System>") {
    comm = rdsystem();
  } else if (comm == "HILFE <Thema>") {
    comm = rdthema();
  } else if (f.maus && (comm == "GU>" || comm == "GU<")) {
    readboxpar(nt, box);
    comm = gruppenuser(comm == "GU>", boxpar->magicbrett);
  } else if (f.maus && mauscrc(infos, comm)) {
    comm += " -1";
  }
  if (comm == "INHALT") {
    maps.mapsbox = box;
    mapsbrettliste(3);
    maps.mapsbox.clear();
    // mapsbrettliste has dealt with the command, so nothing more is to be sent from here.
    comm.clear();
  } else if (comm == "ADD" || comm == "DEL" || comm == "SCRIPT") {
    writerequest(fn, {});
    editfile(fn, false, false, false, 0, false);
    // Two bytes are just one CR LF, so a file of that size counts as empty and the request is
    // dropped.
    if (_filesize(dospath(fn)) <= 2) {
      rfehler(kErrEmptyRequest);
      comm.clear();
    }
  } else if (!comm.empty()) {
    const std::string domain = boxpar->bmdomain ? row.domain : "";
    writerequest(fn, mapsrequestlines(f, comm, boxpar->areabetreff, boxpar->pointname + domain, boxpar->areapw));
  }
  // The command is tested before the next line rewrites it, because fidocommandword may rightly
  // return "" when the command is in the text; testing afterwards would suppress such messages.
  if (!comm.empty() && existf(dospath(fn))) {
    if (f.fido) comm = fidocommandword(comm, boxpar->areabetreff);
    sendmaps(comm, box, fn);
  }
  // Reached after sending as well as after a cancelled or empty request, so the temporary file
  // does not stay behind.
  safedeletefile(fn);
  freeres();
}

}  // namespace dunrik
