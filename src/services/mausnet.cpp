/*
 * Reads the files a MausTausch server leaves behind and carries their results into the message
 * base, the board base and the info request file. Most parsers and formatters here work on plain
 * line vectors, while the exported actions around them read files, move the database records and
 * show the boxes. The log pass goes from the parsed entries through findmessage, which leaves MSGS
 * and the reference table standing on the hit, to rewriting, renumbering or reporting. Helpers
 * called after findmessage rely on those record positions, so nothing that moves them may come in
 * between. Confirmations to a server all leave through senddirect.
 */
#include "services/mausnet.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <utility>

#include "app/appscreen.h"
#include "app/boxes.h"
#include "app/colours.h"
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
#include "services/serviceshooks.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/helpstack.h"
#include "ui/keyloop.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "ui/windows.h"
#include "ui/screenoutput.h"

namespace dunrik {

// The boxes of the info-file cleanup and the message-status question.
constexpr int kMausTexts = 737;

namespace {

bool startswith(const std::string& s, char c) { return !s.empty() && s[0] == c; }

std::string padcut(const std::string& s, int n) { return forms(s, n); }

// The message with id id among the reference records of its checksum
// (MSGS stands on it); false when there is none or only a deleted copy.
bool findmessage(const std::string& id, THeader& hd, std::int32_t& hds)
{
  // Different ids can share one checksum, so the key only narrows the search; the loop walks the
  // records with an equal key and the full id in the header decides.
  const std::string key = dblongstr(msgidindex(id));
  for (dbseek(bezbase, 1, key); !dbeof(bezbase) && dblongstr(dbreadintn(bezbase, bezb_msgid)) == key;
       dbskip(bezbase, 1)) {
    const std::int32_t pos = dbreadintn(bezbase, bezb_msgpos);
    // The range test has to come first, so that dbdeleted and dbgo are not called with a record
    // number outside MSGS.
    if (pos < 1 || pos > dbphysrecs(mbase) || dbdeleted(mbase, pos)) return false;
    dbgo(mbase, pos);
    if (dbreadintn(mbase, mb_halteflags) == 2) return false;
    // Starts each candidate with an empty header, so that no field of one that shared the checksum
    // but had another id stays behind.
    hd = THeader();
    readheader(hd, hds, false);
    if (hds > 1 && hd.msgid == id) return true;
  }
  return false;
}

// Header hd and the stored body behind hds as the message's new text.
bool rewritestored(THeader& hd, std::int32_t hds)
{
  // The size passed on is the stored size plus hds plus 5000, which leaves slack when the changed
  // header is longer than the old one.
  return rewritemessage(hd, hds, dbreadintn(mbase, mb_msgsize) + hds + 5000, "");
}

// Replies to the old id point to the new one.
void renumber(const std::string& oldid, const std::string& newid)
{
  // Needs both tables where findmessage left them: MSGS on the message and bezbase on its
  // reference record. That record's own checksum is written before the loop, because the seeks
  // below move bezbase away from it.
  dbwritenstr(mbase, mb_msgid, formmsgid(newid));
  const std::int32_t oldkey = msgidindex(oldid), newkey = msgidindex(newid);
  dbwritenint(bezbase, bezb_msgid, newkey);
  // With equal checksums the replies already match. The loop would also not end, since each
  // rewritten record would be found again under the same key.
  if (oldkey == newkey) return;
  for (;;) {
    // Seeks afresh each time: writing the new checksum takes the record out of the old key, so the
    // next seek hits another reply until none is left.
    dbseek(bezbase, 2, dblongstr(oldkey));
    if (!dbfound()) break;
    dbwritenint(bezbase, bezb_ref, newkey);
  }
}

std::string ddmmyy(const std::string& datum)
{
  // copystr counts from 1, so YYMMDDhhmm gives DD.MM.YY from positions 5, 3 and 1.
  return copystr(datum, 5, 2) + "." + copystr(datum, 3, 2) + "." + copystr(datum, 1, 2);
}

std::string mausname(const std::string& s, std::uint8_t nt)
{
  // Only Maus and Fido names are spaced out: "a@b" becomes "a @ b" there and stays as it is for
  // other net types or without an "@".
  const std::size_t at = s.find('@');
  if (at == std::string::npos || (!ntismaus(nt) && !ntisfido(nt))) return s;
  return trim(s.substr(0, at)) + " @ " + trim(s.substr(at + 1));
}

// The server of a sender address: the part after "@", trimmed.
std::string serverof(const std::string& absender)
{
  const std::size_t at = absender.find('@');
  return at == std::string::npos ? std::string() : trim(absender.substr(at + 1));
}

// Sends lines as a direct command to the box, through a temporary file of
// room bytes; only to a server of ours that is a MausTausch server.
void senddirect(const std::string& box, const std::vector<std::string>& lines, std::int32_t room)
{
  const MapsBox row = mapsboxrow(box);
  // An unknown box or one of another net type ends the call silently; the caller is not told that
  // nothing was sent.
  if (!row.found || !ntismaus(row.netztyp)) return;
  const std::string fn = temps(room);
  if (fn.empty()) return;
  if (!replacelines(fn, lines, 0600)) {
    // No request has taken over the temporary file yet, so it is erased here.
    _era(fn);
    return;
  }
  SendRequest a;
  a.pm = true;
  a.datei = fn;
  a.is_temp = true;
  a.empfaenger = "MAUS@" + row.boxname;
  a.betreff = "<Maus-Direct-Command>";
  a.forcebox = row.boxname;
  servicesend(std::move(a));
}

// The first blank-separated word of rest, cut off it.
std::string word(std::string& rest) { return gettoken(rest, " "); }

// The request file of the info files of box.
std::string infname(const std::string& box) { return fileuppercase(box + ".INF"); }

void writeinf(const std::string& box, const std::vector<std::string>& lines)
{
  // A failed write is only reported; the callers carry on without a result to check.
  if (!replacelines(infname(box), lines, 0600)) fehler(infname(box) + ": " + boxes::ioerror(101, ""));
}

// Info file identifiers in the groups of the interval editor's form.
const std::vector<std::vector<std::string>> kInfoGroups = {
    {"IGK", "IGL", "ISG", "ING", "ITG"},
    {"INK", "INL", "ISB", "INP", "ITB"},
    {"IIE", "IIA", "IIB", "IIT", "INA", "IIG", "III"},
    {"IIL", "IIM", "IIH", "IIN", "IIP"},
    {"IGT", "IGS", "IGE", "IIK"},
};

}  // namespace

// Walks the lines once: a "#" line opens an entry, "!" lines after it are skipped and the next
// line is its result. "#1234567890", "!x", "=NEW" gives id "1234567890", kind '=' and text "NEW".
// Lines outside an entry are passed over.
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
    // A "#" line without a result is dropped. i still stands on the following "#", which then
    // opens its own entry.
    if (startswith(lines[i], '#')) continue;
    const std::string& r = lines[i++];
    e.kind = r[0];
    e.text = r.substr(1);
    if (e.kind == '?')
      while (i < lines.size() && startswith(lines[i], '?')) e.more.push_back(lines[i++].substr(1));
    // Tested only after the result and its continuation lines are consumed, so a rejected entry is
    // skipped as a whole. The length 11 is "#" plus ten characters.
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
    // The literal is split because the "c" that follows is a hex digit and would otherwise be read
    // as part of the escape.
    case 'Z': return "zur\x81" "ckgest.";
    case 'N':
    case 0: return "";
    default: return std::string(1, letter) + " - ???";
  }
}

std::string mausstatusline(const std::string& datum, const std::string& empf, const std::string& betreff,
                           const std::string& status)
{
  // The widths must agree with the heading in mauslogfiles: 8 + 3 for the date, 21 + 2 for the
  // recipient and 30 + 2 for the subject put the status at column 67. The recipient loses its "@"
  // part to fit.
  std::string e = empf;
  const std::size_t at = e.find('@');
  if (at != std::string::npos) e.resize(at);
  return ddmmyy(datum) + "   " + padcut(e, 21) + "  " + padcut(betreff, 30) + "  " +
         mausstatusword(status.empty() ? '\0' : status[0]);
}

bool mausresend(const std::string& error)
{
  // Both parts are required, in any case: "Mitteilung 12 nicht gefunden" qualifies, "Gruppe nicht
  // gefunden" does not.
  const std::string l = lower437(error);
  return l.starts_with("mitteilung") && l.find("nicht gefunden") != std::string::npos;
}

// Collects "G" (name), "U" (description) and "F" (flags) lines in any order until all three are
// there, then stores the group. Other lines are ignored, and a repeated letter before that point
// overwrites the earlier value.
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
        // A complete group without "V=" leaves the inner loop to be stored. One with "V=" is
        // dropped by clearing g and the three marks, and reading goes on with the next group.
        if (g.flags.find("V=") == std::string::npos) break;
        g = MausGroup();
        gs = us = fs = false;
      }
    }
    // Also reached when the lines run out: a last group with only some of its three lines is kept
    // unless its flags hold "V=". After a dropped group all marks are false and nothing is added.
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
  // Names of up to 30 characters are padded to 32, so the descriptions line up at column 35; a
  // longer name pushes its description right but keeps two blanks before it.
  const std::string name = g.name.size() <= 30 ? forms(g.name, 32) : g.name + "  ";
  return mark + name + g.desc;
}

// Runs one of three passes over a log, chosen by art. Entries whose message is not in the base are
// passed over and not counted. Pass 0 changes ids, pass 1 stores the status and builds a report
// for the internal board, pass 2 changes no header and reports the rejections.
void mauslogfiles(std::uint8_t art, bool delfile, const std::string& box)
{
  const std::string logname = art == 1 ? "MAUSSTAT.LOG" : "MAUS.LOG";
  if (!existf(dospath(logname))) return;
  const std::vector<std::string> lines = filelines(dospath(logname));
  const std::vector<MausLogEntry> entries = mausparselog(lines, art != 1);
  static const char* const kWhat[] = {"Message-IDs einlesen...    ", "PM-Status einlesen...    ",
                                      "\x9a" "berpr\x81" "fe Logfile auf Fehlermeldungen...   "};
  message(kWhat[art > 2 ? 2 : art]);
  // The count of handled entries goes into the blanks behind the text.
  const std::int32_t countx = wherex - 3, county = wherey;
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
      // Passes 0 and 1 take the '=' entries, pass 2 takes the '?' ones.
      if ((art <= 1) != (e.kind == '=')) continue;
      // The result text of a rejection is an error message and is not searched for a server name,
      // so the id is completed with box instead.
      const std::string id = art == 2 ? e.id + "@" + box : mauslogid(e);
      // An empty status or 'N' carries no news, so it does not touch the message.
      if (art == 1 && (e.text.empty() || e.text[0] == 'N')) continue;
      THeader hd;
      std::int32_t hds = 0;
      if (!findmessage(id, hd, hds)) continue;
      // An unchanged status is neither rewritten nor reported, so reading the same log twice adds
      // no second report line.
      if (art == 1 && hd.pm_bstat == e.text) continue;
      ++count;
      attrtxt(col.colmboxhigh);
      fwrt(countx, county, strsn(count, 3));
      if (art == 0) {
        const std::string newid = e.text;
        hd.msgid = newid;
        // The stored status belonged to the old id and is cleared along with it.
        hd.pm_bstat.clear();
        // The checksums follow only when the stored header really carries the new id; otherwise
        // index and message would disagree.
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
          // The display mode is switched to 10 for the weiterleit call alone and put back
          // afterwards, so the user's view keeps its mode.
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
  // New ids are applied without a report, and with no message handled there is nothing to tell.
  if (count == 0 || art == 0) return;
  const std::string fn = temps(20000);
  if (fn.empty() || !replacelines(fn, report, 0600)) return;
  if (art == 2) {
    send::sendpmmessage("MausTausch-Fehlerbericht", fn, true, box);
    return;
  }
  SendRequest a;
  a.internbox = box;
  a.pm = false;
  a.datei = fn;
  a.is_temp = true;
  a.empfaenger = "$/\xafMausstatus";
  a.betreff = "PM-Status vom " + date();
  a.sendflags = 3;
  // setungelesen runs only after a successful send, since otherwise there is no new report for it
  // to act on.
  if (servicesend(std::move(a))) setungelesen();
}

// Walks the info board from its newest message to the oldest and marks a copy for deletion when a
// newer one already stands for it. For one title coming from KA, HB and again KA, newest first,
// the third goes; if the list marks the title net-wide, the second goes too.
void mausinforeorg()
{
  if (!seekboardname("$/\xafMausinfo")) return;
  const std::string key = mbrettd('$', bbase);
  std::int32_t x = 0, y = 0;
  msgbox(52, 6, getres2(kMausTexts, 1), x, y);
  wrt(x + 3, y + 2, getres2(kMausTexts, 2));
  wrt(x + 3, y + 3, getres2(kMausTexts, 3));
  std::vector<MausInfRec> infos;
  bool haveinfos = false;
  // Per title: the servers of the newer copies kept, and whether a newer
  // copy was met while the list marked the title net-wide.
  std::map<std::string, std::pair<std::set<std::string>, bool>> seen;
  std::int32_t deleted = 0;
  {
    KeepIndex keepm(mbase);
    dbsetindex(mbase, 1);
    // The four 0xFF bytes sort behind the board's entries, so the seek lands just past its newest
    // message and one step back reaches it. At the end of the table there is no record to step
    // back from, hence dbgoend.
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
      // Only messages with flag 0 can be dropped. One with another flag stays, yet is entered
      // below as a newer copy, so older unflagged ones still give way to it.
      if (hf == 0 && (s.first.count(server) || s.second)) {
        // The record is marked, not removed, so the backward walk can go on from it.
        dbwritenint(mbase, mb_halteflags, 2);
        wrt(x + 14, y + 3, strsn(++deleted, 5));
        continue;
      }
      // Loaded once, from the first server met that has an ".iti" file; that list then decides for
      // all servers of the walk.
      if (!haveinfos && !server.empty() && existf(dospath(server + ".iti"))) {
        infos = mausreaditi(server);
        haveinfos = true;
      }
      wrt(x + 14, y + 2, server + ": " + padcut(betreff, 30));
      s.first.insert(server);
      if (haveinfos) {
        const std::string up = upper437(betreff);
        // Searched from the end, so with a title listed twice the later entry decides. Only
        // netflag 'N' makes it net-wide.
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
  // With bit 64 set the question is skipped and the message counts as read.
  if (unvers & 64) return true;
  THeader hd;
  std::int32_t hds = 0;
  readheader(hd, hds, false);
  // Without a path there is no server to confirm to, so nothing is asked.
  if (hd.pfad.empty()) return true;
  const std::int32_t gelesen = dbreadintn(mbase, mb_gelesen);
  std::int32_t x = 0, y = 0;
  msgbox(54, 7, "", x, y);
  wrt(x + 3, y + 2, getres2(kMausTexts, 4));
  wrt(x + 29, y + 2, getres2(kMausTexts, gelesen == 0 ? 5 : 6));
  wrt(x + 3, y + 4, getres2(kMausTexts, 7));
  std::int32_t n = 0;
  {
    // No clock over the buttons while they are shown.
    HelpPage page(91);
    // m2t must be put back on both ways out of readbutton, the normal one and the exception, or
    // the clock would stay off.
    const bool clock = m2t;
    m2t = false;
    taste retkey;
    try {
      n = readbutton(x + 19, y + 4, 2, getres2(kMausTexts, 8), 1, true, retkey);
    } catch (...) {
      m2t = clock;
      throw;
    }
    m2t = clock;
  }
  closebox();
  if (n == 0) return false;
  const bool deferred = n == 2;
  // Deferring a message that is already read changes nothing: no flag is written and no command is
  // sent.
  if (deferred && gelesen == 1) return false;
  // Sending may move MSGS, so the record number is kept and gone back to before returning, as the
  // caller works on the current record.
  const std::int32_t rec = dbrecno(mbase);
  // Bit 32 remembers a deferred confirmation; confirming later clears it again.
  dbwritenint(mbase, mb_unversandt, deferred ? (unvers | 32) : (unvers & ~32));
  if (hds <= 1) return true;
  // The confirmation goes to the server the message came from, and only
  // when that is one of ours and a MausTausch server.
  std::string server = hd.pfad.substr(0, hd.pfad.find('!'));
  // The path's first station may carry a user part: "x@KA!y" is first cut to "x@KA" and then to
  // "KA".
  if (server.find('@') != std::string::npos) server = serverof(server);
  server = trim(server);
  // "BG" confirms and "BZ" defers, each on the line after the id it applies to.
  senddirect(server, {"#" + hd.msgid, deferred ? "BZ" : "BG"}, 1024);
  dbgo(mbase, rec);
  return true;
}

void mausimportitg(const std::string& box)
{
  const std::string itg = fileuppercase(box + ".ITG");
  if (!existf(dospath(itg))) return;
  message(getres2(736, 11));
  const std::vector<MausGroup> groups = mausparseitg(filelines(dospath(itg)));
  std::vector<std::string> bl;
  for (const MausGroup& g : groups) bl.push_back(mausitgline(g));
  // The board list is replaced as a whole, so groups no longer in the ".ITG" file vanish from it.
  replacelines(fileuppercase(box + ".BL"), bl, 0600);
  std::string magic;
  for (const MausGroup& g : groups) {
    // Only groups carrying both "L+" and "S-" lead to a locked board; the others just appear in
    // the list.
    if (g.flags.find("L+") == std::string::npos || g.flags.find("S-") == std::string::npos) continue;
    // The box parameters are read only once a group needs them, and the prefix is then reused for
    // the rest.
    if (magic.empty()) {
      readboxpar(nt_maus, box);
      magic = boxpar->magicbrett;
    }
    // Leaves bbase on the board, which the flag calls below work on. A group without a board here
    // is skipped; no board is created.
    if (!seekboardname("A" + magic + g.name)) continue;
    if (!boardflag(bbase, BoardFlag::locked)) setboardflag(bbase, BoardFlag::locked, true);
  }
  closebox();
}

std::vector<infrec> mausreadinf(const std::vector<std::string>& lines, const std::string& today)
{
  std::vector<infrec> ia;
  for (const std::string& l : lines) {
    if (ia.size() >= kMaxMausInfos) break;
    // The fields are cut off in the order mausinfline writes them: identifier, interval, date,
    // check number. A line without an identifier is skipped, and one without a check number keeps
    // the -1 of infrec.
    std::string rest = l.substr(0, 60);
    infrec r;
    r.inf = upper437(word(rest).substr(0, 5));
    if (r.inf.empty()) continue;
    // Clamped before the cast, so a large number can't wrap in the 8-bit field; 250 becomes 99.
    r.intervall = static_cast<std::int8_t>(std::clamp(ival(word(rest)), 0, 99));
    r.lastdate = word(rest);
    if (r.lastdate.empty()) r.lastdate = today;
    const std::string crc = word(rest);
    if (!crc.empty()) r.crc = ival(crc);
    ia.push_back(std::move(r));
  }
  return ia;
}

// Only the first 20 characters of a line count. A full list still has its known identifiers
// updated, but new ones are no longer appended.
void mausinflog(std::vector<infrec>& ia, const std::vector<std::string>& log, const std::string& today)
{
  auto find = [&ia](const std::string& id) {
    return std::find_if(ia.begin(), ia.end(), [&](const infrec& r) { return r.inf == id; });
  };
  for (const std::string& full : log) {
    const std::string l = full.substr(0, 20);
    if (!l.starts_with("$")) continue;
    const std::size_t eq = l.find('=');
    const std::size_t blank = eq == std::string::npos ? eq : l.find(' ', eq);
    // In "$IIM=12345 x" the "=" is at 4 and the blank at 10, so the five characters between them
    // are the number. eq >= 4 asks for at least three characters of identifier, and the last test
    // for at least one of number.
    if (eq != std::string::npos && eq >= 4 && blank != std::string::npos && blank > eq + 1) {
      const std::string id = upper437(trim(l.substr(1, eq - 1)).substr(0, 5));
      auto e = find(id);
      if (e == ia.end()) {
        if (ia.size() >= kMaxMausInfos) continue;
        infrec r;
        r.inf = id;
        r.intervall = 30;
        ia.push_back(std::move(r));
        // Appending may move the vector's storage, so the iterator is taken anew.
        e = ia.end() - 1;
      }
      e->crc = ival(l.substr(eq + 1, blank - eq - 1));
      e->lastdate = today;
    } else if (l.find("(generiert)") != std::string::npos) {
      const auto e = find(upper437(l.substr(1, l.find(' ') - 1).substr(0, 5)));
      // This form of line brings no check number, so the stored one stays.
      if (e != ia.end()) e->lastdate = today;
    }
  }
}

std::string mausinfline(const std::string& id, std::int32_t intervall, const std::string& date, std::int32_t crc)
{
  return id + " " + std::to_string(intervall) + " " + date + " " + std::to_string(crc);
}

void mausgetinfs(const std::string& box, const std::string& logfile)
{
  if (!existf(dospath(logfile))) return;
  const std::string today = date();
  const std::string inf = infname(box);
  // Without a request file the list starts empty and is filled by the log alone.
  std::vector<infrec> ia =
      existf(dospath(inf)) ? mausreadinf(filelines(dospath(inf)), today) : std::vector<infrec>();
  mausinflog(ia, filelines(dospath(logfile)), today);
  std::vector<std::string> out;
  for (const infrec& r : ia) out.push_back(mausinfline(r.inf, r.intervall, r.lastdate, r.crc));
  writeinf(box, out);
}

std::int8_t mausdefaultinterval(const std::string& id)
{
  static const std::map<std::string, std::int8_t> kDays = {
      {"IIM", 7},  {"IIL", 14}, {"IIN", 14}, {"INK", 14}, {"ITG", 1},  {"ITI", 1},  {"IIK", 0},
      {"ING", 0},  {"INP", 0},  {"IGE", 0},  {"IGS", 0},  {"IGK", 0},  {"ITB", 0},  {"IIE", 30},
      {"IIB", 30}, {"IIA", 30}, {"IIG", 30}, {"IIH", 30}, {"III", 30}, {"IIT", 30}, {"IIP", 30},
      {"INA", 30}, {"INL", 30}, {"IGT", 30}, {"IGL", 30}};
  const auto d = kDays.find(id);
  // An identifier not in the table gets 0, unlike a new one met in a log, which mausinflog enters
  // with 30 days.
  return d == kDays.end() ? 0 : d->second;
}

// Changes only entries already in the list; identifiers found only in the request file are
// ignored. The interval is always taken over, while a missing date or check number leaves the
// list's value. If an identifier is listed twice, both entries are set.
void mausoverlayinf(std::vector<MausInfRec>& list, const std::vector<std::string>& lines)
{
  for (const std::string& l : lines) {
    std::string rest = l;
    const std::string id = upper437(word(rest));
    if (id.empty()) continue;
    const std::int8_t days = static_cast<std::int8_t>(std::clamp(ival(word(rest)), 0, 99));
    rest = trimleft(rest);
    const std::string d = trim(rest.substr(0, 10));
    rest = rest.size() > 10 ? rest.substr(10) : std::string();
    const std::string crc = word(rest);
    for (MausInfRec& r : list) {
      if (upper437(r.id) != id) continue;
      r.intervall = days;
      if (!d.empty()) r.lastdate = d;
      if (!crc.empty()) r.crc = ival(crc);
    }
  }
}

// Uses edflag to place each entry at most once, so the list must come in with the flags clear; a
// second call on the same list would find nothing left to place.
std::vector<int> mausinfoform(std::vector<MausInfRec>& list)
{
  std::vector<std::vector<int>> groups;
  auto place = [&list](std::vector<int>& g, int i) {
    list[static_cast<std::size_t>(i)].edflag = true;
    g.push_back(i);
  };
  for (const auto& ids : kInfoGroups) {
    std::vector<int> g;
    for (const std::string& id : ids)
      for (std::size_t i = 0; i < list.size(); ++i)
        if (!list[i].edflag && list[i].id == id) {
          place(g, static_cast<int>(i));
          break;
        }
    groups.push_back(std::move(g));
  }
  std::vector<int> others, js;
  for (std::size_t i = 0; i < list.size(); ++i) {
    // "ITI" gets no line in the form. What no fixed group took is split into identifiers starting
    // with "J", shown last, and the rest before them.
    if (list[i].edflag || list[i].id == "ITI") continue;
    place(list[i].id.starts_with("J") ? js : others, static_cast<int>(i));
  }
  groups.push_back(std::move(others));
  groups.push_back(std::move(js));
  std::vector<int> form;
  for (const std::vector<int>& g : groups) {
    if (g.empty()) continue;
    // The separator goes in front of each group but the first, and empty groups are skipped, so
    // blank lines neither double nor stand at an edge: {2,5}, {}, {0} gives 2, 5, -1, 0.
    if (!form.empty()) form.push_back(-1);
    form.insert(form.end(), g.begin(), g.end());
  }
  return form;
}

void mauseditinfos()
{
  const std::string box0 = servicespicker->unisel(1, defaultbox);
  if (box0.empty()) return;
  const MapsBox row = mapsboxrow(box0);
  if (!row.found) return;
  if (!ntismaus(row.netztyp)) {
    fehler(getreps2(736, 12, row.boxname));
    return;
  }
  const std::string box = row.boxname;
  std::vector<MausInfRec> list = mausreaditi(box);
  for (MausInfRec& r : list) {
    // The replacement does not contain the word searched for, so the loop ends. Only this call's
    // copy of the list is shortened.
    for (std::size_t p; (p = r.text.find("Auslastungsstatistik")) != std::string::npos;)
      r.text.replace(p, 20, "Auslastungsstat.");
    // The defaults must be set before the request file is laid over them, or they would wipe out
    // the user's intervals.
    r.intervall = mausdefaultinterval(r.id);
  }
  if (existf(dospath(infname(box)))) mausoverlayinf(list, filelines(dospath(infname(box))));
  const std::vector<int> form = mausinfoform(list);
  std::size_t longest = 29;
  std::int32_t entries = 0;
  for (int i : form)
    if (i >= 0) {
      longest = std::max(longest, list[static_cast<std::size_t>(i)].text.size());
      ++entries;
    }
  const std::int32_t width = static_cast<std::int32_t>(longest) + 12;
  // With 25 screen lines the limit is 14, so 30 entries give a height of 14. The inner max keeps
  // the upper bound from falling below 6, which std::clamp requires.
  const std::int32_t height = std::clamp(entries + 2, 6, std::max(6, screenlines - 11));
  // The fields edit this copy, indexed like list and not like form; it must not be resized while
  // the mask is in use.
  std::vector<std::int8_t> days(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) days[i] = list[i].intervall;
  std::int32_t x = 0, y = 0;
  dialog(width, height, "Infofile-Bestellintervalle in Tagen", x, y);
  const std::int8_t frame = getrahmen();
  maskupdownarrows(x + width, y, x + width, y + height - 1, frame == 2 ? '\xba' : frame == 1 ? '\xb3' : ' ',
                   col.coldiarahmen);
  std::int32_t line = 2;
  for (int i : form) {
    if (i >= 0)
      maddint(3, line, forms(list[static_cast<std::size_t>(i)].text, static_cast<std::int32_t>(longest)),
              days[static_cast<std::size_t>(i)], 2, 2, 0, 99);
    ++line;
  }
  bool brk = false;
  readmask(brk);
  enddialog();
  // Leaving the mask with a break keeps the request file as it was.
  if (brk) return;
  std::vector<std::string> out;
  // Writes the whole list in its own order, so entries the form does not show, such as "ITI", keep
  // their line too.
  for (std::size_t i = 0; i < list.size(); ++i)
    out.push_back(mausinfline(list[i].id, days[i], list[i].lastdate, list[i].crc));
  writeinf(box, out);
}

std::vector<std::string> mauspmlines(const std::vector<std::string>& log)
{
  std::vector<std::string> out;
  for (const std::string& l : log) {
    if (trim(l).empty()) continue;
    // Produces the same pair of lines as a confirmation in mausbestpm; blank log lines would give
    // an empty id and are left out.
    out.push_back("#" + l);
    out.push_back("BG");
  }
  return out;
}

void mauspms_bestaetigen(const std::string& box)
{
  if (!existf(dospath("MAUSPM.LOG"))) return;
  const std::vector<std::string> lines = mauspmlines(filelines(dospath("MAUSPM.LOG")));
  if (lines.empty()) return;
  // Each log line gains a "#" and a second line "BG". With two-byte line ends a ten-character id
  // takes 12 bytes in the log and 17 in the command, well within three times the size.
  senddirect(box, lines, 3 * static_cast<std::int32_t>(_filesize(dospath("MAUSPM.LOG"))) + 1);
}

}  // namespace dunrik
