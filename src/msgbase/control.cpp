/*
 * Recognises messages that ask the program to do something and answers or applies them, and builds
 * the user's own receipts, cancels and replacements. During an import testcontrolmessage acts at
 * once on lists, receipts, key requests and support data, but cancels and supersedes are merely
 * appended to c.listfile. bearbeite_cancels_supersedes later reads that file back and passes the
 * records to bearbeitemsg, which marks the rows that okay permits. Outgoing messages are filled
 * into a SendRequest and go through the local dosend, which stamps them with the global
 * automessaging. Much of the code works on the current row of mbase, so callers must position it
 * first.
 */
#include "msgbase/control.h"

#include "msgbase/boards.h"

#include <filesystem>

#include "base/appservices.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "database/dbindex.h"
#include "msgbase/addresses.h"
#include "msgbase/extract.h"
#include "msgbase/handles.h"
#include "msgbase/upcalls.h"
#include "msgbase/boxnettype.h"
#include "msgformat/nettype.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"
#include "platform/dosfile.h"
#include "platform/fileenv.h"
#include "platform/path.h"
#include "base/resets.h"

namespace dunrik {

std::vector<SendRequest> dosendcalls;
bool automessaging = false;

namespace {

constexpr const char* kProduct = "Tamrix";
constexpr const char* kVersion = "0.1.0";

std::string up(std::string s)
{
  upstring(s);
  return s;
}
std::string low(std::string s)
{
  lostring(s);
  return s;
}
void log(const std::string& text, int level) { debuglog("dw3", text, level); }

// Takes the request by value and overwrites its automessaging with the global flag, so a value set
// by the caller does not survive. Receipts sent while testcontrolmessage runs become automatic
// this way; the same receipt started by the user does not.
bool dosend(SendRequest a)
{
  a.automessaging = automessaging;
  return mbcomposer->dosend(a);
}

// The lines of a text file without their ends; none when it is missing.
std::vector<std::string> readlines(const std::string& fn)
{
  std::vector<std::string> lines;
  TextFile f(fn);
  if (f.reset())
    for (std::string l; f.readln(l);) lines.push_back(l);
  f.close();
  ioresult();
  return lines;
}

// The secondary sender of a control message: its "U-Sender", else WAB.
std::string secondarysender(const THeader& hd) { return hd.cust1.empty() ? hd.wab : hd.cust1; }

// Writes the lines with CR LF ends, appended or into a new file; false
// when a write failed.
bool writelines(const std::string& fn, const std::vector<std::string>& lines, bool append)
{
  TextFile f(fn);
  bool ok = append ? f.append(0600) : f.rewrite(0600);
  for (size_t i = 0; ok && i < lines.size(); ++i) ok = f.write(lines[i] + "\r\n");
  // close stands left of && so that the file is closed even after a failed write; swapping the
  // operands would skip it.
  ok = f.close() && ok;
  ok = ioresult() == 0 && ok;
  return ok;
}

// Stores one field per line, starting with the kind: five lines for a cancel, four for a
// supersede. bearbeite_cancels_supersedes reads the fields back by position, so an empty sender
// must still take up its line, and any change of the order has to be made in both places. The
// count rises only when the whole record was written.
void appendrecord(ControlContext& c, std::initializer_list<std::string> lines)
{
  if (writelines(c.listfile, lines, true))
    ++c.count;
  else
    debuglog("dw3", "cannot write the cancel list " + c.listfile, 1);
}

// The sender is one of the UUCP server's administrative addresses.
bool leftabsender(const std::string& abs, const std::string& box)
{
  for (const char* s : {"changesys", "news", "postmaster", "root"})
    if (startswithnocase(abs, std::string(s) + "@" + box)) return true;
  return false;
}

// Writes the current message to "SUPPORT.CFG" through a temporary file, so
// that a failed write leaves the previous file whole.
void writesupportcfg()
{
  const std::string fn = ownpath + "SUPPORT.CFG";
  const std::string tmp = ownpath + "SUPPORT.$$$";
  // The checks run from left to right: the rename is tried only once the message was written and
  // the temporary file exists. Whichever check fails, the temporary file is removed.
  const bool written = xread(tmp, false);
  if (!written || !existf(tmp) || fileenv().rename(dospath(tmp), dospath(fn)) != 0) {
    debuglog("dw3", "SUPPORT.CFG not replaced", 1);
    fileenv().remove(dospath(tmp));
  }
}


}  // namespace

void resetcontrol()
{
  dosendcalls.clear();
  automessaging = false;
}

// --- incoming control messages ----------------------------------------------

int32_t dwctlchecksum(const std::string& datum, const std::string& msgid)
{
  // Unsigned arithmetic lets long input wrap around instead of overflowing a signed number, and
  // reading the characters as unsigned makes bytes above 127 add positive amounts. With factors 2
  // and 3, the date "A" (65) and the id "B" (66) give 130 + 198 = 328.
  uint32_t sum = 0;
  for (unsigned char ch : datum) sum += ch * static_cast<uint32_t>(dwctlfaktordatum);
  for (unsigned char ch : msgid) sum += ch * static_cast<uint32_t>(dwctlfaktormsgid);
  return static_cast<int32_t>(sum);
}

bool dwctlok(const THeader& hd)
{
  // Without a positive divisor no number is valid; the test also keeps the division below from
  // dividing by zero.
  if (dwctldivisor <= 0) return false;
  // Integer division drops the remainder. With a checksum of 328 and a divisor of 100, the control
  // numbers 32800 to 32899 match.
  return hd.dunrikctl / dwctldivisor == dwctlchecksum(hd.datum, hd.msgid);
}

bool nameok(const THeader& hd)
{
  // An empty support name would be contained in every address.
  if (supportname.empty()) return false;
  // stricmp serves here as an equality test that is true on a match. The real name has to match as
  // a whole, while the address needs only to contain the support name; case is ignored in both.
  return stricmp(hd.realname, supportname) || low(hd.absender).find(low(supportname)) != std::string::npos;
}

bool issupportcfg(const THeader& hd)
{
  if (ntdwctl(hd.netztyp) && nameok(hd) && dwctlok(hd)) return true;
  // An unset supportadresse would equal an empty sender, hence the test for empty. Address and
  // subject are compared with their case here, unlike the names in nameok.
  return ntismaus(hd.netztyp) && !supportadresse.empty() && hd.absender == supportadresse &&
         hd.betreff.starts_with("SUPPORT.CFG");
}

// The checks are independent of each other, so one message can set off several actions. The
// message in c.hdp must also be the current row of mbase, because the receipt and the cancel
// record take their data from that row.
void testcontrolmessage(ControlContext& c)
{
  if (!c.hdp) return;
  THeader& hd = *c.hdp;
  // Stays set until the last line of the function. A return added in between would leave it set,
  // and later sends by the user would be marked automatic.
  automessaging = true;
  const std::string first = hd.empfaenger.empty() ? std::string() : hd.empfaenger.front();
  const bool pm = !first.empty() && first[0] == '1';
  const std::string betrup = up(hd.betreff), betrlow = low(hd.betreff);

  // Board list: only the board manager itself ("name@") may replace it.
  const bool fromboardmanager = !c.mapsname.empty() && startswithnocase(hd.absender, c.mapsname + "@");
  // There are two ways in: a private message from the board manager while c.aufnehmen is set, or a
  // message from a "SYSTEM@" sender with one of the listed subjects, for which neither condition
  // is asked.
  if ((c.aufnehmen && (betrup.starts_with("BRETTER") || betrlow.find("your list") != std::string::npos) &&
       fromboardmanager && pm) ||
      (hd.absender.starts_with("SYSTEM@") &&
       (betrup.starts_with("NETZBRETTER") || betrup == "BESTELLBARE BRETTER" ||
        betrup.find("BRETTLISTE") != std::string::npos))) {
    log("board list from " + hd.absender, 3);
    mbservices->mapsreadlist(c.pollbox);
  }

  // File list of a file server.
  const size_t at = hd.absender.find('@');
  if (betrup.starts_with("FILES.") && at != std::string::npos && hd.typ == "T") {
    std::string sys = hd.absender.substr(at + 1, 20);
    const size_t dot = sys.find('.');
    if (dot != std::string::npos) sys.resize(dot);
    int typ = 0;
    // typ is filled by isserver, so it may be tested only after that call has answered yes.
    if (mbservices->isserver(sys, typ) && typ != 3) mbservices->fs_readlist(true);
  }

  // Receipt.
  if (pm && empfbest && c.ebest) {
    const std::string& k = empfbkennung;
    // A message that is itself a receipt is not answered on the strength of its attribute, which
    // keeps two programs from confirming each other's receipts endlessly. The subject marker
    // counts at the start or right after a coding prefix; it must not be empty, since every
    // subject starts with an empty string.
    const bool asked = ((hd.attrib & attrReqEB) && !(hd.attrib & attrIsEB)) ||
                       (!k.empty() && (hd.betreff.starts_with(k) || hd.betreff.starts_with("QPC:" + k) ||
                                       hd.betreff.starts_with("DES:" + k)));
    if (asked) empfang_bestaetigen(c.pollbox);
  }

  // System file of a UUCP server.
  if (!c.sysbetreff.empty() && pm && betrlow == low(c.sysbetreff) && leftabsender(hd.absender, c.pollbox)) {
    mbservices->getsysfile();
  }

  // Key request.
  if (usepgp && pm && (hd.pgpflags & fPGP_request) && c.ebest) {
    SendRequest g;
    g.forcebox = c.pollbox.empty() ? pfadbox(true, hd.pfad) : c.pollbox;
    g.bezug = hd.msgid;
    g.beznet = static_cast<int8_t>(hd.netztyp);
    // This request goes straight to pgp_sendkey and not through dosend, so the flag has to be set
    // here.
    g.automessaging = true;
    const std::string to = hd.pgp_uid.empty() ? hd.absender : hd.pgp_uid;
    mbcomposer->pgp_sendkey(to, g);
  }

  // Nothing is marked yet. Because the list is applied after the import, the order in which a
  // supersede and its target arrive does not matter.
  if (!hd.ersetzt.empty() && !ignoresupcancel)
    appendrecord(c, {"supersedes", hd.ersetzt, hd.absender, secondarysender(hd)});
  // The first seven characters are compared without case and the rest is the id: "Cancel <a@b>"
  // stores "<a@b>", whose brackets bearbeitemsg removes. The row number is that of the cancel
  // message itself, so that it can be marked as well.
  if ((hd.attrib & attrControl) && low(hd.control.substr(0, 7)) == "cancel " && !ignoresupcancel)
    appendrecord(c, {"cancel", strs(dbrecno(mbase)), trim(hd.control.substr(7)), hd.absender, secondarysender(hd)});

  if (issupportcfg(hd)) writesupportcfg();
  automessaging = false;
}

void delmsg()
{
  dbwritenint(mbase, mb_gelesen, 1);
  dbwritenint(mbase, mb_halteflags, 2);
  // The new bit is added to the old value so that the others survive, among them bit 0, on which
  // cancelmessage and ersetzemessage refuse to work: 1 becomes 0x81.
  dbwritenint(mbase, mb_unversandt, dbreadintn(mbase, mb_unversandt) | 0x80);
}

bool okay(const THeader& target, const std::string& id, const std::string& abs, const std::string& sender)
{
  // The comparison is exact, so id must come without its angle brackets, as bearbeitemsg passes
  // it.
  if (target.msgid != id) return false;
  // An empty sender proves nothing: it would match every target that
  // lacks the field compared with.
  if (!sender.empty()) return sender == target.absender || sender == target.wab;
  if (abs.empty()) return false;
  return abs == target.absender || abs == target.cust1;
}

void bearbeitemsg(std::string id, const std::string& abs, const std::string& sender, bool cancel,
                  int32_t cancelrec)
{
  if (!id.empty() && id.front() == '<') id.erase(0, 1);
  if (!id.empty() && id.back() == '>') id.pop_back();
  // An id without "@" skips the search, but the cancel message itself is still marked at the end.
  if (id.find('@') != std::string::npos) {
    const int32_t crc = msgidindex(id);
    // The matching rows are collected before any of them is read or marked, so the work in the
    // second loop cannot disturb the walk through the index. Different ids may share one index
    // value; okay therefore compares the full id afterwards.
    std::vector<int32_t> targets;
    for (dbseek(bezbase, 1, dblongstr(crc)); !dbeof(bezbase) && dbreadintn(bezbase, bezb_msgid) == crc;
         dbskip(bezbase, 1)) {
      const int32_t pos = dbreadintn(bezbase, bezb_msgpos);
      // An entry may point outside MSGS or at a deleted row; such positions are dropped before
      // dbgo goes there.
      if (pos >= 1 && pos <= dbphysrecs(mbase) && !dbdeleted(mbase, pos)) targets.push_back(pos);
    }
    for (int32_t pos : targets) {
      dbgo(mbase, pos);
      THeader hd;
      int32_t hds = 0;
      readheader(hd, hds, false);
      if (hds <= 1) continue;
      // A replacement may carry the same id as the message it replaces. Its own row is then found
      // too, and the comparison with ersetzt spares it, while the older copy is marked. A cancel
      // makes no such exception.
      if (okay(hd, id, abs, sender) && (cancel || hd.msgid != hd.ersetzt)) {
        delmsg();
        debuglog("dw3", std::string(cancel ? "cancelled" : "superseded") + ": <" + id + "> by " + abs +
                            (sender.empty() ? "" : " (" + sender + ")") + ", MSGS row " + strs(pos), 1);
      }
    }
  }
  // Runs whether or not a target was found, so a cancel without effect is put away too.
  if (cancel && cancelrec >= 1 && cancelrec <= dbphysrecs(mbase) && !dbdeleted(mbase, cancelrec)) {
    dbgo(mbase, cancelrec);
    delmsg();
  }
}

void bearbeite_cancels_supersedes(ControlContext& c)
{
  if (ignoresupcancel) return;
  log("start bearbeite_cancels_supersedes", 5);
  std::vector<std::string> lines = readlines(c.listfile);
  int32_t records = 0;
  for (const std::string& l : lines)
    if (l == "cancel" || l == "supersedes") ++records;
  const std::string label = getres(341);
  auto wrt = [&](const std::string& s) {
    mbprogress->wrt(c.x + 2 + static_cast<int>(label.size()), c.y + 6, s);
  };
  mbprogress->wrt(c.x + 2, c.y + 6, label);
  int32_t n = 0;
  size_t i = 0;
  // Past the end this yields empty strings, so a record cut short gives empty fields instead of
  // reading beyond the list.
  auto next = [&]() { return i < lines.size() ? lines[i++] : std::string(); };
  while (i < lines.size()) {
    const std::string kind = next();
    if (kind != "cancel" && kind != "supersedes") continue;  // a damaged record: resynchronise
    ++n;
    // With three records the display goes through 33, 66 and 100 %.
    wrt(strs(records ? n * 100 / records : 100) + "%");
    if (kind == "cancel") {
      const int32_t rec = ival(next());
      std::string id = next();
      // The two declarators are evaluated in order, which matches the order in the file. Calling
      // next() directly in the argument list below would leave that order open.
      const std::string abs = next(), sender = next();
      bearbeitemsg(id, abs, sender, true, rec);
    } else {
      std::string id = next();
      const std::string abs = next(), sender = next();
      bearbeitemsg(id, abs, sender, false, 0);
    }
  }
  dbflush(mbase);
  wrt(getres2(324, 7));
}

// --- receipts ---------------------------------------------------------------

std::string getboxadresse(const std::string& box)
{
  std::string r;
  // Kept apart from the address, since a known server may yield an empty one. Error 109 is shown
  // only for an unknown server; ownmessage stops on an empty address in both cases.
  bool found = false;
  withtable("BOXEN", [&](DB d) {
    dbseek(d, 1, up(box));
    if (dbfound()) {
      found = true;
      r = computeuseraddress(d);
    }
  });
  if (!found) rfehler1(109, box);
  return r;
}

void empfang_bestaetigen(const std::string& box)
{
  const bool automatic = !box.empty();
  const std::string brett = dbreadstrn(mbase, mb_brett);
  const char code = brett.empty() ? 0 : brett[0];
  // Only the user's command is limited to these kinds of board; an automatic receipt has already
  // passed the checks in testcontrolmessage.
  if (!automatic && code != '1' && code != 'A' && code != 'U') {
    rfehler(307);
    return;
  }
  THeader hd;
  int32_t hds = 0;
  std::vector<std::string> t;
  t.push_back("## " + getres2(337, automatic ? 1 : 2) + " " + kProduct + " " + kVersion);
  t.push_back("## " + getres2(337, 3));
  t.emplace_back();
  if (!automatic && code == 'A' && seekboard(brett))
    t.push_back(getres2(337, 4) + dbreadstrn(bbase, bb_brettname).substr(1));
  readheader(hd, hds, false);
  t.push_back(getres2(337, 5) + "<" + hd.msgid + ">");
  const std::string od = longdat(dbreadintn(mbase, mb_origdatum));
  t.push_back(getres2(337, 6) + fdat(od) + ", " + ftime(od));
  t.push_back(reps(getres2(337, 7), strs(dbreadintn(mbase, mb_groesse))));
  {
    const std::string label = getres2(337, 8);
    const int ll = static_cast<int>(label.size());
    // Width left beside the label, at least 1. With a label of 10 characters w is 68, and a path
    // of 69 or more is broken after the last "!" within its first 68 characters, or hard at 68
    // when there is none. Later lines are indented by the width of the label.
    const int w = std::max(1, 78 - ll);
    std::string p = hd.pfad;
    bool firstline = true;
    // The second condition ends the loop when the label is so long that 79 - ll is no longer
    // positive. Each round removes at least one character.
    while (static_cast<int>(p.size()) >= 79 - ll && static_cast<int>(p.size()) > w) {
      size_t cut = static_cast<size_t>(w);
      const size_t bang = p.substr(0, w).rfind('!');
      if (bang != std::string::npos) cut = bang + 1;
      t.push_back((firstline ? label : std::string(ll, ' ')) + p.substr(0, cut));
      p.erase(0, cut);
      firstline = false;
    }
    t.push_back((firstline ? label : std::string(ll, ' ')) + p);
  }
  if (automatic && existf(ownpath + "EMPFBEST.DWS")) {
    t.emplace_back();
    t.push_back("-- ");
    for (const std::string& l : readlines(ownpath + "EMPFBEST.DWS")) t.push_back(l);
  }

  std::string betreff = hd.betreff;
  const std::string& k = empfbkennung;
  // The marker can stand before or behind a coding prefix, so it is removed both before and after
  // the prefix: "QPC:", the marker and "Hello" become "E: Hello". Without this the receipt's
  // subject would carry the marker along.
  if (!k.empty() && betreff.starts_with(k)) betreff.erase(0, k.size());
  if (betreff.starts_with("QPC:") || betreff.starts_with("DES:")) betreff.erase(0, 4);
  if (!k.empty() && betreff.starts_with(k)) betreff.erase(0, k.size());
  betreff = betreff.empty() ? std::string("E:") : "E: " + betreff;

  std::string empf = !hd.empfbestto.empty() ? hd.empfbestto : !hd.replyto.empty() ? hd.replyto : hd.wab;
  const size_t at = empf.find('@');
  if (empf.empty() || at == std::string::npos || empf.find('.', at) == std::string::npos) empf = hd.absender;

  // Without a usable address there is no receipt and no error box. The check comes before the
  // temporary file is created, so nothing is left behind.
  if (empf.find('@') == std::string::npos) return;
  const std::string fn = tempfile(temppath);
  if (fn.empty()) return;
  if (!writelines(fn, t, false)) {
    _era(fn);
    return;
  }
  SendRequest a;
  a.forcebox = box;
  a.bezug = hd.msgid;
  a.orgref = hd.org_msgid;
  a.beznet = static_cast<int8_t>(hd.netztyp);
  if (ntismaus(hd.netztyp)) a.replypath = hd.pfad;
  a.pmreply = code == 'A';
  a.isebest = true;
  a.pm = true;
  a.datei = fn;
  a.is_temp = true;
  a.empfaenger = empf;
  a.betreff = betreff;
  a.sendflags = 2;
  dosend(std::move(a));
}

// --- cancel and supersede of own messages -----------------------------------

namespace {

// The server of the current message, the user's address there and its
// header with all recipients; false (after any error box) when the command
// cannot go on.
bool ownmessage(THeader& hd, std::string& box, std::string& adr, int errnr, const char* who)
{
  const std::string brett = dbreadstrn(mbase, mb_brett);
  hd.Clear();
  int32_t hds = 0;
  readheader(hd, hds, false, 1);
  const bool headerok = hds > 1;
  // Rows of a 'U' board find their server through the user entry of the first recipient, others
  // through their board. A missing entry ends the command without an error box.
  if (!brett.empty() && brett[0] == 'U') {
    const std::string first = hd.GetFirstEmpfaenger();
    dbseek(ubase, 1, up(first));
    if (!dbfound()) return false;
    box = dbreadstrn(ubase, ub_pollbox);
  } else {
    if (!seekboard(brett)) return false;
    box = dbreadstrn(bbase, bb_pollbox);
  }
  log(std::string(who) + ",  FirstChar(_brett)<>U, box:" + box, 4);
  adr = getboxadresse(box);
  log(std::string(who) + ",  adr:" + adr, 4);
  if (adr.empty()) return false;
  // Ownership follows from either sender field, or from flag 0x100 of the row, which counts even
  // when the header cannot be read. When neither holds, the error box appears only if the header
  // was readable.
  const bool own = (headerok && (stricmp(hd.absender, adr) || stricmp(hd.wab, adr))) ||
                   (dbreadintn(mbase, mb_flags) & 0x100);
  if (!own) {
    if (headerok) rfehler(errnr);
    return false;
  }
  return true;
}

}  // namespace

void cancelmessage()
{
  log("---- CancelMessage, Start", 4);
  if (dbreadintn(mbase, mb_unversandt) & 1) {
    rfehler(439);
    return;
  }
  const std::string brett = dbreadstrn(mbase, mb_brett);
  const uint8_t nt = mbnetztyp();
  // Outside the 'A' boards a cancel is possible only in nets that can cancel private messages.
  if ((brett.empty() || brett[0] != 'A') && !ntcancelpm(nt)) {
    rfehler(311);
    return;
  }
  if (!ntcancel(nt)) {
    rfehler(314);
    return;
  }
  THeader hd;
  std::string box, adr;
  if (!ownmessage(hd, box, adr, 312, "CancelMessage")) return;
  SendRequest a;
  a.bezug = hd.msgid;
  a.beznet = static_cast<int8_t>(nt);
  a.controlmsg = true;
  a.is_temp = false;
  a.dwid = true;
  a.sendflags = 2;
  switch (nt) {
    case nt_uucp:
    case nt_client:
    case nt_nntp: {
      log("CancelMessage, nt_NNTP, nt_UUCP, nt_Client, hdp.Empfaenger.Count:" + strs(static_cast<int32_t>(hd.empfaenger.size())), 4);
      const std::string first = hd.empfaenger.empty() ? std::string() : hd.empfaenger.front();
      // The first recipient goes into empfaenger and only the rest into the list, so that none is
      // addressed twice. Recipients x, y, z become "Ax" with the list y, z; the ZConnect case
      // below sends a bare "A" with the list x, y, z.
      if (hd.empfaenger.size() > 1) a.sendempflist.assign(hd.empfaenger.begin() + 1, hd.empfaenger.end());
      log("CancelMessage, nt_NNTP, nt_UUCP, nt_Client, calling DoSend with A" + first, 4);
      a.pm = false;
      a.datei = "CANCEL.DWS";
      a.empfaenger = "A" + first;
      a.betreff = "cancel <" + hd.msgid + ">";
      dosend(std::move(a));
      break;
    }
    // MausTausch has no cancel message here. A private command with the id and "BX" goes to the
    // server instead, in a request of its own, so the fields prepared in a are not used.
    case nt_maus: {
      const std::string fn = tempfile(temppath);
      if (fn.empty()) return;
      if (!writelines(fn, {"#" + hd.msgid, "BX"}, false)) {
        _era(fn);
        return;
      }
      SendRequest m;
      m.pm = true;
      m.datei = fn;
      m.is_temp = true;
      m.empfaenger = "MAUS@" + box;
      m.betreff = "<Maus-Direct-Command>";
      m.sendflags = 2;
      dosend(std::move(m));
      break;
    }
    case nt_zconnect:
      a.sendempflist = hd.empfaenger;
      log("CancelMessage, nt_ZConnect, calling DoSend with A", 4);
      a.pm = false;
      a.datei = "CANCEL.DWS";
      a.empfaenger = "A";
      a.betreff = "cancel <" + hd.msgid + ">";
      dosend(std::move(a));
      break;
    default: break;
  }
}

void ersetzemessage()
{
  log("---- ErsetzeMessage, Start", 4);
  if (dbreadintn(mbase, mb_unversandt) & 1) {
    rfehler(447);
    return;
  }
  const std::string brett = dbreadstrn(mbase, mb_brett);
  log("ErsetzeMessage, _Brett:" + brett, 4);
  if (brett.empty() || brett[0] != 'A') {
    rfehler(317);
    return;
  }
  const uint8_t nt = mbnetztyp();
  if (!ntersetzen(nt)) {
    rfehler(318);
    return;
  }
  // The send data points at the old header; the call record keeps it.
  auto orghd = std::make_shared<THeader>();
  THeader& hd = *orghd;
  std::string box, adr;
  if (!ownmessage(hd, box, adr, 319, "ErsetzeMessage")) return;
  const std::string fn = tempfile(temppath);
  if (fn.empty()) return;
  extract_msg(xmText, "", fn, false, xdNone);

  SendRequest a;
  // The last reference is the message the old one answered, so the replacement keeps the same
  // place in the thread. The id of the old message travels separately in sdata.ersetzt.
  a.bezug = hd.references.empty() ? std::string() : hd.references.back();
  a.beznet = static_cast<int8_t>(nt);
  TSendUUData sdata;
  sdata.ersetzt = hd.msgid;
  sdata.orghdp = &hd;
  const std::string first = hd.empfaenger.empty() ? std::string() : hd.empfaenger.front();
  if (hd.empfaenger.size() > 1) a.sendempflist.assign(hd.empfaenger.begin() + 1, hd.empfaenger.end());
  const bool multipart = !hd.boundary.empty() && low(hd.mime.ctype).starts_with("multipart/");
  log("ErsetzeMessage, FirstEmpfaenger:" + first, 4);
  log("ErsetzeMessage, _bezug:" + a.bezug, 4);
  log("ErsetzeMessage, _betreff:" + hd.betreff, 4);
  log("ErsetzeMessage, sData.ersetzt:" + sdata.ersetzt, 4);
  log("ErsetzeMessage, calling DoSend with A+empf:A" + first, 4);
  a.pm = false;
  a.datei = fn;
  a.is_temp = false;
  a.empfaenger = "A" + first;
  a.betreff = hd.betreff;
  a.edit = true;
  a.sendbox = true;
  a.dwid = true;
  a.sdata = sdata;
  // sdata holds just a raw pointer to the header. The request must carry this owner along, or the
  // pointer would dangle once this function returns and a recorded request is looked at.
  a.orghd = orghd;
  a.sendflags = multipart ? 0x2000 : 0;
  dosend(std::move(a));
}

namespace {

// Constructed at program start, which registers resetcontrol without a call from elsewhere in this
// code.
const ResetRegistration registeredreset{"msgbase/control", resetcontrol};

}  // namespace

}  // namespace dunrik
