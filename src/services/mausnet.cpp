#include "services/mausnet.h"

#include <fstream>
#include <map>
#include <set>
#include <utility>

#include "app/appscreen.h"
#include "app/boxes.h"
#include "app/boxpar.h"
#include "app/files.h"
#include "app/msgrewrite.h"
#include "base/appservices.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "database/dbtable.h"
#include "msgbase/boards.h"
#include "msgbase/boxnettype.h"
#include "msgbase/maintenance.h"
#include "msgbase/references.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"
#include "msgbase/viewstate.h"
#include "msgformat/header.h"
#include "msgformat/mausinfolist.h"
#include "msgformat/nettype.h"
#include "platform/path.h"
#include "send/dosend.h"
#include "send/forward.h"
#include "send/sendfile.h"
#include "services/boardmanager.h"
#include "services/fileserver.h"
#include "services/servicesend.h"
#include "ui/buttons.h"
#include "ui/helpstack.h"
#include "ui/keyloop.h"
#include "ui/screenoutput.h"

namespace dunrik {

namespace {

bool startswith(const std::string& s, char c) { return !s.empty() && s[0] == c; }

std::string padcut(const std::string& s, int n) { return forms(s, n); }

// The message with id id among the reference records of its checksum
// (MSGS stands on it); false when there is none or only a deleted copy.
bool findmessage(const std::string& id, THeader& hd, std::int32_t& hds)
{
  const std::string key = dblongstr(msgidindex(id));
  for (dbseek(bezbase, 1, key); !dbeof(bezbase) && dblongstr(dbreadintn(bezbase, bezb_msgid)) == key;
       dbskip(bezbase, 1)) {
    const std::int32_t pos = dbreadintn(bezbase, bezb_msgpos);
    if (pos < 1 || pos > dbphysrecs(mbase) || dbdeleted(mbase, pos)) return false;
    dbgo(mbase, pos);
    if (dbreadintn(mbase, mb_halteflags) == 2) return false;
    hd = THeader();
    readheader(hd, hds, false);
    if (hds > 1 && hd.msgid == id) return true;
  }
  return false;
}

// Header hd and the stored body behind hds as the message's new text.
bool rewritestored(THeader& hd, std::int32_t hds)
{
  return rewritemessage(hd, hds, dbreadintn(mbase, mb_msgsize) + hds + 5000, "");
}

// Replies to the old id point to the new one.
void renumber(const std::string& oldid, const std::string& newid)
{
  dbwritenstr(mbase, mb_msgid, formmsgid(newid));
  const std::int32_t oldkey = msgidindex(oldid), newkey = msgidindex(newid);
  dbwritenint(bezbase, bezb_msgid, newkey);
  if (oldkey == newkey) return;
  for (;;) {
    dbseek(bezbase, 2, dblongstr(oldkey));
    if (!dbfound()) break;
    dbwritenint(bezbase, bezb_ref, newkey);
  }
}

std::string ddmmyy(const std::string& datum)
{
  return copystr(datum, 5, 2) + "." + copystr(datum, 3, 2) + "." + copystr(datum, 1, 2);
}

std::string mausname(const std::string& s, std::uint8_t nt)
{
  const std::size_t at = s.find('@');
  if (at == std::string::npos || (nt != nt_maus && nt != 30)) return s;
  return trim(s.substr(0, at)) + " @ " + trim(s.substr(at + 1));
}

// The server of a sender address: the part after "@", trimmed.
std::string serverof(const std::string& absender)
{
  const std::size_t at = absender.find('@');
  return at == std::string::npos ? std::string() : trim(absender.substr(at + 1));
}

}  // namespace

std::vector<MausLogEntry> mausparselog(const std::vector<std::string>& lines, bool mauslog)
{
  std::vector<MausLogEntry> out;
  std::size_t i = 0;
  while (i < lines.size()) {
    if (!startswith(lines[i], '#')) {
      ++i;
      continue;
    }
    MausLogEntry e;
    const std::string head = trim(lines[i]);
    e.id = head.substr(1);
    ++i;
    while (i < lines.size() && startswith(lines[i], '!')) ++i;
    if (i >= lines.size()) break;  // incomplete at the end
    if (startswith(lines[i], '#')) continue;
    const std::string& r = lines[i++];
    e.kind = r[0];
    e.text = r.substr(1);
    if (e.kind == '?')
      while (i < lines.size() && startswith(lines[i], '?')) e.more.push_back(lines[i++].substr(1));
    if (mauslog && head.size() != 11) continue;
    if (e.kind != '=' && e.kind != '?') continue;
    out.push_back(std::move(e));
  }
  return out;
}

std::string mauslogid(const MausLogEntry& e)
{
  const std::size_t at = e.text.find('@');
  if (at == std::string::npos) return e.id;
  const std::size_t dot = e.text.find('.', at);
  if (dot == std::string::npos) return e.id + e.text.substr(at);
  return e.id + upper437(e.text.substr(at, dot - at));
}

std::string mausstatusword(char letter)
{
  switch (letter) {
    case 'A': return "angekommen";
    case 'B': return "beantwortet";
    case 'G': return "gelesen";
    case 'M': return "im Netz";
    case 'T': return "im Tausch";
    case 'W': return "weitergel.";
    case 'Y': return "beim Gateway";
    case 'Z': return "zur\x81" "ckgest.";
    case 'N':
    case 0: return "";
    default: return std::string(1, letter) + " - ???";
  }
}

std::string mausstatusline(const std::string& datum, const std::string& empf, const std::string& betreff,
                           const std::string& status)
{
  std::string e = empf;
  const std::size_t at = e.find('@');
  if (at != std::string::npos) e.resize(at);
  return ddmmyy(datum) + "   " + padcut(e, 21) + "  " + padcut(betreff, 30) + "  " +
         mausstatusword(status.empty() ? '\0' : status[0]);
}

bool mausresend(const std::string& error)
{
  const std::string l = lower437(error);
  return l.starts_with("mitteilung") && l.find("nicht gefunden") != std::string::npos;
}

std::vector<MausGroup> mausparseitg(const std::vector<std::string>& lines)
{
  std::vector<MausGroup> out;
  std::size_t i = 0;
  while (i < lines.size()) {
    MausGroup g;
    bool gs = false, us = false, fs = false;
    while (i < lines.size()) {
      const std::string& l = lines[i++];
      if (l.empty()) continue;
      if (l[0] == 'G') {
        g.name = l.substr(1, 70);
        gs = true;
      } else if (l[0] == 'U') {
        g.desc = l.substr(1);
        us = true;
      } else if (l[0] == 'F') {
        g.flags = l.substr(1, 30);
        fs = true;
      }
      if (gs && us && fs) {
        if (g.flags.find("V=") == std::string::npos) break;
        g = MausGroup();
        gs = us = fs = false;
      }
    }
    if (gs || us || fs) {
      if (g.flags.find("V=") != std::string::npos) continue;
      out.push_back(std::move(g));
    }
  }
  return out;
}

std::string mausitgline(const MausGroup& g)
{
  const std::string mark = g.flags.find("L+") != std::string::npos ? "+ " : "  ";
  const std::string name = g.name.size() <= 30 ? forms(g.name, 32) : g.name + "  ";
  return mark + name + g.desc;
}

void mauslogfiles(std::uint8_t art, bool delfile, const std::string& box)
{
  const std::string logname = art == 1 ? "MAUSSTAT.LOG" : "MAUS.LOG";
  if (!existf(dospath(logname))) return;
  const std::vector<std::string> lines = filelines(dospath(logname));
  const std::vector<MausLogEntry> entries = mausparselog(lines, art != 1);
  static const char* const kWhat[] = {"Message-IDs einlesen...    ", "PM-Status einlesen...    ",
                                      "\x9a" "berpr\x81" "fe Logfile auf Fehlermeldungen...   "};
  message(kWhat[art > 2 ? 2 : art]);
  std::vector<std::string> report;
  if (art == 1) {
    report = {"", "Datum      Empf\x84nger              Betreff                         Status", std::string(78, '-')};
  } else if (art == 2) {
    report = {"", "Die folgenden Nachrichten wurden wegen eines Fehlers von der", "Maus abgewiesen:",
              std::string(60, '-'), ""};
  }
  std::int32_t count = 0;
  {
    KeepIndex keepbez(bezbase);
    KeepIndex keepm(mbase);
    dbsetindex(bezbase, 1);
    for (const MausLogEntry& e : entries) {
      if ((art <= 1) != (e.kind == '=')) continue;
      const std::string id = art == 2 ? e.id + "@" + box : mauslogid(e);
      if (art == 1 && (e.text.empty() || e.text[0] == 'N')) continue;
      THeader hd;
      std::int32_t hds = 0;
      if (!findmessage(id, hd, hds)) continue;
      if (art == 1 && hd.pm_bstat == e.text) continue;
      ++count;
      if (art == 0) {
        const std::string newid = e.text;
        hd.msgid = newid;
        hd.pm_bstat.clear();
        if (rewritestored(hd, hds)) renumber(id, newid);
      } else if (art == 1) {
        hd.pm_bstat = e.text;
        rewritestored(hd, hds);
        report.push_back(mausstatusline(hd.datum, hd.GetFirstEmpfaenger(), hd.betreff, e.text));
      } else {
        report.push_back("Empf\x84nger: " + mausname(hd.GetFirstEmpfaenger(), hd.netztyp));
        report.push_back("Betreff  : " + hd.betreff);
        report.push_back("Datum    : " + ddmmyy(hd.datum) + " " + copystr(hd.datum, 7, 2) + ":" +
                         copystr(hd.datum, 9, 2));
        report.push_back("MessageID: " + id);
        report.push_back("Fehler   : " + e.text);
        for (const std::string& m : e.more) report.push_back("Fehler   : " + m);
        if (mausresend(e.text) && getbezug(id) > 0) {
          const std::int32_t mode = aktdispmode;
          aktdispmode = 10;
          send::weiterleit(4, false);
          aktdispmode = mode;
          report.push_back("Hinweis  : Nachricht wurde automatisch neu verschickt");
        }
        report.push_back("");
      }
    }
  }
  dbflush(mbase);
  dbflush(bezbase);
  if (delfile) _era(logname);
  if (count > 0) mdelay(500);
  closebox();
  if (count == 0 || art == 0) return;
  const std::string fn = temps(20000);
  if (fn.empty() || !replacelines(fn, report, 0600)) return;
  if (art == 2) {
    send::sendpmmessage("MausTausch-Fehlerbericht", fn, true, box);
    return;
  }
  send::sendunit.internbox = box;
  DoSendArgs a;
  a.pm = false;
  a.datei = fn;
  a.is_temp = true;
  a.empfaenger = "$/\xafMausstatus";
  a.betreff = "PM-Status vom " + date();
  a.sendflags = 3;
  if (servicesend(std::move(a))) setungelesen();
}

void mausinforeorg()
{
  dbseek(bbase, 1, upper437("$/\xafMausinfo"));
  if (!dbfound()) return;
  const std::string key = mbrettd('$', bbase);
  std::int32_t x = 0, y = 0;
  msgbox(52, 6, "Maus-Infofiles reorganisieren", x, y);
  wrt(x + 3, y + 2, "Infofile:");
  wrt(x + 3, y + 3, "gel\x94scht:");
  std::vector<MausInfRec> infos;
  bool haveinfos = false;
  // Per title: the servers of the newer copies kept, and whether a newer
  // copy was met while the list marked the title net-wide.
  std::map<std::string, std::pair<std::set<std::string>, bool>> seen;
  std::int32_t deleted = 0;
  {
    KeepIndex keepm(mbase);
    dbsetindex(mbase, 1);
    dbseek(mbase, 1, key + std::string(4, '\xff'));
    if (dbeof(mbase))
      dbgoend(mbase);
    else
      dbskip(mbase, -1);
    for (; !dbbof(mbase) && !dbeof(mbase) && dbreadstrn(mbase, mb_brett) == key; dbskip(mbase, -1)) {
      const std::int32_t hf = dbreadintn(mbase, mb_halteflags);
      if (hf == 2) continue;
      const std::string betreff = dbreadstrn(mbase, mb_betreff);
      const std::string server = serverof(dbreadstrn(mbase, mb_absender));
      auto& s = seen[betreff];
      if (hf == 0 && (s.first.count(server) || s.second)) {
        dbwritenint(mbase, mb_halteflags, 2);
        wrt(x + 14, y + 3, strsn(++deleted, 5));
        continue;
      }
      if (!haveinfos && !server.empty() && existf(dospath(server + ".iti"))) {
        infos = mausreaditi(server);
        haveinfos = true;
      }
      wrt(x + 14, y + 2, server + ": " + padcut(betreff, 30));
      s.first.insert(server);
      if (haveinfos) {
        const std::string up = upper437(betreff);
        for (auto e = infos.rbegin(); e != infos.rend(); ++e)
          if (upper437(e->text) == up) {
            if (e->netflag == 'N') s.second = true;
            break;
          }
      }
    }
  }
  dbflush(mbase);
  if (deleted > 0) mdelay(1000);
  closebox();
}

bool mausbestpm()
{
  const std::int32_t unvers = dbreadintn(mbase, mb_unversandt);
  if (unvers & 64) return true;
  THeader hd;
  std::int32_t hds = 0;
  readheader(hd, hds, false);
  if (hd.pfad.empty()) return true;
  const std::int32_t gelesen = dbreadintn(mbase, mb_gelesen);
  std::int32_t x = 0, y = 0;
  msgbox(54, 7, "", x, y);
  wrt(x + 3, y + 2, "alter Nachrichtenstatus:  ");
  wrt(x + 29, y + 2, gelesen == 0 ? "ungelesen" : "zur\x81" "ckgestellt");
  wrt(x + 3, y + 4, "neuer Status:");
  std::int32_t n = 0;
  {
    HelpPage page(91);
    taste retkey;
    n = readbutton(x + 19, y + 4, 2, " ^gelesen , ^zur\x81" "ckgestellt ", 1, true, retkey);
  }
  closebox();
  if (n == 0) return false;
  const bool deferred = n == 2;
  if (deferred && gelesen == 1) return false;
  const std::int32_t rec = dbrecno(mbase);
  dbwritenint(mbase, mb_unversandt, deferred ? (unvers | 32) : (unvers & ~32));
  if (hds <= 1) return true;
  // The confirmation goes to the server the message came from, and only
  // when that is one of ours and a MausTausch server.
  std::string server = hd.pfad.substr(0, hd.pfad.find('!'));
  if (server.find('@') != std::string::npos) server = serverof(server);
  server = trim(server);
  const MapsBox row = mapsboxrow(server);
  if (!row.found || row.netztyp != nt_maus) return true;
  const std::string fn = temps(1024);
  if (fn.empty()) return true;
  if (replacelines(fn, {"#" + hd.msgid, deferred ? "BZ" : "BG"}, 0600)) {
    DoSendArgs a;
    a.pm = true;
    a.datei = fn;
    a.is_temp = true;
    a.empfaenger = "MAUS@" + row.boxname;
    a.betreff = "<Maus-Direct-Command>";
    a.globals.forcebox = row.boxname;
    servicesend(std::move(a));
  } else {
    _era(fn);
  }
  dbgo(mbase, rec);
  return true;
}

void mausimportitg(const std::string& box)
{
  const std::string itg = fileuppercase(box + ".ITG");
  if (!existf(dospath(itg))) return;
  message("Maus-Gruppenliste wird eingelesen ...");
  const std::vector<MausGroup> groups = mausparseitg(filelines(dospath(itg)));
  std::vector<std::string> bl;
  for (const MausGroup& g : groups) bl.push_back(mausitgline(g));
  replacelines(fileuppercase(box + ".BL"), bl, 0600);
  std::string magic;
  for (const MausGroup& g : groups) {
    if (g.flags.find("L+") == std::string::npos || g.flags.find("S-") == std::string::npos) continue;
    if (magic.empty()) {
      readboxpar(nt_maus, box);
      magic = boxpar->magicbrett;
    }
    dbseek(bbase, 1, "A" + upper437(magic + g.name));
    if (!dbfound()) continue;
    const std::int32_t flags = dbreadintn(bbase, bb_flags);
    if ((flags & 8) == 0) dbwritenint(bbase, bb_flags, flags | 8);
  }
  closebox();
}

}  // namespace dunrik
