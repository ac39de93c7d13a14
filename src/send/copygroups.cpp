/*
 * Finds the server and net type of each recipient, orders the list so that recipients who can
 * share a message stand side by side, and hands the groups out one after another. Position 0 of
 * ccm describes the main recipient, whose name is in sendstate.empfaenger; from position 1 on, cc
 * and ccm run in parallel and must be moved together. testxpostings is the centre: the routines
 * that change servers or recipients call it to rebuild the groups. The sender then takes
 * ccm[0].cpanz as the size of the current group and calls nextcopygroup after each one.
 */
#include "send/copygroups.h"

#include <algorithm>
#include <set>
#include <utility>

#include "base/debug.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/schema.h"
#include "msgbase/boards.h"
#include "msgformat/nettype.h"
#include "send/dosend.h"

namespace dunrik::send {

namespace {

const char* const kBadge = "dwsendmessage";
void log(const std::string& s) { debuglog(kBadge, s, 4); }

SendState& st() { return sendstate; }

std::int32_t first = 1;  // first position the sort may move

// Net type of a server in BOXEN; 0 for an unknown (or no) server.
std::uint8_t lookupnt(const std::string& server)
{
  // The preset 0 is what remains when the seek fails.
  std::uint8_t nt = 0;
  withtable("BOXEN", [&](DB d) {
    dbseek(d, 1, upper437(server));
    if (dbfound()) nt = static_cast<std::uint8_t>(dbreadint(d, "netztyp"));
  });
  return nt;
}

// Reads the row on which bbase currently stands, so a successful board seek has to come directly
// before the call. getusernt depends on ubase in the same way.
std::uint8_t getbrettnt()
{
  const std::string server = dbreadstr(bbase, "pollbox");
  log("getBrettNT");
  log("getBrettNT, calling dbOpen(BoxenFile) for server:<" + server + ">");
  return lookupnt(server);
}

std::uint8_t getusernt()
{
  const std::string server = dbreadstr(ubase, "pollbox");
  log("getUserNT");
  log("getUserNT, calling dbOpen(BoxenFile) for server:<" + server + ">");
  return lookupnt(server);
}

// Server names in ccm hold at most 20 characters, the width indexstr reserves for them in the sort
// key.
std::string cut20(std::string s)
{
  if (s.size() > 20) s.resize(20);
  return s;
}

// Pulls all recipients on the main recipient's server to the front, since only neighbours can form
// a group with position 0. Servers A B A C A at positions 0 to 4 become A A A B C, and first
// becomes 3, so that the sort leaves the front run alone.
void collectfirstserver()
{
  SendState& s = st();
  const std::string& srv = s.ccm[0].server;
  std::int32_t p2 = 1;
  while (p2 <= s.cc_anz && s.ccm[p2].server == srv) ++p2;
  for (std::int32_t i = p2; i <= s.cc_anz; ++i) {
    if (s.ccm[i].server != srv) continue;
    // A rotation, unlike a swap, keeps the order of the entries it passes over. Both arrays get
    // the same one, or names and descriptions would no longer match.
    std::rotate(s.cc.begin() + p2, s.cc.begin() + i, s.cc.begin() + i + 1);
    std::rotate(s.ccm.begin() + p2, s.ccm.begin() + i, s.ccm.begin() + i + 1);
    ++p2;
  }
  first = p2;
}

// The sort key: entries without encode come first, then order by server, then boards before users.
// Padding the server to a fixed width keeps the last byte at the same place in each key.
std::string indexstr(const ccmore& m)
{
  std::string k(1, static_cast<char>(m.encode ? 1 : 0));
  std::string srv = m.server;
  srv.resize(20, ' ');
  return k + srv + static_cast<char>(m.ccpm ? 1 : 0);
}

void sortforserver_pm()
{
  SendState& s = st();
  if (first >= s.cc_anz) return;
  std::vector<std::pair<std::string, ccmore>> run;
  for (std::int32_t i = first; i <= s.cc_anz; ++i) run.emplace_back(s.cc[i], s.ccm[i]);
  // Being stable, the sort leaves recipients with equal keys in the order they had in the list.
  std::stable_sort(run.begin(), run.end(),
                   [](const auto& a, const auto& b) { return indexstr(a.second) < indexstr(b.second); });
  for (std::int32_t i = first; i <= s.cc_anz; ++i) std::tie(s.cc[i], s.ccm[i]) = run[i - first];
}

// Looks a server up once per run of neighbours that share it, so it belongs after the sort. With a
// distribution list in the main place, position 0 is no real recipient and is skipped.
void readservernts()
{
  SendState& s = st();
  log("ReadServerNTs, calling dbOpen(BoxenFile)");
  withtable("BOXEN", [&](DB d) {
    std::int32_t i = s.verteiler ? 1 : 0;
    while (i <= s.cc_anz) {
      std::uint8_t nt = 0;
      dbseek(d, 1, upper437(s.ccm[i].server));
      if (dbfound()) nt = static_cast<std::uint8_t>(dbreadint(d, "netztyp"));
      const std::string srv = s.ccm[i].server;
      while (i <= s.cc_anz && s.ccm[i].server == srv) s.ccm[i++].ccnt = nt;
    }
  });
}

// Stores in the first entry of each run how many recipients share its message. Entries marked
// encode, or on a net type that allows no shared message of their kind, stay single with cpanz 0.
// Needs ccnt filled in and the list sorted.
void findxposts()
{
  SendState& s = st();
  bool shown = false;
  std::int32_t i = s.verteiler ? 1 : 0;
  while (i <= s.cc_anz) {
    const ccmore& h = s.ccm[i];
    if ((h.ccpm && !ntcrosspm(h.ccnt)) || (!h.ccpm && !ntcrossam(h.ccnt)) || h.encode) {
      ++i;
      continue;
    }
    std::int32_t j = i + 1;
    while (j <= s.cc_anz && s.ccm[j].server == h.server && s.ccm[j].ccpm == h.ccpm && !s.ccm[j].encode) ++j;
    // The count includes the entry itself. Of 60 users on one server the first gets cpanz 50, and
    // the other 10 remain in the list without a count from this pass.
    if (j - i > 1) s.ccm[i].cpanz = static_cast<std::int8_t>(std::min(j - i, h.ccpm ? maxpmgroup : maxboardgroup));
    if (!h.ccpm && j - i > maxboardgroup) {
      if (!shown) rfehler1(632, std::to_string(maxboardgroup));
      shown = true;
      // Boards beyond the limit leave the list. With 18 boards from position 2 on, j is 20, keep
      // 17 and drop 3: the entries from 20 on move down to 17, where the search goes on.
      const std::int32_t keep = i + maxboardgroup, drop = j - keep;
      cc_move(j, keep, s.cc_anz - j + 1);
      std::move(s.ccm.begin() + j, s.ccm.begin() + s.cc_anz + 1, s.ccm.begin() + keep);
      s.cc_anz -= drop;
      for (std::int32_t k = s.cc_anz + 1; k <= ccmaxanz; ++k) {
        s.cc[k].clear();
        s.ccm[k] = ccmore{};
      }
      j = keep;
    }
    i = j;
  }
}

// Every recipient once: an entry that repeats the main recipient or an
// earlier entry (compared without regard to case) leaves the list, so
// that no one gets the message twice. The name of a distribution list in
// the main place stands for its members and takes no part.
void mergeduplicates()
{
  SendState& s = st();
  std::set<std::string> seen;
  // The main board carries a type letter that the entries of cc lack; it is cut off so that the
  // two forms compare equal.
  if (!s.verteiler && !s.empfaenger.empty()) seen.insert(upper437(s.pm ? s.empfaenger : s.empfaenger.substr(1)));
  std::int32_t n = 0;
  for (std::int32_t i = 1; i <= s.cc_anz; ++i) {
    if (!seen.insert(upper437(s.cc[i])).second) {
      log("MergeRecipients, dropping the repeated <" + s.cc[i] + ">");
      continue;
    }
    // Only cc is closed up here, not ccm. That holds because testxpostings clears and refills ccm
    // right after this call.
    if (++n != i) s.cc[n] = std::move(s.cc[i]);
  }
  for (std::int32_t k = n + 1; k <= s.cc_anz; ++k) s.cc[k].clear();
  s.cc_anz = n;
}

}  // namespace

void readempflist()
{
  SendState& s = st();
  log("ReadEmpflist, SendEmpfList.Count:" + std::to_string(s.sendempflist.size()));
  for (std::size_t k = 0; k < s.sendempflist.size() && s.cc_anz < ccmaxanz; ++k) {
    s.cc[++s.cc_anz] = s.sendempflist[k];
    log("ReadEmpflist, Sendempflist[" + std::to_string(k) + "]: <" + s.sendempflist[k] + ">");
  }
  // Sorting by name first gives the later stable sort by server a fixed order within each group.
  sortccs(s.cc, s.cc_anz);
  testxpostings(true, false);
}

std::uint8_t getforceboxnt()
{
  log("getForceBoxNT, calling dbOpen(BoxenFile) for forcebox:<" + st().forcebox + ">");
  return lookupnt(st().forcebox);
}

// An '@' marks a user, anything else a board. A recipient that is not found keeps an empty server,
// because ccm was cleared before.
void getinf(std::int32_t n, std::string& adr, bool forcedbox, std::uint8_t nt_forcebox)
{
  SendState& s = st();
  ccmore& m = s.ccm[n];
  m.ccpm = adr.find('@') != std::string::npos;
  if (m.ccpm) {
    if (seekuser(adr)) {
      const std::string fwd = dbreadxstr(ubase, "adresse");
      // A forwarding address moves ubase to the row of its user, and dbfound below then answers
      // for this second seek. Server and encode thus come from the user who really gets the mail.
      if (!fwd.empty()) dbseek(ubase, 1, upper437(fwd));
    }
    if (dbfound()) {
      if (!s.forcebox.empty() && forcedbox && ntadrcompatible(nt_forcebox, getusernt()))
        m.server = s.forcebox;
      else
        m.server = dbreadstr(ubase, "pollbox");
      m.encode = userflag(ubase, UserFlag::encode) && dbreadint(ubase, "codierer") != 0;
    }
  } else {
    // The form "+SERVER:/BOARD" names its server itself: "+ALPHA:/X" gives server "ALPHA", and no
    // board row is looked up.
    const std::size_t colon = adr.find(':');
    if (!adr.empty() && adr[0] == '+' && colon != std::string::npos) {
      m.server = adr.substr(1, colon - 1);
      m.nobrett = true;
    } else {
      // An entry of cc begins with "/" and needs the type letter for the index; the main recipient
      // already has it.
      dbseek(bbase, 1, (!adr.empty() && adr[0] == '/' ? "A" : "") + upper437(adr));
      if (dbfound()) {
        if (!s.crosspostbox.empty() && !s.forcebox.empty() && forcedbox &&
            ntadrcompatible(nt_forcebox, getbrettnt()))
          m.server = s.forcebox;
        else
          m.server = dbreadstr(bbase, "pollbox");
      } else if (!s.crosspostbox.empty()) {
        adr = "+" + s.crosspostbox + ":" + adr;
        m.server = s.crosspostbox;
        m.nobrett = true;
      }
    }
  }
  // One common spelling lets the grouping compare servers with a plain ==.
  m.server = cut20(upper437(m.server));
}

// The full pass has a fixed order: duplicates go before positions are described, the sort needs
// the servers, the net types need the sorted runs, and the groups need the net types. Regrouping
// keeps servers and net types and only redoes order and groups.
void testxpostings(bool all, bool forcedbox)
{
  SendState& s = st();
  const std::uint8_t nt_forcebox = getforceboxnt();
  if (all) {
    mergeduplicates();
    const bool wait = s.cc_anz > 10;
    if (wait) rmessage(620);
    for (auto& m : s.ccm) m = ccmore{};
    if (!s.verteiler) getinf(0, s.empfaenger, forcedbox, nt_forcebox);
    for (std::int32_t i = 1; i <= s.cc_anz; ++i) getinf(i, s.cc[i], forcedbox, nt_forcebox);
    first = 1;
    if (!s.verteiler) collectfirstserver();
    sortforserver_pm();
    readservernts();
    findxposts();
    if (wait) closebox();
  } else {
    first = 1;
    for (std::int32_t i = 0; i <= s.cc_anz; ++i) s.ccm[i].cpanz = 0;
    if (!s.verteiler) collectfirstserver();
    sortforserver_pm();
    findxposts();
  }
}

// The comparison uses the servers in ccm, so they must be up to date and determined without the
// forced server.
bool sameserver(const std::string& box)
{
  SendState& s = st();
  std::string own;
  if (seekuser(s.empfaenger)) {
    own = dbreadstr(ubase, "pollbox");
  } else {
    if (seekboardname(s.empfaenger)) own = dbreadstr(bbase, "pollbox");
  }
  if (own.empty() || own != box) return false;
  for (std::int32_t i = 1; i <= s.cc_anz; ++i)
    if (s.ccm[i].server != upper437(own)) return false;
  return true;
}

void checkforcebox()
{
  SendState& s = st();
  log("checkForceBox, forcebox:" + s.forcebox);
  if (!s.forcebox.empty() && s.firststart) {
    // This pass ignores the forced server so that sameserver sees each recipient's own one. The
    // pass at the end applies whatever is left of forcebox.
    testxpostings(true, false);
    if (sameserver(s.forcebox)) s.forcebox.clear();
  }
  testxpostings(true, true);
}

void checkincompatiblent()
{
  SendState& s = st();
  log("checkIncompatibleNT, forcebox: <" + s.forcebox + ">");
  if (s.forcebox.empty() || s.cc_anz <= 0) return;
  std::uint8_t nt = s.ccm[0].ccnt;
  if (ntisznetz(nt)) nt = s.netztyp;
  bool bad = false;
  for (std::int32_t i = 1; i <= s.cc_anz; ++i)
    if (!ntadrcompatible(s.ccm[i].ccnt, nt)) bad = true;
  if (!bad) return;
  s.forcebox.clear();
  if (s.pm) runsetlocalpm();
  testxpostings(true, true);
  // Must be read before ccm is cleared below. The name here is upper case and cut, so the table is
  // asked for the stored spelling.
  s.box = s.ccm[0].server;
  if (s.cc_anz == 0)
    for (auto& m : s.ccm) m = ccmore{};
  log("checkIncompatibleNT, calling dbOpen(BoxenFile), box: <" + s.box + ">");
  withtable("BOXEN", [&](DB d) {
    dbseek(d, 1, upper437(s.box));
    if (dbfound()) {
      s.box = dbreadstr(d, "boxname");
      runloadboxdata(s.box);
    }
  });
}

bool incompatiblents()
{
  const SendState& s = st();
  const std::uint8_t nt = s.ccm[s.verteiler ? 1 : 0].ccnt;
  for (std::int32_t i = 1; i <= s.cc_anz; ++i)
    if (!ntadrcompatible(s.ccm[i].ccnt, nt)) return true;
  return false;
}

// Moves entries from oldbox to newbox: those with nobrett set at oldbox, whose text changes as
// well ("+OLD:/X" becomes "+NEW:/X"), and others whose net type fits newnt.
void korrphantomservers(const std::string& oldbox, const std::string& newbox, std::uint8_t newnt)
{
  SendState& s = st();
  log("KorrPhantomServers, oldbox:" + oldbox + ", newbox:" + newbox);
  bool changed = false;
  for (std::int32_t i = 0; i <= s.cc_anz; ++i) {
    ccmore& m = s.ccm[i];
    if (m.nobrett && m.server == upper437(oldbox)) {
      m.server = cut20(upper437(newbox));
      if (i > 0) {
        const std::size_t colon = s.cc[i].find(':');
        s.cc[i] = "+" + newbox + (colon == std::string::npos ? ":" : s.cc[i].substr(colon));
      }
      changed = true;
    } else if (ntadrcompatible(m.ccnt, newnt)) {
      m.server = cut20(upper437(newbox));
      changed = true;
    }
  }
  // Only regroups: a full pass would look the servers up again and discard the ones just set.
  if (changed) testxpostings(false, true);
}

void removephantomservers()
{
  SendState& s = st();
  log("RemovePhantomServers, cc_anz:" + std::to_string(s.cc_anz));
  for (std::int32_t i = 1; i <= s.cc_anz; ++i) {
    if (!s.ccm[i].nobrett) continue;
    const std::size_t colon = s.cc[i].find(':');
    if (colon != std::string::npos) s.cc[i].erase(0, colon + 1);
  }
}

// Works before and after removephantomservers, because a name without a colon is taken whole.
std::string ohnebox(std::int32_t i)
{
  const SendState& s = st();
  const std::size_t colon = s.cc[i].find(':');
  return "A" + (s.ccm[i].nobrett && colon != std::string::npos ? s.cc[i].substr(colon + 1) : s.cc[i]);
}

// With cpanz 3 and five copies, cc[3] to cc[5] move to 1 to 3, then cc[1] becomes the main
// recipient and two copies remain. cc_count has then grown by 3, the size of the group sent.
bool nextcopygroup()
{
  SendState& s = st();
  const std::int32_t msgcpanz = s.cc_anz == 0 ? 0 : s.ccm[0].cpanz;
  log("DoSend, CCs, msgCPanz:" + std::to_string(msgcpanz));
  if (msgcpanz > 1) {
    // Every entry behind the group moves up, however long the list is.
    cc_move(msgcpanz, 1, ccmaxanz + 1 - msgcpanz);
    // ccm moves one place less than cc because it has a position 0. Afterwards ccm[1] describes
    // cc[1] again, and position 0 is overwritten by the shift further down.
    std::move(s.ccm.begin() + msgcpanz - 1, s.ccm.end(), s.ccm.begin());
    s.cc_anz -= msgcpanz - 1;
    s.cc_count += msgcpanz - 1;
    for (std::int32_t k = s.cc_anz + 1; k <= ccmaxanz; ++k) {
      s.cc[k].clear();
      s.ccm[k] = ccmore{};
    }
  }
  if (s.cc_anz <= 0 && !s.ccpending.empty()) {
    // The next members of a distribution list longer than the copy list
    // take its place, as its first members did.
    const std::size_t n = std::min<std::size_t>(s.ccpending.size(), ccmaxanz);
    for (std::size_t k = 0; k < n; ++k) s.cc[k + 1] = s.ccpending[k];
    s.ccpending.erase(s.ccpending.begin(), s.ccpending.begin() + static_cast<std::ptrdiff_t>(n));
    s.cc_anz = static_cast<std::int32_t>(n);
    log("DoSend, further members of the distribution list: " + std::to_string(n));
    // The main place still holds a recipient already served. Setting verteiler keeps it out of the
    // duplicate check and the grouping of the new members.
    const bool verteiler = s.verteiler;
    s.verteiler = true;
    testxpostings(true, false);
    s.verteiler = verteiler;
  }
  if (s.cc_anz <= 0) {
    log("DoSend, Aufraeumarbeiten zum Schluss");
    return false;
  }
  log("DoSend, weitere CC-Empfaenger bearbeiten, cc_anz:" + std::to_string(s.cc_anz));
  s.empfaenger = s.cc[1];
  cc_move(2, 1, ccmaxanz - 1);
  std::move(s.ccm.begin() + 1, s.ccm.end(), s.ccm.begin());
  s.cc[s.cc_anz].clear();
  s.ccm[s.cc_anz] = ccmore{};
  --s.cc_anz;
  ++s.cc_count;
  // Entries in cc carry no type letter, so a board gets its "A" back on becoming the main
  // recipient.
  s.pm = s.empfaenger.find('@') != std::string::npos;
  if (!s.pm) s.empfaenger = "A" + s.empfaenger;
  return true;
}

}  // namespace dunrik::send
