/*
 * Works out the recipients of a private answer and asks for the mode that governs this.
 * doreplytoall fills an Answer from the current message, puts in representative addresses, cleans
 * the candidates and then tests the bits of rtamode to see whether the pick list opens.
 * getempfaenger runs that list in a loop, restoring the candidates each round, and passes a reply
 * to several through checkempf. The user-table searches move the record position of ubase, and
 * later reads depend on it, so a search and the read of its result must stay together.
 */
#include "send/replyall.h"

#include <algorithm>
#include <memory>

#include "app/boxes.h"
#include "app/config.h"
#include "base/debug.h"
#include "base/numfmt.h"
#include "base/resets.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "database/dbtable.h"
#include "msgbase/addresses.h"
#include "msgbase/boxnettype.h"
#include "msgbase/handles.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"
#include "msgbase/boards.h"
#include "msgformat/header.h"
#include "msgformat/nettype.h"
#include "send/senddialog.h"
#include "send/upcalls.h"
#include "ui/boxes.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/helpstack.h"
#include "ui/keys.h"
#include "ui/lister.h"
#include "ui/screenoutput.h"

namespace dunrik::send {

namespace {

constexpr int kTexts = 476;       // labels 1..9, title 4, option lines 10 and 11
constexpr int kUnknownAsk = 2740;  // unknown recipients: text and buttons
constexpr int kModeAsk = 2750;     // the start-up question
constexpr int kErrNoMarks = 743, kErrNoMarkedAddress = 746, kErrAllTakenOut = 747;
constexpr std::uint16_t kHelpPick = 3000, kHelpUnknown = 3001;

// Compares without regard to case, umlauts of code page 437 included. Two empty strings count as
// equal.
bool sameci(const std::string& a, const std::string& b) { return upper437(a) == upper437(b); }

// Splits at spaces and drops empty pieces, so "a  b " gives just a and b.
std::vector<std::string> words(const std::string& s)
{
  std::vector<std::string> r;
  std::size_t p = 0;
  while (p < s.size()) {
    const std::size_t b = s.find(' ', p);
    const std::string w = s.substr(p, b == std::string::npos ? std::string::npos : b - p);
    if (!w.empty()) r.push_back(w);
    if (b == std::string::npos) break;
    p = b + 1;
  }
  return r;
}

// The own address of one BOXEN row by its net type's address class.
std::string boxaddress(DB d)
{
  const auto nt = static_cast<std::uint8_t>(dbreadint(d, "netztyp"));
  const std::string user = dbreadstr(d, "username"), point = dbreadstr(d, "pointname");
  const std::string domain = dbreadstr(d, "domain"), box = dbreadstr(d, "boxname");
  const std::string email = dbreadstr(d, "email");
  // With this bit set the point name and the box name change places in the built addresses: class
  // 5 takes the point instead of the box, class 6 the box with its server domain instead of the
  // point with the stored domain.
  const bool aliaspt = dbreadint(d, "script") & 4;
  switch (ntdomaintype(nt)) {
    case 5: return user + "@" + (aliaspt ? point : box) + domain;
    case 6:
      if (!email.empty()) return email;
      return user + "@" + (aliaspt ? box + ntserverdomain(box) : point + domain);
    case 8: return email;
    // No address for other classes; geteigeneadressen leaves empty strings out of the set.
    default: return "";
  }
}

// The state of one answer: the header's sender fields, what was found out
// about them, and the candidates.
struct Answer {
  THeader hd;
  OwnAddresses own;
  RtaList list;
  bool absunbekannt = false, replyunbekannt = false, wabunbekannt = false, oabunbekannt = false;
  std::string empf;  // the main recipient
  bool rta = false;  // reply to all chosen

  // Unknown users among the main recipient and the further ones.
  int unknowncount() const
  {
    int n = isuserunbekannt(empf) ? 1 : 0;
    for (const RtaEmpfaenger& e : list)
      if (e.rtaempf && e.userunbekannt) ++n;
    return n;
  }
};

// The candidates: representatives in, then the sender fields' own.
void checkvertreteradressen(Answer& a)
{
  // getvertreter overwrites the address in place. This has to happen before checklist, which must
  // compare and merge the addresses that will really be written to: two recipients with the same
  // representative become one candidate.
  for (RtaEmpfaenger& e : a.list) e.vertreter = getvertreter(e.empf);
  getvertreter(a.hd.absender);
  // Asked after the replacement, so the flag speaks of the representative and not of the address
  // in the header.
  a.absunbekannt = isuserunbekannt(a.hd.absender);
  getvertreter(a.hd.replyto);
  a.replyunbekannt = isuserunbekannt(a.hd.replyto);
  getvertreter(a.hd.wab);
  a.wabunbekannt = isuserunbekannt(a.hd.wab);
  getvertreter(a.hd.oab);
  a.oabunbekannt = isuserunbekannt(a.hd.oab);
}

// Cleans the candidates against the sender fields, and those against each
// other: an address that stands in several fields (a recipient who is
// also a copy) is offered and answered once, where it first appears.
void checklist(Answer& a)
{
  THeader& h = a.hd;
  auto senderfield = [&h](const std::string& s) {
    return sameci(s, h.absender) || sameci(s, h.replyto) || sameci(s, h.wab) || sameci(s, h.oab);
  };
  std::set<std::string> seen;
  // i moves on only when an entry stays; after an erase the next candidate already stands at i.
  for (std::size_t i = 0; i < a.list.size();) {
    RtaEmpfaenger& e = a.list[i];
    // Whatever follows the first space, such as a real name behind the address, is cut off before
    // the comparisons.
    const std::size_t b = e.empf.find(' ');
    if (b != std::string::npos) e.empf.resize(b);
    // The insert into seen stands last, so only an address that passed the other tests is
    // remembered. The key is upper-cased: a second spelling that differs in case alone is a repeat
    // and goes.
    if (senderfield(e.empf) || e.empf.find('@') == std::string::npos || !ismailaddress(e.empf) ||
        !seen.insert(upper437(e.empf)).second) {
      a.list.erase(a.list.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    // An own address stays in the list with rtaempf false. Code that picks recipients from the
    // list therefore has to test rtaempf.
    e.rtaempf = !eigeneadresse(a.own, e.empf);
    e.userunbekannt = isuserunbekannt(e.empf);
    ++i;
  }
  // Of equal sender fields one survives, and the order decides which: wab yields to all others,
  // oab to replyto and absender, replyto to absender. If wab, oab and replyto are equal but differ
  // from absender, replyto is the one that stays.
  if (sameci(h.wab, h.oab) || sameci(h.wab, h.replyto) || sameci(h.wab, h.absender)) h.wab.clear();
  if (sameci(h.oab, h.replyto) || sameci(h.oab, h.absender)) h.oab.clear();
  if (sameci(h.replyto, h.absender)) h.replyto.clear();
}

// The server unknown recipients are created with: the board's or private
// partner's server, else the default one.
std::string proposedbox()
{
  // The first character of the board key tells the kind: A or 1 leads to a board, found by the
  // four bytes behind it, and U to a private partner, found through the first recipient in the
  // header.
  const std::string brett = dbreadnstr(mbase, mb_brett);
  std::string box;
  if (!brett.empty() && (brett[0] == 'A' || brett[0] == '1')) {
    dbseek(bbase, 3, brett.substr(1, 4));
    if (dbfound()) box = dbreadnstr(bbase, bb_pollbox);
  } else if (!brett.empty() && brett[0] == 'U') {
    THeader hd;
    std::int32_t hds = 0;
    readheader(hd, hds, false);
    if (seekuser(hd.GetFirstEmpfaenger())) box = dbreadnstr(ubase, ub_pollbox);
  }
  // Covers a failed search as well as a stored server name that isbox does not accept.
  return isbox(box) ? box : defaultbox;
}

// Fills the first %s with a and the next with b: "%s: %s users" with BOX and 3 becomes "BOX: 3
// users". With a single placeholder b is not used.
std::string replaceplaceholders(std::string text, const std::string& a, const std::string& b)
{
  for (const std::string* v : {&a, &b}) {
    const std::size_t p = text.find("%s");
    if (p == std::string::npos) break;
    text.replace(p, 2, *v);
  }
  return text;
}

// The unknown-recipient check of a reply to all; false sends the user back
// to the pick list.
bool checkempf(Answer& a)
{
  std::string box = proposedbox();
  // Collected once, before the question is repeated, since choosing another server does not change
  // who is unknown. Own addresses are left out by the rtaempf test.
  std::vector<std::string> unknown;
  if (isuserunbekannt(a.empf)) unknown.push_back(a.empf);
  for (const RtaEmpfaenger& e : a.list)
    if (e.rtaempf && e.userunbekannt) unknown.push_back(e.empf);
  if (unknown.empty()) return true;
  for (;;) {
    const std::string text = replaceplaceholders(getres2(kUnknownAsk, 0), box, std::to_string(unknown.size()));
    std::int32_t x = 0, y = 0;
    msgbox(static_cast<std::int32_t>(text.size()) + 4, 5, "", x, y);
    wrt(x + 2, y + 1, text);
    taste t;
    std::int32_t n = 0;
    {
      HelpPage help(kHelpUnknown);
      n = readbutton(x + 2, y + 3, 2, getres2(kUnknownAsk, 1), 1, true, t);
    }
    closebox();
    // Button 3 only changes the server and asks again with the new name in the text; leaving the
    // server list without a choice keeps the old one.
    if (n == 3) {
      const std::string picked = sendlists->pickserver(box);
      if (!picked.empty()) box = picked;
      continue;
    }
    // Nothing has been created up to here, so going back to the pick list leaves the user table as
    // it was.
    if (n == 0 || n == 4) return false;
    if (n == 1 || n == 2) {
      // Buttons 1 and 2 both create every unknown user on the chosen server; 2 also opens the user
      // dialog after each one, once the new record is flushed.
      for (const std::string& u : unknown) {
        addnewuser(u, box);
        dbflush(ubase);
        if (n == 2) sendlists->modiuser(false);
      }
    }
    return true;
  }
}

// Takes the marked addresses out of the further recipients; false (error
// shown) when nothing would be left.
bool markierteadressenentfernen(Answer& a, const std::vector<std::string>& marked)
{
  // Marks without an @ are ignored here, as they cannot be mail recipients.
  std::set<std::string> m;
  for (const std::string& s : marked)
    if (s.find('@') != std::string::npos) m.insert(upper437(s));
  RtaList copy;
  for (const RtaEmpfaenger& e : a.list)
    if (!m.count(upper437(e.empf))) copy.push_back(e);
  // When the main recipient is taken out, the first remaining further one moves up. With main a,
  // further b and c, and marks on a and b, c becomes the main recipient and nobody is left behind
  // it.
  if (m.count(upper437(a.empf))) {
    // Own addresses must go first, or one of them could move up and the answer would go to the
    // user himself.
    copy.erase(std::remove_if(copy.begin(), copy.end(), [](const RtaEmpfaenger& e) { return !e.rtaempf; }),
               copy.end());
    if (copy.empty()) {
      a.empf.clear();
      a.rta = false;
      rfehler(kErrAllTakenOut);
      return false;
    }
    a.empf = copy.front().empf;
    copy.erase(copy.begin());
  }
  a.list = std::move(copy);
  return true;
}

// One line of the pick list and what it stands for.
struct PickLine {
  std::string text;
  std::string adr;  // empty for the two option lines
  bool unknown = false;
};

// The pick list; the main recipient in a.empf ("" after Esc), a.rta when
// the further recipients go along.
void getempfaenger(Answer& a)
{
  const THeader& h = a.hd;
  // The option line needs bit 8 of rtamode, and two further recipients when the user wrote the
  // message himself.
  const bool rtaoption = rtaempfvorhanden(a.list, false, eigeneadresse(a.own, a.empf)) && (rtamode & 8);
  // Choosing by marks shortens or empties a.list, so each new round of the list has to start from
  // this copy.
  const RtaList saved = a.list;

  // The widest label sets the column, so that all addresses begin at the same place.
  std::size_t labelw = 0;
  for (int t : {1, 2, 3, 5, 7, 8, 9}) labelw = std::max(labelw, getres2(kTexts, t).size());
  std::vector<PickLine> lines;
  const std::string rtaline = " " + getres2(kTexts, 10), markline = " " + getres2(kTexts, 11);
  if (rtaoption) lines.push_back({rtaline, "", false});
  lines.push_back({markline, "", false});
  // Lines before this index are options, lines from here on addresses. Each entry of lines is also
  // added to the list box in the same order, so a row number of the box is an index into lines.
  const std::size_t firstadr = lines.size();
  auto addline = [&](const std::string& adr, std::uint8_t typ, bool rtaempf, bool vertreter, bool unknown) {
    std::string label = getres2(kTexts, typ);
    label.resize(labelw, ' ');
    // A star stands for a representative address and brackets for an unknown user; both together
    // give "*(address)".
    std::string marker = vertreter ? (unknown ? "*(" : " *") : (unknown ? " (" : "  ");
    lines.push_back({std::string(1, rtaempf && rtaoption ? '\x07' : ' ') + label + marker + adr + (unknown ? ")" : ""),
                     adr, unknown});
  };
  if (ismailaddress(h.replyto)) addline(h.replyto, rtaReplyTo, !eigeneadresse(a.own, h.replyto), false, a.replyunbekannt);
  // Carries the reply-to-all mark only when there is no reply-to, because that choice below
  // prefers replyto to absender. The two conditions belong together. The line itself is added
  // unconditionally, so at least one address is on offer.
  addline(h.absender, rtaSender, h.replyto.empty() && !eigeneadresse(a.own, h.absender), false, a.absunbekannt);
  if (ismailaddress(h.wab)) addline(h.wab, rtaForwarder, false, false, a.wabunbekannt);
  if (ismailaddress(h.oab)) addline(h.oab, rtaOrigSender, false, false, a.oabunbekannt);
  // The user's own addresses stay among the candidates (not as further
  // recipients) but are not offered.
  for (std::uint8_t typ : {rtaRecipient, rtaOrigRecipient, rtaCopy})
    for (const RtaEmpfaenger& e : a.list)
      if (e.typ == typ && e.rtaempf) addline(e.empf, typ, e.rtaempf, e.vertreter, e.userunbekannt);

  const auto addrlines = static_cast<std::int32_t>(lines.size() - firstadr);
  // As high as the screen's size gives it, at every size.
  const auto box = listbox(63, addrlines + (rtaoption ? 2 : 1), 8, getres2(kTexts, 4));
  TLister& list = *box;
  list.stat.markable = true;
  for (const PickLine& l : lines) list.addline(l.text);
  // Only addresses can be marked.
  list.FOnTestMark = [&](const std::string& line, bool) { return line != rtaline && line != markline; };
  // Opens on the option line when reply to all is the standard, otherwise on the first address.
  list.fstartpos = rtaoption && rtastandard ? 0 : static_cast<std::int32_t>(firstadr);

  HelpPage help(kHelpPick);
  for (;;) {
    a.list = saved;
    a.rta = false;
    if (list.show()) {
      a.empf.clear();
      break;
    }
    if (list.fselline < 0 || list.fselline >= static_cast<std::int32_t>(lines.size())) {
      a.empf.clear();
      break;
    }
    const auto sel = static_cast<std::size_t>(list.fselline);
    std::vector<std::size_t> marks;
    for (std::size_t i = firstadr; i < lines.size(); ++i)
      if (list.getmarked(static_cast<std::int32_t>(i))) marks.push_back(i);
    auto reopen = [&] { list.fstartpos = static_cast<std::int32_t>(firstadr); };
    if (lines[sel].text == rtaline && rtaoption) {
      a.rta = true;
      a.empf = h.replyto.empty() ? h.absender : h.replyto;
      // Together with the reply-to-all line, marks mean exclusion: the marked addresses are taken
      // out. With the line for marked addresses they are the recipients themselves.
      if (!marks.empty()) {
        std::vector<std::string> m;
        for (std::size_t i : marks) m.push_back(lines[i].adr);
        if (!markierteadressenentfernen(a, m)) {
          list.fstartpos = list.fselline;
          continue;
        }
      }
    } else if (lines[sel].text == markline && sel < firstadr) {
      if (marks.empty()) {
        rfehler(kErrNoMarks);
        reopen();
        continue;
      }
      a.list.clear();
      // The first mark becomes the main recipient and the rest go along. If the first has no @,
      // the next one that has takes its place: marks on X, b@c and d@e give b@c as main and d@e as
      // further recipient.
      a.empf = lines[marks[0]].adr;
      if (a.empf.find('@') == std::string::npos) a.empf.clear();
      for (std::size_t k = 1; k < marks.size(); ++k) {
        const PickLine& l = lines[marks[k]];
        if (l.adr.find('@') == std::string::npos) continue;
        if (a.empf.empty())
          a.empf = l.adr;
        else
          a.list.push_back({l.adr, true, false, l.unknown, rtaCopy});
      }
      a.rta = true;
      if (a.empf.empty()) {
        rfehler(kErrNoMarkedAddress);
        reopen();
        continue;
      }
    } else {
      // A single address leaves a.rta false, so it skips checkempf and hands no further recipients
      // back.
      a.empf = lines[sel].adr;
      a.list.clear();
      break;
    }
    // After a refusal the list opens again on the line just chosen, with the marks read afresh.
    if (a.rta && !checkempf(a)) {
      list.fstartpos = list.fselline;
      continue;
    }
    break;
  }
  boxes::closebox();
}

}  // namespace

OwnAddresses geteigeneadressen()
{
  // Read first because an exclusion beats every source: server addresses, their reply-to and the
  // extra addresses of the settings all pass through insert, which tests it.
  std::set<std::string> excl;
  for (const std::string& w : words(rtanoownaddresses))
    if (ismailaddress(w)) excl.insert(upper437(w));
  OwnAddresses own;
  auto insert = [&](std::string s) {
    if (s.size() > 90) s.resize(90);
    s = upper437(s);
    if (!s.empty() && !excl.count(s)) own.insert(s);
  };
  withtable("BOXEN", [&](DB d) {
    // Physical record numbers start at 1 and include deleted rows, which have to be skipped by
    // hand.
    for (std::int32_t r = 1; r <= dbphysrecs(d); ++r) {
      if (dbdeleted(d, r)) continue;
      dbgo(d, r);
      // An IMAP server delivers mail that is answered as internet mail: its
      // address is the user's own as well.
      const std::int32_t nt = dbreadint(d, "netztyp");
      if (!ntreplytoall(nt) && (nt & 0xff) != nt_imap) continue;
      insert(boxaddress(d));
      insert(dbreadstr(d, "replyto"));
    }
  });
  for (const std::string& w : words(rtaownaddresses))
    if (ismailaddress(w)) insert(w);
  return own;
}

bool eigeneadresse(const OwnAddresses& own, const std::string& adr) { return own.count(upper437(adr)) > 0; }

bool isuserunbekannt(const std::string& user)
{
  // An absent field is not an unknown user; otherwise an empty reply-to would be flagged.
  if (user.empty()) return false;
  return !seekuser(user);
}

bool getvertreter(std::string& adr)
{
  if (adr.empty()) return false;
  if (!seekuser(adr)) return false;
  // Reads from the record that seekuser has just found. Only one step is taken: a representative
  // who has a representative is not followed further.
  const std::string v = dbreadxstr(ubase, "adresse");
  if (v.empty()) return false;
  adr = v;
  return true;
}

bool rtaempfvorhanden(const RtaList& list, bool one, bool senderown)
{
  // With one further recipient and an own sender, the call with one gives true and the call
  // without it false; from two on both give true.
  const auto n = std::count_if(list.begin(), list.end(), [](const RtaEmpfaenger& e) { return e.rtaempf; });
  if (one) return n >= 1;
  return n >= 1 && (!senderown || n >= 2);
}

void doreplytoall(bool& brk, bool& adresseausgewaehlt, std::string& empf, std::string& realname,
                  std::vector<std::string>& more)
{
  brk = false;
  // The browser's board and user tables stay where they stand.
  KeepPosition keepboard(bbase), keepuser(ubase);
  Answer a;
  a.own = geteigeneadressen();
  a.empf = dbreadnstr(mbase, mb_absender);
  const auto nt = static_cast<std::uint8_t>(dbreadintn(mbase, mb_netztyp) & 0xff);
  // realname keeps the caller's value when the net type sends no real names.
  if (ntrealname(nt)) realname = dbreadnstr(mbase, mb_name);
  std::int32_t hds = 0;
  readheader(a.hd, hds, false, 127);
  auto addlist = [&a](const TStringList& l, std::uint8_t typ) {
    for (const std::string& s : l)
      if (!s.empty()) a.list.push_back({s, false, false, false, typ});
  };
  addlist(a.hd.empfaenger, rtaRecipient);
  addlist(a.hd.oem, rtaOrigRecipient);
  addlist(a.hd.kopien, rtaCopy);
  // Without bits 4, 8 or 64 the further recipients play no part in the answer, so they are dropped
  // before each would be looked up in the user table.
  if (!(rtamode & (4 | 8 | 64))) a.list.clear();
  checkvertreteradressen(a);
  checklist(a);
  const bool senderown = eigeneadresse(a.own, a.empf);
  const THeader& h = a.hd;
  bool open = false;
  if (rtamode != 0) {
    // Each bit opens the list for its own reason: 2 for a differing reply-to, 1 for a forwarder, 4
    // for any further recipient, 8 for a possible reply to all, and 64 in every case. If none
    // applies, the message's sender is answered without a question.
    open = ((rtamode & 2) && ismailaddress(h.replyto) && !sameci(h.replyto, h.absender)) ||
           ((rtamode & 1) && ismailaddress(h.wab)) || ((rtamode & 4) && rtaempfvorhanden(a.list, true, senderown)) ||
           ((rtamode & 8) && rtaempfvorhanden(a.list, false, senderown)) || (rtamode & 64);
  }
  if (open) {
    getempfaenger(a);
    adresseausgewaehlt = true;
  }
  empf = a.empf;
  // Addresses are appended to more without clearing it, so what the caller had in it stays.
  if (open && a.rta && !a.empf.empty())
    for (const RtaEmpfaenger& e : a.list)
      if (e.rtaempf) more.push_back(e.empf);
  debuglog("replytoall", "answer to " + empf + ", " + std::to_string(more.size()) + " more", 4);
}

void askrta(bool dwstart)
{
  bool used = false;
  for (int nt : {2, 40, 41, 50, 51, 52}) used = used || ntused[static_cast<std::size_t>(nt)] > 0;
  // The question is due only when a listed net type is in use, bit 128 is set and this is not a
  // first start.
  if (!(used && (rtamode & 128) && !dwfirststart)) {
    // A first start never asks later: the mode it takes is kept at once.
    if (dwfirststart) {
      rtamode = 13;
      if (dwstart) cfgsave();
    }
    return;
  }
  // The first text holds the number of lines; the limits keep the box between 6 and 20 rows high.
  const int n = std::clamp(ival(getres2(kModeAsk, 0)), 1, 15);
  std::int32_t x = 0, y = 0;
  msgbox(64, n + 5, "", x, y);
  const BoxColours c = boxcolours();
  for (int i = 1; i <= n; ++i) {
    const std::string line = getres2(kModeAsk, i);
    bool high = false;
    std::int32_t col = x + 3;
    std::size_t p = 0;
    // A star switches the highlight and takes no column itself: "a *b* c" writes "a " plain, "b"
    // high and " c" plain. The comparison with <= lets an empty line, or one ending in a star,
    // pass through once more and leave by the break.
    while (p <= line.size()) {
      const std::size_t star = line.find('*', p);
      const std::string part = line.substr(p, star == std::string::npos ? std::string::npos : star - p);
      attrtxt(high ? c.mboxhigh : c.mbox);
      wrt(col, y + i, part);
      col += static_cast<std::int32_t>(part.size());
      if (star == std::string::npos) break;
      high = !high;
      p = star + 1;
    }
  }
  attrtxt(c.mbox);
  taste t;
  const std::int32_t answer = readbutton(x + 44, y + n + 2, 2, getres2(kModeAsk, 20), 1, true, t);
  closebox();
  freeres();
  // 13 is 8+4+1 and 15 adds bit 2 for the reply-to; 3 leaves only reply-to and forwarder, and 0
  // never opens the list. None of them contains 128, so the question is not put again.
  if (answer == 1)
    rtamode = askreplyto ? 15 : 13;
  else
    rtamode = askreplyto ? 3 : 0;
  if (dwstart)
    cfgsave();
  else
    globalmodified();
}

}  // namespace dunrik::send
